"""Measures how long the program takes to show its main window and to end,
with the accessibility bridge on and off. Not a test: it prints numbers.

usage: measure_startup.py --program MIRVO --out DIR [--runs N]

Start-up: from the process start to the main window being mapped on the X
server (polled with xdotool every few milliseconds); with the bridge on,
also to the program's registration with the accessibility registry. Exit: from
the release of the mouse button on File > Esci to the end of the process.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as dt  # noqa: E402
from program import Program  # noqa: E402


def menu_places(d, exe, out, ui):
    """Where "File" and its "Esci" entry are on screen, read once through the
    accessibility tree; runs without the bridge click the same places."""
    p = Program(d, exe, out, "places", True).start()
    try:
        app = ui.App(p.pid, timeout=60)
        inp = ui.Input(d.env)
        file_menu = ui.wait_one(app.root, "File", role_name="menu item", name_is="File",
                                showing=True)
        x, y, w, h = ui.extents(file_menu)
        inp.click_at(x + w // 2, y + h // 2)
        esci = ui.wait_one(app.root, "Esci", role_name="menu item", name_is="Esci",
                           showing=True)
        ex, ey, ew, eh = ui.extents(esci)
        inp.click_at(ex + ew // 2, ey + eh // 2)
        p.wait_exit(timeout=30)
        return (x + w // 2, y + h // 2), (ex + ew // 2, ey + eh // 2)
    finally:
        p.stop()


def registered(d, _pid):
    """Whether a program (there is one at a time) has registered with the accessibility registry,
    asked of the registry itself (the client library adds its own delay)."""
    out = subprocess.run(
        ["dbus-send", f"--bus={d.a11y_address}", "--print-reply",
         "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
         "org.a11y.atspi.Accessible.GetChildren"],
        env=d.env, capture_output=True, text=True, timeout=20).stdout
    return "struct" in out


def one_run(d, exe, out, n, accessible, ui, places):
    # The run before has left the registry, so that a registration now is
    # this run's.
    dt.poll("the registry to forget the last run", lambda: not registered(d, None), timeout=30)
    p = Program(d, exe, out, f"{'a11y' if accessible else 'plain'}-{n}", accessible).start()
    try:
        times = {}

        def in_tree():
            dt.poll("the registration", lambda: registered(d, p.pid), timeout=60,
                    interval=0.001)
            times["in_tree"] = time.monotonic() - p.started_at
        t = threading.Thread(target=in_tree) if accessible else None
        if t:
            t.start()
        p.main_window_id(timeout=60)
        shown = time.monotonic() - p.started_at
        if t:
            t.join()
        in_tree = times.get("in_tree")
        # Let the start-up settle before leaving, as a user would.
        time.sleep(0.5)
        inp = ui.Input(d.env)
        inp.click_at(*places[0])
        time.sleep(0.5)  # the menu opens
        # The entry acts on the button's release: time from there.
        inp.xdotool("mousemove", str(places[1][0]), str(places[1][1]), "mousedown", "1")
        t0 = time.monotonic()
        inp.xdotool("mouseup", "1")
        code = p.wait_exit(timeout=30)
        exited = time.monotonic() - t0
        if code != 0:
            raise RuntimeError(f"exit code {code}")
        return shown, in_tree, exited, p.stderr_lines()
    finally:
        p.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()
    args.program, args.out = os.path.abspath(args.program), os.path.abspath(args.out)
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    with dt.Desktop(os.path.join(args.out, "desktop")) as d:
        os.environ.update(d.env)
        import ui
        places = menu_places(d, args.program, args.out, ui)
        results = {}
        for accessible in (False, True):
            rows = []
            for n in range(args.runs + 1):
                row = one_run(d, args.program, args.out, n, accessible, ui, places)
                if n:  # the first run warms the caches
                    rows.append(row)
                if row[3]:
                    print(f"stderr of run {n} ({'on' if accessible else 'off'}):", *row[3],
                          sep="\n  ")
            results[accessible] = rows
        for accessible, rows in results.items():
            label = "bridge on " if accessible else "bridge off"

            def fmt(values):
                values = [v * 1000 for v in values if v is not None]
                if not values:
                    return "-"
                return (f"median {statistics.median(values):6.1f} ms, "
                        f"min {min(values):6.1f}, max {max(values):6.1f}")
            print(f"{label}: shown   {fmt([r[0] for r in rows])}")
            if accessible:
                print(f"{label}: registered with the accessibility registry "
                      f"{fmt([r[1] for r in rows])}")
            print(f"{label}: exit    {fmt([r[2] for r in rows])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
