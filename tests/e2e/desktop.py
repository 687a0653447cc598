"""A private desktop for driving a program like a user: an X server (Xvfb),
a D-Bus session bus and the accessibility bus, all torn down afterwards.

Every process started here carries an environment tag, so that services that
D-Bus starts on demand (the accessibility bus launcher, its bus, the registry
daemon), which are not our children, can be found and ended by process id.
"""
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

TAG_VAR = "MIRVO_E2E_TAG"
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Run in a server's child before exec: the kernel ends it when the test
    dies, even by SIGKILL, so no server outlives a killed test."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    os.setsid()


class SetupError(RuntimeError):
    pass


def poll(what, predicate, timeout=20.0, interval=0.05):
    """Calls predicate until it returns something true, at most timeout
    seconds; raises with a message naming what was awaited."""
    start = time.monotonic()
    deadline = start + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                if time.monotonic() - start > 2:
                    print(f"  (waited {time.monotonic() - start:.1f} s for {what})", flush=True)
                return value
        except Exception as e:  # the tree changes under us while we look
            last_error = e
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def _read_pipe_line(fd, timeout, what):
    """Reads one line from a pipe written by a starting server."""
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while b"\n" not in data:
        try:
            chunk = os.read(fd, 256)
            if chunk == b"":
                break
            data += chunk
        except BlockingIOError:
            if time.monotonic() > deadline:
                raise SetupError(f"{what} did not report within {timeout:.0f} s")
            time.sleep(0.02)
    if b"\n" not in data:
        raise SetupError(f"{what} exited before it was ready")
    return data.split(b"\n", 1)[0].decode().strip()


def tagged_pids(tag):
    """Process ids of every process whose environment carries the tag."""
    needle = f"{TAG_VAR}={tag}".encode()
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(name))
        except OSError:
            pass
    return pids


class Desktop:
    """Xvfb + session bus + accessibility bus in a private folder."""

    def __init__(self, workdir, width=1280, height=1024):
        self.workdir = workdir
        self.size = (width, height)
        self.tag = uuid.uuid4().hex
        self.env = None
        self.display = None
        self._procs = []
        self._logs = []
        self.runtime = None

    # -- start ---------------------------------------------------------
    def start(self):
        os.makedirs(self.workdir, exist_ok=True)
        # A run that was killed before its teardown left its tag behind.
        tag_file = os.path.join(self.workdir, "tag")
        if os.path.exists(tag_file):
            with open(tag_file) as f:
                old = f.read().split("\n")
            _end_tagged(old[0].strip())
            if len(old) > 1 and os.path.basename(old[1]).startswith("mirvo-e2e-"):
                shutil.rmtree(old[1], ignore_errors=True)
        # Sockets live here, and a socket's path must stay short (108 bytes),
        # whatever the depth of the build tree: a private folder in the
        # system's temporary folder.
        self.runtime = runtime = tempfile.mkdtemp(prefix="mirvo-e2e-")
        with open(tag_file, "w") as f:
            f.write(f"{self.tag}\n{runtime}")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "QT_", "WAYLAND"))
               and k not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER")}
        env[TAG_VAR] = self.tag
        # A home of its own: nothing of the user's settings, files or fonts.
        env["HOME"] = os.path.join(self.workdir, "home")
        os.makedirs(env["HOME"], exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(self.workdir, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.workdir, "cache")
        env["XDG_DATA_HOME"] = os.path.join(self.workdir, "data")
        env["LANG"] = env["LC_ALL"] = "C.UTF-8"
        env["NO_AT_BRIDGE"] = "0"
        self.env = env
        self._start_x()
        self._start_session_bus()
        self._start_accessibility_bus()
        return self

    def _log(self, name):
        f = open(os.path.join(self.workdir, f"{name}.log"), "wb")
        self._logs.append(f)
        return f

    def _start_x(self):
        r, w = os.pipe()
        w_, h_ = self.size
        p = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{w_}x{h_}x24",
             "-nolisten", "tcp", "-noreset", "-dpi", "96"],
            pass_fds=(w,), env=self.env, stdin=subprocess.DEVNULL,
            stdout=self._log("xvfb"), stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        os.close(w)
        self._procs.append(p)
        try:
            number = _read_pipe_line(r, 30, "Xvfb")
        finally:
            os.close(r)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        poll("the X server to answer", lambda: subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=self.env,
            capture_output=True).returncode == 0, timeout=20)
        # An Italian keyboard, as the program's users have: every letter of
        # an Italian text (è, à, §...) is then on a key, and xdotool need not
        # remap keys while typing, which programs sometimes miss.
        subprocess.run(["setxkbmap", "-layout", "it"], env=self.env, check=True,
                       capture_output=True, timeout=30)

    def _start_session_bus(self):
        r, w = os.pipe()
        p = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             f"--print-address={w}"],
            pass_fds=(w,), env=self.env, stdin=subprocess.DEVNULL,
            stdout=self._log("dbus-session"), stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent)
        os.close(w)
        self._procs.append(p)
        try:
            address = _read_pipe_line(r, 30, "the D-Bus session bus")
        finally:
            os.close(r)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        """Asks the session bus for the accessibility bus, which starts the
        bus launcher on demand; then waits for the registry daemon."""
        def address():
            out = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal",
                 "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True, timeout=20)
            return out.stdout.strip() if out.returncode == 0 else None
        # Not exported as AT_SPI_BUS_ADDRESS: with that variable set, Qt 6.4
        # connects to the bus but never registers the program with it.
        self.a11y_address = poll("the accessibility bus", address, timeout=30)

        # A program registers with the registry daemon as it starts, and Qt
        # does not start the daemon on demand: start it now.
        def registry():
            out = subprocess.run(
                ["dbus-send", f"--bus={self.a11y_address}", "--print-reply",
                 "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                 "org.a11y.atspi.Accessible.GetChildren"],
                env=self.env, capture_output=True, text=True, timeout=20)
            return out.returncode == 0
        poll("the accessibility registry", registry, timeout=30)

    # -- helpers -------------------------------------------------------
    def run(self, *args, check=True, **kw):
        return subprocess.run(list(args), env=self.env, check=check,
                              capture_output=True, text=True, timeout=60, **kw)

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

    # -- stop ----------------------------------------------------------
    def stop(self):
        """Ends everything started here, D-Bus-activated services included,
        by process id; never by name."""
        for p in reversed(self._procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self._procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait(timeout=10)
        if self.env is not None:
            _end_tagged(self.tag)
            try:
                os.remove(os.path.join(self.workdir, "tag"))
            except OSError:
                pass
            shutil.rmtree(self.runtime, ignore_errors=True)
        for f in self._logs:
            f.close()
        self._logs.clear()

    def leftovers(self):
        return [pid for pid in tagged_pids(self.tag) if not _is_zombie(pid)] \
            if self.env else []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False


def _end_tagged(tag):
    """Ends every process that carries the tag: politely, then for sure."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        pids = tagged_pids(tag)
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while pids and time.monotonic() < deadline:
            pids = [pid for pid in pids if not _is_zombie(pid)]
            time.sleep(0.05)
        if not pids:
            return


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def skip_reasons():
    """What, when absent, makes the end-to-end test skip rather than fail."""
    import importlib.util
    reasons = []
    if shutil.which("Xvfb") is None:
        reasons.append("Xvfb is not installed")
    if importlib.util.find_spec("pyatspi") is None:
        reasons.append("python3-pyatspi is not installed")
    return reasons


def missing_tools():
    """Further tools the test needs; their absence is a failure."""
    return [t for t in ("dbus-daemon", "dbus-send", "setxkbmap", "xdotool", "import", "xclip")
            if shutil.which(t) is None]
