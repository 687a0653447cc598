"""Finding a program's widgets in the accessibility tree and working them
with real input events (xdotool), as a user would.

Import this module only after the desktop's environment is in os.environ:
the accessibility client library opens one bus connection per process.
"""
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop import poll  # noqa: E402

MAX_DEPTH = 40
# Item views are not searched inside: the test never needs their cells, and
# reading the cells of a list that is being refilled (the file dialog's list,
# as it follows a typed path) makes Qt 6.4 print "QAccessibleTable::child:
# Invalid index" warnings.
OPAQUE_ROLES = {"list", "table", "tree table", "tree"}


def pump():
    """Lets the client library handle the events that reached it."""
    ctx = GLib.MainContext.default()
    for _ in range(1000):
        if not ctx.iteration(False):
            break


def role(obj):
    return obj.get_role_name()


def name(obj):
    return obj.get_name() or ""


def states(obj):
    s = obj.get_state_set()
    return {Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED)
            if s.contains(Atspi.StateType(v))}


def actions(obj):
    a = obj.get_action_iface()
    return [a.get_action_name(i) for i in range(a.get_n_actions())] if a else []


def is_showing(obj):
    s = obj.get_state_set()
    return s.contains(Atspi.StateType.SHOWING) and s.contains(Atspi.StateType.VISIBLE)


def children(obj):
    out = []
    for i in range(obj.get_child_count()):
        c = obj.get_child_at_index(i)
        if c is not None:
            out.append(c)
    return out


def walk(root, max_depth=MAX_DEPTH):
    """Every object below root, breadth first, depth bounded."""
    level = [root]
    for _ in range(max_depth):
        nxt = []
        for o in level:
            try:
                kids = children(o)
            except GLib.Error:
                continue  # gone while we looked
            for c in kids:
                yield c
                try:
                    if role(c) not in OPAQUE_ROLES:
                        nxt.append(c)
                except GLib.Error:
                    pass
        if not nxt:
            return
        level = nxt


def find_all(root, role_name=None, name_is=None, showing=False, where=None):
    out = []
    for o in walk(root):
        try:
            if role_name is not None and role(o) != role_name:
                continue
            if name_is is not None and name(o) != name_is:
                continue
            if showing and not is_showing(o):
                continue
            if where is not None and not where(o):
                continue
        except GLib.Error:
            continue
        out.append(o)
    return out


def wait_one(root, what, timeout=20, interval=0.05, **kw):
    """Waits until exactly one object matches; returns it."""
    def one():
        pump()
        found = find_all(root, **kw)
        return found[0] if len(found) == 1 else None
    return poll(what, one, timeout=timeout, interval=interval)


def extents(obj):
    r = obj.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


def text_of(obj):
    t = obj.get_text_iface()
    return t.get_text(0, t.get_character_count())


def dump(root, max_depth=12):
    """The tree as indented lines, for failure reports."""
    lines = []

    def rec(o, depth):
        try:
            ext = extents(o) if o.get_component_iface() else None
        except GLib.Error:
            ext = None
        lines.append(f"{'  ' * depth}{role(o)} {name(o)!r} {ext}")
        if depth < max_depth:
            for c in children(o):
                rec(c, depth + 1)
    try:
        rec(root, 0)
    except GLib.Error as e:
        lines.append(f"(tree changed: {e})")
    return "\n".join(lines)


class App:
    """One running program, found in the tree by its process id."""

    def __init__(self, pid, timeout=30, interval=0.05):
        self.pid = pid

        def find():
            pump()
            desktop = Atspi.get_desktop(0)
            for a in children(desktop):
                if a.get_process_id() == pid:
                    return a
            return None
        self.root = poll(f"process {pid} in the accessibility tree", find, timeout=timeout,
                         interval=interval)
        # Without an event loop of our own the client's cache would go stale.
        self.root.set_cache_mask(Atspi.Cache.NONE)


class Input:
    """Real input events through xdotool on the desktop's display."""

    def __init__(self, env):
        self.env = env

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=60,
                       capture_output=True)

    def click_at(self, x, y):
        # One command: the server takes the move before the click. (A
        # synchronous move to where the pointer already is never returns.)
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def click(self, obj):
        x, y, w, h = extents(obj)
        if w <= 0 or h <= 0:
            raise RuntimeError(f"{role(obj)} {name(obj)!r} has no place on screen")
        self.click_at(x + w // 2, y + h // 2)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "30", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)
