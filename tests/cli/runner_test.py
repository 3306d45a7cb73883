#!/usr/bin/env python3
"""tapewright-run's command line: options, exit statuses, message formats, the
outputs a failed run still writes and those it does not, and targets that are not
plain files (standard output that cannot be written, FIFOs, devices).

usage: runner_test.py TAPEWRIGHT_RUN
"""
import os
import stat
import subprocess
import sys
import tempfile
import threading

from clitest import Scratch

NC = "G01 X1 Y2\r\nG01 X2 Y3 \r\nG01 X3 Y4\r\nG01 X4 Y5\r\n"


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Scratch(tmp, runner)
        write, check = scratch.write, scratch.check

        nc = write("part.nc", NC)
        scripts = {
            "scale.psc": "begin Scale('X', 2); Note('scaled ' + IntToStr(SelectStart) + '-' + IntToStr(SelectEnd)); end.",
            "syntax.psc": "begin\n  WriteLn('a')\n  WriteLn('b');\nend.",
            "runtime.bsc": "Print \"before\"\nSetLine 1, \"changed\"\nGetLine 99\nPrint \"after\"\n",
            "stop.psc": "begin Print('one'); Stop('Check tool'); Print('two'); end.",
            "explicit.bsc": "x = 1\nPrint x\n",
            "hello.bsc": "Print \"hi \" & LineCount\n",
            "lib.psc": "function Twice(x: Integer): Integer;\nbegin\n  Result := 2 * x;\nend;\n",
            "main.psc": "uses Lib;\nbegin WriteLn(Twice(21)); end.",
        }
        for name, text in scripts.items():
            write(name, text)

        run = scratch.run

        # A clean run: selection, --out to a file with trimmed lines and CR LF, status text.
        code, out, err = run(["--nc", "part.nc", "--select", "2:3", "--out", "out.nc", "scale.psc"])
        check("clean exit", code == 0, err)
        check("status line", err.strip() == "status: scaled 2-3", err)
        data = open(os.path.join(tmp, "out.nc"), "rb").read()
        check("out bytes", data == b"G01 X1 Y2\r\nG01 X4. Y3\r\nG01 X6. Y4\r\nG01 X4 Y5\r\n", repr(data))

        # --goto with nothing selected rewrites exactly that line; --out - to standard output.
        code, out, err = run(["--nc", "part.nc", "--goto", "4", "--out", "-", "scale.psc"])
        check("goto exit", code == 0, err)
        check("goto out", out == "G01 X1 Y2\r\nG01 X2 Y3\r\nG01 X3 Y4\r\nG01 X8. Y5\r\n", repr(out))

        # Compile error: status 1 and FILE:LINE:COL: error: MESSAGE.
        code, out, err = run(["syntax.psc"])
        check("compile exit", code == 1, f"{code} {err}")
        first = err.splitlines()[0] if err else ""
        check("compile message", first.startswith("syntax.psc:3:") and ": error: " in first, err)

        # Run-time error: status 2, FILE:LINE: runtime error: MESSAGE. The print buffer
        # is still written; the half-converted program is not, neither over an old
        # output nor over its own input.
        write("rt.nc", "old output\r\n")
        code, out, err = run(["--nc", "part.nc", "--out", "rt.nc", "--print", "-", "runtime.bsc"])
        check("runtime exit", code == 2, f"{code} {err}")
        check("runtime message", "runtime.bsc:3: runtime error: List index out of bounds (98)" in err, err)
        check("runtime print written", out == "before\r\n", repr(out))
        check("runtime out not written", "rt.nc not written" in err, err)
        data = open(os.path.join(tmp, "rt.nc"), "rb").read()
        check("runtime out kept", data == b"old output\r\n", repr(data))
        own = write("own.nc", NC)
        code, out, err = run(["--nc", "own.nc", "--out", "own.nc", "runtime.bsc"])
        data = open(own, "rb").read()
        check("runtime input kept", code == 2 and data == NC.encode(), f"{code} {data!r} {err}")
        code, out, err = run(["--nc", "part.nc", "--out", "-", "runtime.bsc"])
        check("runtime no stdout", code == 2 and out == "", f"{code} {out!r} {err}")

        # Stop: abort ends the run after the call with status 3, the print buffer
        # written and --out not; ignore goes on to a clean end.
        code, out, err = run(["--nc", "part.nc", "--out", "stopped.nc", "--print", "-", "stop.psc"])
        check("stop abort", code == 3 and out == "one\r\n" and "stop: Check tool" in err, f"{code} {out!r} {err}")
        check("stop abort no out", not os.path.exists(os.path.join(tmp, "stopped.nc")), err)
        code, out, err = run(["--on-stop", "ignore", "--nc", "part.nc", "--out", "ignored.nc", "--print", "-", "stop.psc"])
        check("stop ignore", code == 0 and out == "one\r\ntwo\r\n", f"{code} {out!r} {err}")
        check("stop ignore out", os.path.exists(os.path.join(tmp, "ignored.nc")), err)

        # Option Explicit turns an undeclared name into a compile error.
        code, _, _ = run(["explicit.bsc"])
        check("implicit ok", code == 0)
        code, _, err = run(["--option-explicit", "explicit.bsc"])
        check("explicit error", code == 1 and "explicit.bsc:1:" in err, f"{code} {err}")

        # Without --nc the buffer has no lines.
        code, out, err = run(["--print", "-", "hello.bsc"])
        check("empty buffer", code == 0 and out == "hi 0\r\n", f"{code} {out!r} {err}")

        # Further units are available to uses; WriteLn goes to standard output.
        code, out, err = run(["main.psc", "lib.psc"])
        check("units", code == 0 and out.strip() == "42", f"{code} {out!r} {err}")

        # A unit's bytes are read as the workbench reads them: UTF-8 with or without a
        # mark, or else Windows-1252 (units from 8-bit stations), never replacement
        # characters. The extension is matched in any case.
        for name, data, expected in (
                ("ansi.psc", b"begin WriteLn('caf\xe9 \x80 5'); end.", "caf\u00e9 \u20ac 5"),
                ("ANSI2.PSC", b"begin WriteLn('Gr\xfc\xdfe'); end.", "Gr\u00fc\u00dfe"),
                ("utf8.psc", "begin WriteLn('caf\u00e9'); end.".encode(), "caf\u00e9"),
                ("mark.psc", b"\xef\xbb\xbf" + "begin WriteLn('caf\u00e9'); end.".encode(), "caf\u00e9")):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
            code, out, err = run([name])
            check(f"unit bytes {name}", code == 0 and out == expected + "\n", f"{code} {out!r} {err}")

        # Compiled code: --compile-only saves it, running it gives the source's results;
        # a damaged or foreign file is refused with a clear message.
        code, _, err = run(["--compile-only", "scale.pcu", "scale.psc"])
        check("compile-only", code == 0 and os.path.exists(os.path.join(tmp, "scale.pcu")), f"{code} {err}")
        code, out, err = run(["--nc", "part.nc", "--goto", "4", "--out", "-", "scale.pcu"])
        check("pcu run", code == 0 and out == "G01 X1 Y2\r\nG01 X2 Y3\r\nG01 X3 Y4\r\nG01 X8. Y5\r\n", f"{code} {out!r} {err}")
        good = open(os.path.join(tmp, "scale.pcu"), "rb").read()
        write_bytes = lambda name, data: open(os.path.join(tmp, name), "wb").write(data)
        write_bytes("cut.pcu", good[: len(good) // 2])
        flipped = bytearray(good)
        flipped[-5] ^= 0x40
        write_bytes("flip.pcu", bytes(flipped))
        write_bytes("foreign.pcu", b"%PDF-1.4 not a script at all")
        for name, words in (("cut.pcu", "damaged"), ("flip.pcu", "damaged"), ("foreign.pcu", "not a compiled script")):
            code, _, err = run([name])
            check(f"pcu {name}", code == 1 and err.startswith(name + ": error: ") and words in err, f"{code} {err}")
        code, _, err = run(["scale.pcu", "lib.psc"])
        check("pcu with units", code == 64, f"{code} {err}")

        # Bad usage: status 64 with a message.
        for args in (["--select", "2", "hello.bsc"], ["--on-stop", "maybe", "hello.bsc"], [],
                     ["--frobnicate", "hello.bsc"], ["notes.txt"], ["missing.psc"],
                     ["--nc", "missing.nc", "hello.bsc"]):
            code, _, err = run(args)
            check(f"usage {args}", code == 64 and err.strip() != "", f"{code} {err}")

        # An output that cannot be written is not reported as success.
        code, _, err = run(["--nc", "part.nc", "--out", os.path.join(tmp, "no", "such", "dir.nc"), "hello.bsc"])
        check("unwritable out", code != 0 and "Cannot create file" in err, f"{code} {err}")

        # Standard output that cannot take the text: a full device, and a pipe whose
        # reader has gone. Status 74 with the system's reason, for --out -, --print -
        # and what the script itself writes.
        def run_to(stdout, args):
            p = subprocess.run([runner] + args, cwd=tmp, stdout=stdout, stderr=subprocess.PIPE, timeout=60)
            return p.returncode, p.stderr.decode()

        stdout_cases = (
            ("--out -", ["--nc", "part.nc", "--out", "-", "scale.psc"]),
            ("--print -", ["--print", "-", "hello.bsc"]),
            ("WriteLn", ["main.psc", "lib.psc"]),
        )
        if os.path.exists("/dev/full"):
            # A full device as a file target: written through, its failure reported.
            for label, args in (("--out", ["--nc", "part.nc", "--out", "/dev/full", "hello.bsc"]),
                                ("--print", ["--print", "/dev/full", "hello.bsc"]),
                                ("--compile-only", ["--compile-only", "/dev/full", "scale.psc"])):
                code, _, err = run(args)
                check(f"{label} /dev/full", code == 74 and "No space left on device" in err
                      and stat.S_ISCHR(os.stat("/dev/full").st_mode), f"{code} {err}")
            for label, args in stdout_cases:
                with open("/dev/full", "wb") as full:
                    code, err = run_to(full, args)
                check(f"{label} to /dev/full", code == 74 and "No space left on device" in err, f"{code} {err}")
        for label, args in stdout_cases:
            r, w = os.pipe()
            os.close(r)
            try:
                code, err = run_to(w, args)
            finally:
                os.close(w)
            check(f"{label} to a closed pipe", code == 74 and "Broken pipe" in err, f"{code} {err}")

        # A device or FIFO given as an output is written through, never replaced.
        if stat.S_ISCHR(os.stat("/dev/null").st_mode):
            code, _, err = run(["--nc", "part.nc", "--out", "/dev/null", "--print", "/dev/null", "hello.bsc"])
            check("out /dev/null", code == 0 and stat.S_ISCHR(os.stat("/dev/null").st_mode), f"{code} {err}")
        else:
            print("skipped: /dev/null on this machine is not a device")
        fifo = os.path.join(tmp, "out.fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
        reader.start()
        code, _, err = run(["--nc", "part.nc", "--goto", "4", "--out", fifo, "scale.psc"])
        reader.join(60)
        check("out fifo", code == 0 and got == [b"G01 X1 Y2\r\nG01 X2 Y3\r\nG01 X3 Y4\r\nG01 X8. Y5\r\n"], f"{code} {got!r} {err}")
        check("fifo kept", stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced")

        # A symbolic link as --out: the file it names gets the program, the link stays.
        real = write("real.nc", "old\r\n")
        link = os.path.join(tmp, "link.nc")
        os.symlink("real.nc", link)
        code, _, err = run(["--nc", "part.nc", "--out", link, "hello.bsc"])
        check("out symlink", code == 0 and os.path.islink(link) and open(real, "rb").read() == NC.replace(" \r\n", "\r\n").encode(),
              f"{code} {err}")

        check_progress(scratch, tmp)

    return scratch.report()


def check_progress(scratch, tmp):
    """--progress: the load and the save report on standard error, tenth by tenth,
    and nothing else changes; without the option no progress line appears."""
    write, check, run = scratch.write, scratch.check, scratch.run
    big = "".join(f"N{i} G01 X{i % 977}.125 Y-{i % 313}.5 F250.\r\n" for i in range(1, 60001))
    write("big.nc", big)
    plain = run(["--nc", "big.nc", "--select", "1:60000", "--out", "plain.nc", "scale.psc"])
    code, out, err = run(["--nc", "big.nc", "--select", "1:60000", "--out", "shown.nc", "--progress", "scale.psc"])
    check("progress exit", code == 0 and plain[0] == 0, f"{code} {err} / {plain[2]}")
    check("no progress without the option", "progress:" not in plain[2], plain[2])
    check("progress leaves standard output alone", out == plain[1], repr(out))
    lines = err.splitlines()
    for task in ("Loading big.nc", "Saving shown.nc"):
        mine = [line for line in lines if line.startswith(f"progress: {task}: ")]
        tenths = [int(line.split(": ")[-1].rstrip("%")) for line in mine[:-1]]
        check(f"progress of {task}", len(mine) >= 2 and mine[-1] == f"progress: {task}: done"
              and tenths == sorted(set(tenths)) and all(t % 10 == 0 and 0 <= t < 100 for t in tenths), repr(mine))
    others = [line for line in lines if not line.startswith("progress: ")]
    check("progress keeps the other messages", others == plain[2].splitlines(), f"{others!r} / {plain[2]!r}")
    same = open(os.path.join(tmp, "shown.nc"), "rb").read() == open(os.path.join(tmp, "plain.nc"), "rb").read()
    check("progress writes the same program", same, "shown.nc differs from plain.nc")
    code, out, _ = run(["--help"])
    check("--progress in the usage text", code == 0 and "\n  --progress " in out, out)


if __name__ == "__main__":
    sys.exit(main())
