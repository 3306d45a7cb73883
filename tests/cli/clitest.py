"""What the command-line tests share: files written into a scratch folder exactly as
given (no newline translation), runs of a program there, and a list of failed checks
reported at the end."""
import os
import subprocess


class Scratch:
    def __init__(self, folder, program):
        self.folder = folder
        self.program = program
        self.failures = []

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def run(self, args, cwd=None, timeout=60, preexec_fn=None):
        """Runs the program with [args]; returns its exit status, standard output and error."""
        p = subprocess.run([self.program] + args, cwd=cwd or self.folder, capture_output=True, timeout=timeout,
                           preexec_fn=preexec_fn)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def check(self, label, cond, detail=""):
        if not cond:
            self.failures.append(f"{label}: {detail}")

    def report(self):
        """Prints the failures and gives the exit status of the test."""
        for f in self.failures:
            print("FAIL", f)
        print(f"{len(self.failures)} failures")
        return 1 if self.failures else 0
