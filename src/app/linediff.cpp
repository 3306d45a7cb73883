/*
 * Finds which lines changed between two versions of a program. It strips the common leading and
 * trailing lines, then matches the middle with a shortest edit script and pairs what is removed
 * and added between matched lines. Middles of equal length, one-sided middles and middles needing
 * more than maxEdits steps are compared position by position instead. Output indices count in the
 * full lists, not in the middle part.
 */
#include "app/linediff.h"

#include <QHash>

#include <algorithm>

namespace tw::app {

namespace {

// Adds the removed lines [removed] and the added lines [added] as pairs, the longer
// list's rest alone.
void AddPaired(const std::vector<int>& removed, const std::vector<int>& added, std::vector<ChangedLine>& out)
{
    // Pairs by position: removed {5, 6} with added {9} gives (5, 9) and (6, -1).
    const size_t n = std::max(removed.size(), added.size());
    for (size_t i = 0; i < n; ++i)
        out.push_back({i < removed.size() ? removed[i] : -1, i < added.size() ? added[i] : -1});
}

} // namespace

std::vector<ChangedLine> changedLines(const QStringList& before, const QStringList& after, int maxEdits)
{
    std::vector<ChangedLine> out;
    const int nb = int(before.size()), na = int(after.size());
    int prefix = 0;
    while (prefix < nb && prefix < na && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    // The suffix never reaches into the prefix, so before {A, A} and after {A} give prefix 1 and
    // suffix 0.
    while (suffix < nb - prefix && suffix < na - prefix && before[nb - 1 - suffix] == after[na - 1 - suffix])
        ++suffix;
    const int n = nb - prefix - suffix, m = na - prefix - suffix;
    if (n == 0 && m == 0)
        return out;
    // Compares lines at the same offset in the middle and reports only those that differ, with -1
    // on the shorter side past its end.
    auto positional = [&] {
        std::vector<int> removed, added;
        for (int i = 0; i < std::max(n, m); ++i) {
            const bool hasBefore = i < n, hasAfter = i < m;
            if (hasBefore && hasAfter && before[prefix + i] == after[prefix + i])
                continue;
            out.push_back({hasBefore ? prefix + i : -1, hasAfter ? prefix + i : -1});
        }
    };
    // Equal lengths are taken as lines rewritten in place, and with one side empty every line of
    // the other is simply added or removed.
    if (n == m || n == 0 || m == 0) {
        positional();
        return out;
    }
    // Myers' shortest edit script on line hashes (the lines themselves decide a tie),
    // keeping the frontier of each step to walk back.
    std::vector<size_t> hb(static_cast<size_t>(n));
    std::vector<size_t> ha(static_cast<size_t>(m));
    for (int i = 0; i < n; ++i)
        hb[size_t(i)] = qHash(before[prefix + i]);
    for (int j = 0; j < m; ++j)
        ha[size_t(j)] = qHash(after[prefix + j]);
    auto same = [&](int x, int y) { return hb[size_t(x)] == ha[size_t(y)] && before[prefix + x] == after[prefix + y]; };
    // v holds, for each diagonal k = x - y, the furthest x reached; offset keeps k - 1 and k + 1
    // inside the vector for every k from -limit to limit.
    const int limit = std::min(n + m, maxEdits);
    const int offset = limit + 1;
    std::vector<int> v(size_t(2 * limit + 3), 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        // The frontier is saved before step d changes it, so trace[d] holds what step d built on
        // and the walk back can redo each choice.
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            // Either move down from diagonal k + 1 (an added line) or right from k - 1 (a removed
            // line), whichever reached further, then follow equal lines.
            int x = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                        ? v[size_t(offset + k + 1)]
                        : v[size_t(offset + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        positional();
        return out;
    }
    // Walk back from the end: removed lines, added lines, and a mark where lines
    // stay between them.
    constexpr int kStay = -2;
    std::vector<std::pair<int, int>> edits;   // (before, -1) removed, (-1, after) added
    int x = n, y = m;
    // Example: before {A, B, C, D} and after {A, C, X, Y, D} leave middles {B, C} and {C, X, Y}
    // and end with found = 3. Walking back gives two added lines, a stay mark for C, and then B
    // removed. Reversed and paired, that yields (1, -1), then (-1, 2) and (-1, 3).
    for (int d = found; d > 0; --d) {
        const std::vector<int>& w = trace[size_t(d)];
        const int k = x - y;
        const int previousK = (k == -d || (k != d && w[size_t(offset + k - 1)] < w[size_t(offset + k + 1)])) ? k + 1 : k - 1;
        const int previousX = w[size_t(offset + previousK)];
        const int previousY = previousX - previousK;
        // A stay mark goes in only where equal lines were crossed, so a removal and an addition
        // with no stayed line between them fall in one run and are paired.
        if (x > previousX && y > previousY)
            edits.push_back({kStay, kStay});
        while (x > previousX && y > previousY) {
            --x;
            --y;
        }
        // x unchanged means the step went down, adding after[previousY]; otherwise it went right,
        // removing before[previousX].
        if (x == previousX)
            edits.push_back({-1, previousY});
        else
            edits.push_back({previousX, -1});
        x = previousX;
        y = previousY;
    }
    std::reverse(edits.begin(), edits.end());
    // Each run of edits between lines that stay: removed and added paired in order.
    std::vector<int> removed, added;
    // edits holds middle indices, so the prefix is added back here.
    for (const auto& [b, a] : edits) {
        if (b == kStay) {
            AddPaired(removed, added, out);
            removed.clear();
            added.clear();
        } else if (b >= 0) {
            removed.push_back(prefix + b);
        } else {
            added.push_back(prefix + a);
        }
    }
    AddPaired(removed, added, out);
    return out;
}

} // namespace tw::app
