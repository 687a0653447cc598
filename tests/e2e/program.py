"""Starting and ending the real Mirvo program on a private desktop."""
import os
import subprocess
import time

from desktop import poll


class Program:
    """One run of the program, its output kept in files of the test folder."""

    def __init__(self, desktop, exe, logdir, name, accessible=True, args=()):
        self.desktop = desktop
        self.exe = exe
        self.args = list(args)
        self.name = name
        self.accessible = accessible
        self.stdout_path = os.path.join(logdir, f"{name}.stdout.txt")
        self.stderr_path = os.path.join(logdir, f"{name}.stderr.txt")
        self.proc = None
        self.started_at = None

    def start(self):
        env = dict(self.desktop.env)
        if self.accessible:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen([self.exe, *self.args], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err,
                                     cwd=self.desktop.workdir)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def main_window_id(self, timeout=30):
        """The X window of the main window, once it is mapped."""
        def find():
            if not self.running():
                raise RuntimeError(f"the program ended early with code {self.proc.returncode}")
            out = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", "^Mirvo$"],
                env=self.desktop.env, capture_output=True, text=True, timeout=30)
            ids = out.stdout.split()
            return ids[0] if len(ids) == 1 else None
        return poll("the main window to be shown", find, timeout=timeout, interval=0.005)

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the program did not end within {timeout} s") from None

    def stop(self):
        """Ends a program that is still running (after a failure)."""
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        for f in (getattr(self, "_out", None), getattr(self, "_err", None)):
            if f:
                f.close()

    def stderr_lines(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n") for line in f if line.strip()]
