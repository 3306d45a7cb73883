#!/usr/bin/env python3
"""Runs every example script with tapewright-run against the sample NC program, and
again against each realistic program of examples/nc/ (lower case, parameters, ';'
comments, modal CAM output, a lathe program), and compares what it writes with the
checked-in results in examples/expected/ (for examples/nc/NAME.nc in
examples/expected/programs/NAME/). Every run must end with exit status 0; its
warnings are part of the expected standard error.

usage: examples_test.py TAPEWRIGHT_RUN EXAMPLES_DIR [--update]

Each example runs in a fresh copy of the examples folder, with that copy as the
user files folder, so files the scripts write never touch the source tree. For an
example NAME the expected results are NAME.nc (the NC program after the run),
NAME.print (the print buffer), NAME.err (standard error: status texts and
messages), and, when the script writes files, NAME.files/ with each file.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# Each example: the script, extra arguments before it, files it writes (relative to
# the working folder) that belong to its result.
EXAMPLES = [
    ("inch_to_mm.psc", [], []),
    ("offset_z.bsc", [], []),
    ("rotate_pattern.psc", [], []),
    ("strip_comments.bsc", [], []),
    ("renumber.psc", [], []),
    ("implied_point.bsc", [], []),
    ("tool_list.psc", [], ["tools.txt"]),
    ("folder_summary.bsc", [], ["summary.txt"]),
]


def run_example(runner, examples, script, extra, written, update, program="sample.nc",
                expected_dir=None):
    name = os.path.splitext(script)[0]
    expected_dir = expected_dir or os.path.join(examples, "expected")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "examples")
        shutil.copytree(examples, work, ignore=shutil.ignore_patterns("expected"))
        cmd = [runner, "--nc", program, "--out", "out.nc", "--print", "out.print",
               "--user-files", work] + extra + [os.path.join("scripts", script)]
        proc = subprocess.run(cmd, cwd=work, capture_output=True, timeout=120)
        if proc.returncode != 0:
            failures.append(f"{script} on {program}: exit status {proc.returncode}\n{proc.stderr.decode(errors='replace')}")
            return failures
        results = {
            name + ".nc": open(os.path.join(work, "out.nc"), "rb").read(),
            name + ".print": open(os.path.join(work, "out.print"), "rb").read(),
            name + ".err": proc.stderr,
        }
        for f in written:
            path = os.path.join(work, f)
            if not os.path.exists(path):
                failures.append(f"{script} on {program}: did not write {f}")
                continue
            results[os.path.join(name + ".files", f)] = open(path, "rb").read()
        for rel, data in results.items():
            exp_path = os.path.join(expected_dir, rel)
            if update:
                os.makedirs(os.path.dirname(exp_path), exist_ok=True)
                with open(exp_path, "wb") as out:
                    out.write(data)
                continue
            if not os.path.exists(exp_path):
                failures.append(f"{script} on {program}: no expected result {rel}")
                continue
            want = open(exp_path, "rb").read()
            if want != data:
                want_lines = want.decode(errors="replace").splitlines()
                got_lines = data.decode(errors="replace").splitlines()
                first = next((i for i in range(max(len(want_lines), len(got_lines)))
                              if i >= len(want_lines) or i >= len(got_lines) or want_lines[i] != got_lines[i]), 0)
                w = want_lines[first] if first < len(want_lines) else "<end>"
                g = got_lines[first] if first < len(got_lines) else "<end>"
                failures.append(f"{script} on {program}: {rel} differs at line {first + 1}\n  expected: {w!r}\n  got:      {g!r}")
    return failures


# renumber.psc over a macro program: only real block numbers go. Each case is a
# line of the program and the line the script makes of it.
RENUMBER_CASES = [
    ("%", "%"),
    ("O3001 (MACRO STYLE)", "O3001 (MACRO STYLE)"),
    ("N5 G01 X[SIN[30]] (SPIN IN)", "N10 G01 X[SIN[30]] (SPIN IN)"),
    ("#1=ASIN[0.5]", "N20 #1=ASIN[0.5]"),
    ("G01 X[COS[45]*#1] Y[SIN[45]*#1]", "N30 G01 X[COS[45]*#1] Y[SIN[45]*#1]"),
    ("N7 IF [#1 NE 0] GOTO 50", "N40 IF [#1 NE 0] GOTO 50"),
    ("#2=ROUND[#1]+FIN[2] ; N9 IN A COMMENT", "N50 #2=ROUND[#1]+FIN[2] ; N9 IN A COMMENT"),
    ("WHILE [#2 LT 10] DO1", "N60 WHILE [#2 LT 10] DO1"),
    ("END1", "N70 END1"),
    ("G01 N12 X1.", "N80 G01 X1."),
    ("n14 g00 z5.", "N90 g00 z5."),
    ("M30", "N100 M30"),
    ("%", "%"),
]


def check_renumber_on_macros(runner, examples):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "macro.nc"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line, _ in RENUMBER_CASES))
        cmd = [runner, "--nc", "macro.nc", "--out", "out.nc", "--user-files", tmp,
               os.path.join(examples, "scripts", "renumber.psc")]
        proc = subprocess.run(cmd, cwd=tmp, capture_output=True, timeout=120)
        if proc.returncode != 0:
            return [f"renumber.psc on macro.nc: exit status {proc.returncode}\n{proc.stderr.decode(errors='replace')}"]
        got = open(os.path.join(tmp, "out.nc"), "rb").read().decode().split("\r\n")[:-1]
        for i, (line, want) in enumerate(RENUMBER_CASES):
            have = got[i] if i < len(got) else "<end>"
            if have != want:
                failures.append(f"renumber.psc on {line!r}: {have!r}, expected {want!r}")
    return failures


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 64
    runner, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    update = "--update" in sys.argv[3:]
    failures = []
    programs = sorted(f for f in os.listdir(os.path.join(examples, "nc")) if f.endswith(".nc"))
    runs = 0
    for script, extra, written in EXAMPLES:
        failures += run_example(runner, examples, script, extra, written, update)
        runs += 1
        for program in programs:
            stem = os.path.splitext(program)[0]
            failures += run_example(runner, examples, script, extra, written, update,
                                    program=os.path.join("nc", program),
                                    expected_dir=os.path.join(examples, "expected", "programs", stem))
            runs += 1
    failures += check_renumber_on_macros(runner, examples)
    for f in failures:
        print(f)
    print(f"{len(EXAMPLES)} examples in {runs} runs, {len(failures)} failures" + (" (expected results written)" if update else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
