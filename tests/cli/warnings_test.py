#!/usr/bin/env python3
"""tapewright-run's warnings: FILE:LINE: warning: TEXT on standard error for the lines
where the address-word operations probably did not do what a control would, at most
20 of a kind and then a count, --quiet-warnings, and --strict (exit 2, no --out).

usage: warnings_test.py TAPEWRIGHT_RUN
"""
import os
import sys
import tempfile

from clitest import Scratch

# A lower-case line, a parameter, a clean line, a move without Y in absolute mode.
NC = "g1 x1 y2\nG1 X#41 Y#42\nG1 X1 Y0\nG1 X10\n"


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Scratch(tmp, runner)
        write, run, check = scratch.write, scratch.run, scratch.check

        write("part.nc", NC)
        write("many.nc", "".join(f"g1 x{i} y{i}\n" for i in range(1, 31)) + "".join(f"X#{i}\n" for i in range(1, 4)))
        write("clean.nc", "G90\nG1 X1 Y0\nG1 X2 Y1\n")
        write("rotate.psc", "begin SelectAll; Rotate(90); Note('rotated'); end.")
        write("rotate_s.bsc", "For i = 1 To LineCount\n  SetLine i, Rotate_S(90, GetLine(i))\nNext\n")
        write("scale.psc", "begin SelectAll; Scale('X', 2); end.")
        write("scale_s.psc", "var i: Integer; begin for i := 1 to LineCount do SetLine(i, Scale_S('X', 2, GetLine(i))); end.")


        expected_rotate = [
            "part.nc:1: warning: lower-case address: x1 (Rotate); y2 (Rotate)",
            "part.nc:2: warning: value not a number: X#41 (Rotate left the line unchanged)",
            "part.nc:4: warning: missing X or Y in absolute mode: no Y: Rotate took Y as 0",
        ]
        # The range operation and the line function note the same lines.
        for script, name in (("rotate.psc", "Rotate"), ("rotate_s.bsc", "Rotate_S")):
            code, out, err = run(["--nc", "part.nc", "--out", "out.nc", script])
            check(f"{script} exit", code == 0, err)
            got = [l for l in err.splitlines() if "warning:" in l]
            want = [l.replace("Rotate", name) for l in expected_rotate]
            check(f"{script} warnings", got == want, "\n" + err)
            data = open(os.path.join(tmp, "out.nc"), "rb").read()
            check(f"{script} out", data == b"g1 x1 y2\r\nG1 X#41 Y#42\r\nG1 X0.0 Y1.0\r\nG1 X0.0Y10.0\r\n", repr(data))

        # --quiet-warnings leaves them out and changes nothing else.
        code, out, err = run(["--nc", "part.nc", "--quiet-warnings", "rotate.psc"])
        check("quiet exit", code == 0, err)
        check("quiet stderr", err == "status: rotated\n", repr(err))

        # --strict: a warning fails the run, and --out is not written.
        out_path = os.path.join(tmp, "strict.nc")
        code, out, err = run(["--nc", "part.nc", "--strict", "--out", "strict.nc", "rotate.psc"])
        check("strict exit", code == 2, err)
        check("strict no out", not os.path.exists(out_path), "strict.nc was written")
        check("strict names the warnings", "part.nc:2: warning:" in err and "--strict" in err, err)
        # --strict with --quiet-warnings still fails, and says why.
        code, out, err = run(["--nc", "part.nc", "--strict", "--quiet-warnings", "--out", "strict.nc", "rotate.psc"])
        check("strict quiet exit", code == 2, err)
        check("strict quiet no out", not os.path.exists(out_path), "strict.nc was written")
        check("strict quiet says why", "warning:" not in err and "3 warning(s) with --strict" in err, err)
        # A clean program passes --strict and is written.
        code, out, err = run(["--nc", "clean.nc", "--strict", "--out", "strict.nc", "rotate.psc"])
        check("strict clean exit", code == 0, err)
        check("strict clean out", os.path.exists(out_path), err)

        # At most 20 of a kind, then a count line; other kinds are not cut.
        code, out, err = run(["--nc", "many.nc", "--out", "-", "scale_s.psc"])
        check("many exit", code != 0, err)  # X#1 stops Scale_S: a conversion error
        lower = [l for l in err.splitlines() if "lower-case address" in l and ": warning:" in l and "more of" not in l]
        check("at most 20", len(lower) == 20, err)
        check("count line", 'many.nc: warning: 10 more of "lower-case address" (30 in all)' in err, err)
        check("conversion error names the NC line",
              "'' is not a valid floating point value (NC line 31: X#1)" in err, err)
        check("its warning is shown", "many.nc:31: warning: value not a number: X#1 (Scale_S)" in err, err)

        # The range operation's conversion error names the NC line and its text.
        code, out, err = run(["--nc", "part.nc", "scale.psc"])
        check("scale exit", code == 2, err)
        check("scale error line", "(NC line 2: G1 X#41 Y#42)" in err, err)

    return scratch.report()


if __name__ == "__main__":
    sys.exit(main())
