#include "stringlist.h"

#include "rterror.h"

#include <algorithm>

namespace tw::rt {

namespace {

[[noreturn]] void listError(const QString& message)
{
    throw RtError(QStringLiteral("EStringListError"), message);
}

} // namespace

StringList::StringList(QString lineBreak) : mLineBreak(std::move(lineBreak)) {}

QString StringList::platformLineBreak()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

void StringList::checkIndex(int index, int last) const
{
    if (index < 0 || index > last)
        listError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& StringList::Strings(int index) const
{
    checkIndex(index, Count() - 1);
    return mItems[index];
}

void StringList::SetStrings(int index, const QString& value)
{
    if (mSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index, Count() - 1);
    mItems[index] = value;
}

int StringList::compare(const QString& a, const QString& b) const
{
    return a.compare(b, mCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int StringList::Add(const QString& value)
{
    if (!mSorted) {
        mItems.append(value);
        return Count() - 1;
    }
    const auto at = std::lower_bound(mItems.begin(), mItems.end(), value,
                                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
    const int index = static_cast<int>(at - mItems.begin());
    if (at != mItems.end() && compare(*at, value) == 0) {
        if (mDuplicates == dupIgnore)
            return index;
        if (mDuplicates == dupError)
            listError(QStringLiteral("String list does not allow duplicates"));
    }
    mItems.insert(index, value);
    return index;
}

void StringList::Insert(int index, const QString& value)
{
    if (mSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index, Count());
    mItems.insert(index, value);
}

void StringList::Delete(int index)
{
    checkIndex(index, Count() - 1);
    mItems.removeAt(index);
}

int StringList::IndexOf(const QString& value) const
{
    if (mSorted) {
        const auto at = std::lower_bound(mItems.begin(), mItems.end(), value,
                                         [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
        if (at != mItems.end() && compare(*at, value) == 0)
            return static_cast<int>(at - mItems.begin());
        return -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (compare(mItems[i], value) == 0)
            return i;
    return -1;
}

void StringList::SetSorted(bool sorted)
{
    if (sorted && !mSorted)
        Sort();
    mSorted = sorted;
}

void StringList::SetCaseSensitive(bool caseSensitive)
{
    mCaseSensitive = caseSensitive;
    if (mSorted)
        Sort();
}

void StringList::Sort()
{
    std::stable_sort(mItems.begin(), mItems.end(),
                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

QString StringList::Text() const
{
    QString out;
    for (const QString& line : mItems) {
        out += line;
        out += mLineBreak;
    }
    return out;
}

void StringList::SetText(const QString& text)
{
    mItems.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            mItems.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        mItems.append(text.mid(start));
    if (mSorted)
        Sort();
}

} // namespace tw::rt
