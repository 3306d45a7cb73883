#!/usr/bin/env python3
"""Configures a copy of the source tree with one required part taken away at a time
and checks that the configure fails with a message naming that part. Only configures,
never builds. The untouched copy must configure, so a failure below is the removed
part's doing.

usage: missing_part_test.py CMAKE SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

# Each case: the part taken away (a folder or a file) and the text the configure's
# error must contain. Folders reached through add_subdirectory are named as folders;
# a folder or file that is only a target's source is named by the missing file.
CASES = [
    ("src/app", "src/app/"),
    ("src/words/mcparser", "src/words/mcparser/"),
    ("src/engine/basic", "src/engine/basic/lexer.cpp"),
    ("src/app/mainform.cpp", "src/app/mainform.cpp"),
    ("src/ide/CMakeLists.txt", "src/ide/ has no CMakeLists.txt"),
    ("tests/ide", "tests/ide/"),
    ("tests/engine/basic/basic_programs_test.cpp", "tests/engine/basic/basic_programs_test.cpp"),
    ("bench/words", "bench/words/"),
]

PARTS = ["CMakeLists.txt", "cmake", "src", "tests", "bench", "examples", "packaging", "README.md", "docs"]


def configure(cmake, src, build):
    return subprocess.run(
        [cmake, "-S", src, "-B", build, "-DTW_CALC_LINK=OFF", "-DTW_BUILD_BENCH=ON"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    cmake, source = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="tw-layout-") as tmp:
        src = os.path.join(tmp, "src")
        build = os.path.join(tmp, "build")
        os.mkdir(src)
        for part in PARTS:
            path = os.path.join(source, part)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(src, part),
                                ignore=shutil.ignore_patterns("corpus", "*.out"))
            else:
                shutil.copy2(path, os.path.join(src, part))

        whole = configure(cmake, src, build)
        if whole.returncode != 0:
            print(whole.stdout)
            print("FAIL: the complete tree does not configure")
            return 1

        for part, expected in CASES:
            path = os.path.join(src, part)
            aside = os.path.join(tmp, "aside")
            if not os.path.exists(path):
                failures.append(f"{part}: not in the tree; update this test's table")
                continue
            shutil.move(path, aside)
            try:
                result = configure(cmake, src, build)
            finally:
                shutil.move(aside, path)
            if result.returncode == 0:
                failures.append(f"{part} removed: the configure succeeded")
            elif expected not in result.stdout:
                failures.append(f"{part} removed: the configure failed without naming "
                                f"'{expected}':\n{result.stdout[-3000:]}")
            else:
                print(f"ok: {part} removed stops the configure, naming {expected}")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
