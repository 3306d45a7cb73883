#!/usr/bin/env python3
"""tapewright-run with script forms: a form unit's design (.sfm beside the unit) is
compiled into the .pcu; the compiled script shows its form on the offscreen platform
(a timer of the form closes it with OK); without a display, showing the form is a
run-time error that says so (exit 2); a damaged form file is refused naming its line
(exit 1); a compiled file of the format before forms is refused as incompatible.

usage: forms_test.py TAPEWRIGHT_RUN
"""
import os
import subprocess
import sys
import tempfile

from clitest import Scratch

MAIN = """uses AskForm;
begin
  Form1.Edit1.Text := '3';
  WriteLn(Form1.Edit1.Text);
  if Form1.ShowModal = mrOk then
    WriteLn('ok ' + Form1.Edit1.Text + ' ' + Form1.Label1.Caption)
  else
    WriteLn('cancelled');
end.
"""

FORM_UNIT = """procedure Timer1Timer(Sender: TObject);
begin
  Timer1.Enabled := False;
  Edit1.Text := Edit1.Text + '.5';
  Label1.Caption := 'closed by ' + TTimer(Sender).Name;
  Form1.ModalResult := mrOk;
end;
"""

FORM = """object Form1: TForm1
  Caption = 'Ask'
  ClientWidth = 200
  ClientHeight = 80
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = 'Offset'
  end
  object Edit1: TEdit
    Left = 8
    Top = 28
  end
  object Timer1: TTimer
    Interval = 50
    OnTimer = Timer1Timer
  end
end
"""


def env_with(display):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Scratch(tmp, runner)
        write, check = scratch.write, scratch.check

        def run(args, display):
            p = subprocess.run([runner] + args, cwd=tmp, capture_output=True, timeout=60, env=env_with(display))
            return p.returncode, p.stdout.decode(), p.stderr.decode()

        write("ask.psc", MAIN)
        write("AskForm.psc", FORM_UNIT)
        write("AskForm.sfm", FORM)

        code, out, err = run(["--compile-only", "ask.pcu", "ask.psc", "AskForm.psc"], display=False)
        check("compile", code == 0, f"exit {code}: {err}")

        # The compiled script needs no sources: its form travels inside it.
        os.remove(os.path.join(tmp, "AskForm.sfm"))
        code, out, err = run(["ask.pcu"], display=True)
        check("shown offscreen: exit", code == 0, f"exit {code}: {err}")
        check("shown offscreen: output", out == "3\nok 3.5 closed by Timer1\n", repr(out))

        code, out, err = run(["ask.pcu"], display=False)
        check("no display: exit", code == 2, f"exit {code}: {err}")
        check("no display: output before the form", out == "3\n", repr(out))
        check("no display: message", "Cannot show the form 'Form1': there is no display to show it on" in err, err)
        check("no display: place", "ask.psc:5:" in err or "Project" in err or "ask:5:" in err, err)

        # A damaged form file: nothing runs, the message names the file and line.
        write("AskForm.sfm", FORM.replace("Interval = 50", "Interval = 'fifty'"))
        code, out, err = run(["ask.psc", "AskForm.psc"], display=True)
        check("bad form: exit", code == 1, f"exit {code}: {err}")
        check("bad form: message", "AskForm.sfm" in err and "line 15" in err, err)
        check("bad form: nothing ran", out == "", repr(out))

        # A compiled file of the format before forms (version 6) is refused as such.
        with open(os.path.join(tmp, "ask.pcu"), "rb") as f:
            data = bytearray(f.read())
        data[8] = 6
        data[9] = 0
        with open(os.path.join(tmp, "old.pcu"), "wb") as f:
            f.write(data)
        code, out, err = run(["old.pcu"], display=False)
        check("old format: exit", code == 1, f"exit {code}: {err}")
        check("old format: message", "made by an incompatible version (format 6, this engine reads 7)" in err, err)

        return scratch.report()


if __name__ == "__main__":
    sys.exit(main())
