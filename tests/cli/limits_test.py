#!/usr/bin/env python3
"""tapewright-run against scripts that try to end the process: the memory budget
(--max-memory), an NC program larger than the budget, runtime-library errors, and
generated source run under a small stack limit. None may end with a signal.

usage: limits_test.py TAPEWRIGHT_RUN
"""
import os
import resource
import subprocess
import sys
import tempfile

from clitest import Scratch


def small_stack():
    resource.setrlimit(resource.RLIMIT_STACK, (1 << 20, 1 << 20))


def small_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (200 << 20, 200 << 20))


def smaller_address_space():
    # Room for the process itself, not for the 52 MB program held compactly.
    resource.setrlimit(resource.RLIMIT_AS, (110 << 20, 110 << 20))


def sanitized(program):
    """A sanitizer build reserves terabytes of address space: no address-space limit then."""
    p = subprocess.run(["ldd", program], capture_output=True, text=True)
    return "libasan" in p.stdout or "libtsan" in p.stdout


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Scratch(tmp, runner)
        write, check = scratch.write, scratch.check

        def run(args, stack_limit=False, limit=None):
            return scratch.run(args, timeout=120, preexec_fn=small_stack if stack_limit else limit)


        write("print_caught.psc",
              "begin\n"
              "  try\n"
              "    while True do Print('G01 X1.000 Y2.000 Z3.000 and some more text in the buffer');\n"
              "  except on E: EOutOfMemory do WriteLn('caught ', E.Message);\n"
              "  end;\n"
              "  ClearPrint;\n"
              "  WriteLn('goes on');\n"
              "end.\n")
        write("print_forever.bsc", "Do\n  Print \"G01 X1.000 Y2.000 Z3.000\"\nLoop\n")
        write("redim.bsc", "On Error Resume Next\nReDim a(1000000000)\n"
                           "Print Err.Number & \" \" & Err.Description\n")
        write("date.psc", "var s: string;\nbegin\n  s := Now + 3000000;\n  WriteLn('not here');\nend.\n")
        write("hello.psc", "begin WriteLn('hello'); end.\n")

        # Past the budget the script gets "Out of memory", catches it and goes on.
        code, out, err = run(["--max-memory", "64M", "print_caught.psc"])
        check("print loop caught", code == 0 and out == "caught Out of memory\ngoes on\n", f"{code} {out!r} {err}")
        # Uncaught it ends the run as any run-time error does.
        code, out, err = run(["--max-memory", "64M", "print_forever.bsc"])
        check("print loop uncaught", code == 2 and "print_forever.bsc:2: runtime error: Out of memory" in err,
              f"{code} {err}")
        # A huge array is refused before it is made.
        code, out, err = run(["--max-memory", "64M", "--print", "-", "redim.bsc"])
        check("redim", code == 0 and out == "7 Out of memory\r\n", f"{code} {out!r} {err}")

        # Sizes the option takes and refuses.
        for size in ("1G", "512M", "2.5G", "100000000"):
            code, out, err = run(["--max-memory", size, "hello.psc"])
            check(f"size {size}", code == 0 and out == "hello\n", f"{code} {err}")
        for size in ("lots", "0", "-5M", "12X"):
            code, out, err = run(["--max-memory", size, "hello.psc"])
            check(f"bad size {size}", code == 64 and f"--max-memory wants a size such as 512M or 2G, not '{size}'" in err,
                  f"{code} {err}")
        code, out, err = run(["hello.psc", "--max-memory"])
        check("size missing", code == 64 and "option --max-memory needs a value" in err, f"{code} {err}")

        # An NC program larger than the budget is refused with its name, before reading it.
        with open(os.path.join(tmp, "big.nc"), "wb") as f:
            f.write(b"G01 X1.000 Y2.000 Z3.000\r\n" * 2_000_000)
        code, out, err = run(["--max-memory", "16M", "--nc", "big.nc", "hello.psc"])
        check("nc past budget", code == 64 and "big.nc: Out of memory" in err and out == "", f"{code} {err}")
        code, out, err = run(["--max-memory", "512M", "--nc", "big.nc", "hello.psc"])
        check("nc within budget", code == 0 and out == "hello\n", f"{code} {err}")

        # With the budget above what the system grants, the allocation that fails is
        # reported the same way, and so is a program the process cannot hold.
        if not sanitized(runner):
            write("print_until.bsc", "On Error Resume Next\nDo\n  Print \"G01 X1.000 Y2.000\"\n"
                                     "Loop Until Err.Number <> 0\nn = Err.Number\nClearPrint\nPrint \"after \" & n\n")
            code, out, err = run(["--max-memory", "4G", "--print", "-", "print_until.bsc"], limit=small_address_space)
            check("print loop, system limit", code == 0 and out == "after 7\r\n", f"{code} {out!r} {err}")
            code, out, err = run(["--max-memory", "4G", "--nc", "big.nc", "hello.psc"], limit=smaller_address_space)
            check("nc past system limit", code == 64 and "big.nc: Out of memory" in err, f"{code} {err}")

        # A runtime-library error (a date past 9999 turned into text) is a run-time error.
        code, out, err = run(["date.psc"])
        check("date to text", code == 2 and "date.psc:3: runtime error: " in err
              and "is not a valid date and time" in err, f"{code} {err}")

        # Generated source and nested arrays under a 1 MB stack limit.
        table = ["function Lookup(n: Integer): Integer;", "begin", "  if n = 0 then Result := 0"]
        table += [f"  else if n = {k} then Result := {k * 2}" for k in range(1, 20000)]
        table += ["  else Result := -1;", "end;", "", "begin", "  WriteLn(Lookup(12345), ' ', Lookup(20000));",
                  "  WriteLn(Int64(0) + " + " + ".join(str(k) for k in range(1, 100001)) + ");", "end."]
        write("table.psc", "\n".join(table) + "\n")
        code, out, err = run(["table.psc"], stack_limit=True)
        check("lookup table", code == 0 and out == "24690 -1\n5000050000\n", f"{code} {out!r} {err[:300]}")
        write("nested.bsc", "a = Array(1)\nFor i = 1 To 200000\n  a = Array(a)\nNext\nb = a\nb(0) = 2\n"
                            "Print IsArray(a(0)) & \" \" & b(0)\n")
        code, out, err = run(["--print", "-", "nested.bsc"], stack_limit=True)
        check("nested arrays", code == 0 and out == "True 2\r\n", f"{code} {out!r} {err[:300]}")

    return scratch.report()


if __name__ == "__main__":
    sys.exit(main())
