#!/usr/bin/env python3
"""Checks that every path a document names (in `backticks`, with a slash, under one of
the tree's top folders) exists in the source tree. A path that is still to come must
be followed by "(planned)", and a planned path that exists fails too, so the document
is brought up to date when it arrives.

usage: docs_paths_test.py SOURCE_DIR DOCUMENT...
"""
import os
import re
import sys

TOP = ("src/", "tests/", "bench/", "cmake/", "docs/", "examples/", "scripts/", "packaging/")
NAMED = re.compile(r"`([^`\s]+)`(\s*\(planned\))?")


def check(source, document):
    failures = []
    with open(os.path.join(source, document), encoding="utf-8") as f:
        text = f.read()
    for match in NAMED.finditer(text):
        path, planned = match.group(1), bool(match.group(2))
        if not path.startswith(TOP) or "<" in path or "*" in path:
            continue
        line = text.count("\n", 0, match.start()) + 1
        exists = os.path.exists(os.path.join(source, path))
        if path.endswith("/") and exists:
            exists = os.path.isdir(os.path.join(source, path))
        if not planned and not exists:
            failures.append(f"{document}:{line}: {path} does not exist")
        elif planned and exists:
            failures.append(f"{document}:{line}: {path} exists but is marked (planned)")
    return failures


def main():
    source = sys.argv[1]
    failures = []
    for document in sys.argv[2:]:
        failures += check(source, document)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
