#!/usr/bin/env python3
"""Builds the LALR(1) parse table of the evaluator and prints it as C++.

Run it after changing the grammar and replace parse_table.inc with its output:

    python3 make_parse_table.py > parse_table.inc

With --check FILE it only compares FILE with what it would print (the test suite
runs that, so the table cannot drift from the grammar).

The table is built the textbook way: the canonical LR(1) collection, then states
with the same core merged. A state whose only action is one reduction gets that
reduction for every lookahead (a default reduction), so it reduces without looking
at the token, bad tokens included.
"""

# ORDER TERMINALS: the order of the Token enum in mcparser.cpp.
TERMINALS = ["Number", "Function", "Plus", "Minus", "Times", "Divide", "Power",
             "LParen", "RParen", "End", "Bad"]
# ORDER NONTERMINALS: the order of the Symbol enum in mcparser.cpp.
NONTERMINALS = ["Expression", "Term", "Factor", "Signed", "Primary"]

SPELLING = {"Plus": '"+"', "Minus": '"-"', "Times": '"*"', "Divide": '"/"',
            "Power": '"^"', "LParen": '"("', "RParen": '")"', "Number": "number",
            "Function": "function", "End": "end"}

# ORDER PRODUCTIONS: the order of the Production enum in mcparser.cpp.
PRODUCTIONS = [
    ("Expression", ["Expression", "Plus", "Term"]),
    ("Expression", ["Expression", "Minus", "Term"]),
    ("Expression", ["Term"]),
    ("Term", ["Term", "Times", "Factor"]),
    ("Term", ["Term", "Divide", "Factor"]),
    ("Term", ["Factor"]),
    ("Factor", ["Signed", "Power", "Factor"]),
    ("Factor", ["Signed"]),
    ("Signed", ["Minus", "Primary"]),
    ("Signed", ["Primary"]),
    ("Primary", ["Number"]),
    ("Primary", ["LParen", "Expression", "RParen"]),
    ("Primary", ["Function", "LParen", "Expression", "RParen"]),
]
START = ("Start", ["Expression", "End"])  # the augmented start; End is accepted
ALL = [START] + PRODUCTIONS


def first_sets():
    first = {t: {t} for t in TERMINALS}
    for n in NONTERMINALS + ["Start"]:
        first[n] = set()
    changed = True
    while changed:
        changed = False
        for lhs, rhs in ALL:
            before = len(first[lhs])
            first[lhs] |= first[rhs[0]]  # no empty productions in this grammar
            changed |= len(first[lhs]) != before
    return first


FIRST = first_sets()


def closure(items):
    items = set(items)
    work = list(items)
    while work:
        p, dot, la = work.pop()
        rhs = ALL[p][1]
        if dot < len(rhs) and rhs[dot] in NONTERMINALS:
            follow = FIRST[rhs[dot + 1]] if dot + 1 < len(rhs) else {la}
            for q, (lhs, _) in enumerate(ALL):
                if lhs == rhs[dot]:
                    for t in follow:
                        item = (q, 0, t)
                        if item not in items:
                            items.add(item)
                            work.append(item)
    return frozenset(items)


def goto(items, sym):
    moved = [(p, d + 1, la) for p, d, la in items
             if d < len(ALL[p][1]) and ALL[p][1][d] == sym]
    return closure(moved) if moved else None


def core(items):
    return frozenset((p, d) for p, d, _ in items)


def build():
    start = closure({(0, 0, "End")})
    states, index, work = [start], {start: 0}, [start]
    edges = {}
    while work:
        s = work.pop(0)
        # The end token is never shifted: state 0's expression state accepts on it.
        for sym in [x for x in TERMINALS if x != "End"] + NONTERMINALS:
            t = goto(s, sym)
            if t is None:
                continue
            if t not in index:
                index[t] = len(states)
                states.append(t)
                work.append(t)
            edges[(index[s], sym)] = index[t]
    # Merge the states with equal cores (LALR), numbering merged states in order of
    # first appearance so that state 0 stays the start.
    merged, core_no = [], {}
    old_to_new = {}
    for i, s in enumerate(states):
        c = core(s)
        if c not in core_no:
            core_no[c] = len(merged)
            merged.append(set())
        merged[core_no[c]] |= s
        old_to_new[i] = core_no[c]
    medges = {(old_to_new[i], sym): old_to_new[j] for (i, sym), j in edges.items()}
    return merged, medges


def main():
    import contextlib
    import io
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            print_table()
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != out.getvalue():
                sys.exit(f"{sys.argv[2]} is not what make_parse_table.py prints; regenerate it")
        return
    print_table()


def print_table():
    states, edges = build()
    actions, gotos = [], []
    for n, s in enumerate(states):
        row = {}
        for p, d, la in s:
            rhs = ALL[p][1]
            if d < len(rhs):
                sym = rhs[d]
                if sym == "End" and p == 0:
                    row["End"] = ("Accept", 0)
                elif sym in TERMINALS:
                    new = ("Shift", edges[(n, sym)])
                    assert row.get(sym, new) == new, f"conflict in state {n}"
                    row[sym] = new
            elif p != 0:
                new = ("Reduce", p - 1)
                assert row.get(la, new) == new, f"conflict in state {n} on {la}"
                row[la] = new
        distinct = set(row.values())
        if len(distinct) == 1 and next(iter(distinct))[0] == "Reduce":
            row = {t: next(iter(distinct)) for t in TERMINALS}
        actions.append(row)
        gotos.append({sym: edges[(n, sym)] for sym in NONTERMINALS if (n, sym) in edges})

    def cell(action):
        kind, arg = action
        return {"Error": "  ERR", "Accept": "  ACC", "Shift": f"S({arg:2d})", "Reduce": f"R({arg:2d})"}[kind]

    print("// Generated by make_parse_table.py from the grammar in mcparser.cpp; do not edit.")
    print("// One row per parser state: the action for each token (ORDER TERMINALS), then the")
    print("// state entered after a reduction to each nonterminal (ORDER NONTERMINALS).")
    print("// S(n) shifts and enters state n, R(n) reduces by production n (ORDER PRODUCTIONS),")
    print("// ACC accepts, ERR is a syntax error.")
    print(f"constexpr int kStateCount = {len(states)};")
    print()
    print("constexpr StateRow kParseTable[kStateCount] = {")
    header = " ".join(f"{t[:5]:>5}" for t in TERMINALS)
    gheader = " ".join(f"{n[:4]:>4}" for n in NONTERMINALS)
    print(f"    //{header}     {gheader}")
    for n, s in enumerate(states):
        kernel = sorted({(p, d) for p, d, _ in s if d > 0 or p == 0})
        for p, d in kernel:
            lhs, rhs = ALL[p]
            words = [SPELLING.get(x, x.lower()) for x in rhs]
            words.insert(d, ".")
            print(f"    // {n}: {lhs.lower()} -> {' '.join(words)}")
        cells = ",".join(cell(actions[n].get(t, ("Error", 0))) for t in TERMINALS)
        gcells = ",".join(f"{gotos[n].get(sym, 0):4d}" for sym in NONTERMINALS)
        print(f"    {{{{{cells}}}, {{{gcells}}}}},")
    print("};")


if __name__ == "__main__":
    main()
