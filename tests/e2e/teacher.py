"""End-to-end test: the real Mirvo program in a real X window, worked the way
a teacher works it, with real keyboard and mouse events (xdotool), checked
through the accessibility tree, the clipboard (xclip), the files on disk and
the stored settings.

usage: teacher.py --program MIRVO --data DIR --out DIR [--skip SCENARIO]...
Exit code 0 when every scenario passed, 1 when one failed, 77 (skipped) when
Xvfb or python3-pyatspi is missing.
"""
import argparse
import configparser
import os
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as dt  # noqa: E402

SKIP = 77
SCENARIOS = ("gapfill", "toolbar", "clipboard", "files", "placement", "cmdline")
# Scenarios that start the program themselves (ending a run still open).
STARTS_ITS_OWN_RUN = {"cmdline"}
# Where the test puts the main window, in pixels: room for the whole toolbar.
MAIN_GEOMETRY = (30, 20, 1000, 720)
WRITING_LINE = "_" * 68
# The toolbar's buttons by tooltip, in order; the first six of TOGGLES show
# a state and are toggle buttons to a screen reader.
TOOLTIPS = ["Nuovo", "Apri", "Salva", "Stampa", "Taglia", "Copia", "Incolla", "Grassetto",
            "Corsivo", "Sottolineato", "Allinea a sinistra", "Allinea al centro",
            "Allinea  a destra", "Segnaposto", "Mirvo", "Tritafrase"]
TOGGLES = {"Grassetto", "Corsivo", "Sottolineato", "Allinea a sinistra", "Allinea al centro",
           "Allinea  a destra"}
UNTITLED = "Mirvo N° "
T0 = time.monotonic()


class Failure(AssertionError):
    pass


def check(cond, msg):
    if not cond:
        raise Failure(msg)


class Session:
    """The desktop, the running program and the helpers every scenario uses."""

    def __init__(self, args):
        self.args = args
        self.out = args.out
        self.shots = os.path.join(self.out, "screenshots")
        self.files = os.path.join(self.out, "files")
        self.shot_no = 0
        self.desktop = None
        self.program = None
        self.ui = None
        self.runs = []

    # -- set-up --------------------------------------------------------
    def start_desktop(self):
        self.desktop = dt.Desktop(os.path.join(self.out, "desktop")).start()
        # The accessibility client finds the bus through this environment.
        os.environ.update(self.desktop.env)
        import ui
        self.ui = ui
        self.input = ui.Input(self.desktop.env)

    def config_file(self):
        return os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Mirvo", "Mirvo.conf")

    def start_program(self, name, args=()):
        from program import Program
        self.program = Program(self.desktop, self.args.program, self.out, name, args=args).start()
        self.runs.append(self.program)
        self.app = self.ui.App(self.program.pid, timeout=60)
        self.main = self.ui.wait_one(self.app.root, "the main window 'Mirvo' in the tree",
                                     timeout=60, role_name="frame", name_is="Mirvo",
                                     showing=True)
        # A message box at start-up has the same title: the X window is
        # looked up only where no such box can come.
        self.wid = None if args else self.program.main_window_id(timeout=60)
        return self.program

    # -- evidence ------------------------------------------------------
    def screenshot(self, label):
        print(f"  [{time.monotonic() - T0:6.1f} s] {label}", flush=True)
        self.shot_no += 1
        path = os.path.join(self.shots, f"{self.shot_no:02d}-{label}.png")
        self.desktop.screenshot(path)
        return path

    def record_failure(self, scenario):
        try:
            self.screenshot(f"FAILED-{scenario}")
        except Exception as e:
            print(f"  (no screenshot: {e})")
        if self.program and self.program.running():
            try:
                with open(os.path.join(self.out, f"FAILED-{scenario}-tree.txt"), "w") as f:
                    f.write(self.ui.dump(self.app.root, max_depth=30))
            except Exception as e:
                print(f"  (no tree dump: {e})")

    # -- finding things ------------------------------------------------
    def button(self, tooltip):
        """A toolbar button, by its tooltip (its accessible name)."""
        return self.ui.wait_one(
            self.app.root, f"toolbar button {tooltip!r}", name_is=tooltip, showing=True,
            where=lambda o: self.ui.role(o) in ("push button", "check box", "toggle button"))

    def press(self, tooltip):
        # A real click at the button's place: the accessible Toggle action
        # would bypass the program's click handling.
        self.input.click(self.button(tooltip))

    def documents(self):
        return self.ui.find_all(self.main, role_name="frame", showing=True)

    def document(self, caption, timeout=20):
        return self.ui.wait_one(self.main, f"document window {caption!r}", timeout=timeout,
                                role_name="frame", name_is=caption, showing=True)

    def editor(self, doc):
        return self.ui.wait_one(doc, "the document's editor", role_name="text", showing=True)

    def text(self, editor):
        return self.ui.text_of(editor)

    def wait_text(self, editor, what, predicate, timeout=20):
        return dt.poll(what, lambda: (lambda t: t if predicate(t) else None)(self.text(editor)),
                       timeout=timeout)

    def selection(self, editor):
        t = editor.get_text_iface()
        if t.get_n_selections() != 1:
            return ""
        r = t.get_selection(0)
        return t.get_text(r.start_offset, r.end_offset)

    def wait_selection(self, editor, expected):
        try:
            return dt.poll(f"the selection {expected!r}",
                           lambda: self.selection(editor) == expected, timeout=10)
        except TimeoutError:
            raise Failure(f"selection is {self.selection(editor)!r}, expected {expected!r}")

    def menu(self, menu_name, entry):
        """Opens a menu of the menu bar and chooses an entry, by real clicks at
        their places on screen (a menu opens only on a real click)."""
        bar = self.ui.wait_one(self.main, "the menu bar", role_name="menu bar", showing=True)
        top = self.ui.wait_one(bar, f"menu {menu_name!r}", role_name="menu item",
                               name_is=menu_name, showing=True)
        self.input.click(top)
        item = self.ui.wait_one(self.app.root, f"entry {entry!r} of menu {menu_name!r}",
                                role_name="menu item", name_is=entry, showing=True,
                                where=lambda o: o.get_parent() is not None
                                and self.ui.role(o.get_parent()) != "menu bar")
        self.screenshot(f"menu-{menu_name}-{entry}".replace(" ", "_").replace(".", ""))
        self.input.click(item)

    def file_dialog(self, title, path):
        """Types a full path into the name field of Qt's own file dialog and
        accepts it with Return."""
        dlg = self.ui.wait_one(self.app.root, f"the file dialog {title!r}", timeout=30,
                               role_name="dialog", name_is=title, showing=True)
        field = self._file_name_field(dlg)
        self.input.click(field)
        self.input.key("ctrl+a")
        self.input.type(path)
        dt.poll(f"the typed path in the dialog's name field",
                lambda: self.ui.text_of(field) == path, timeout=20)
        self.screenshot(f"dialog-{title}".replace(" ", "_"))
        self.input.key("Return")
        dt.poll(f"the file dialog {title!r} to close",
                lambda: not self.ui.find_all(self.app.root, role_name="dialog",
                                             name_is=title, showing=True), timeout=30)

    def _file_name_field(self, dlg):
        def editable(o):
            return "editable" in self.ui.states(o)
        fields = self.ui.find_all(dlg, role_name="text", showing=True, where=editable)
        focused = [f for f in fields if "focused" in self.ui.states(f)]
        if len(focused) == 1:
            return focused[0]
        named = [f for f in fields if "file" in self.ui.name(f).lower()
                 or "nome" in self.ui.name(f).lower()]
        check(len(named) == 1, "cannot tell the file name field of the dialog: "
              + ", ".join(repr(self.ui.name(f)) for f in fields))
        return named[0]

    def clipboard(self):
        p = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.desktop.env,
                           capture_output=True, timeout=20)
        return p.stdout.decode("utf-8", errors="replace") if p.returncode == 0 else None

    def clipboard_targets(self):
        p = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                           env=self.desktop.env, capture_output=True, text=True, timeout=20)
        return p.stdout.split() if p.returncode == 0 else []

    def new_document(self):
        before = {self.ui.name(d) for d in self.documents()}
        self.press("Nuovo")
        doc = dt.poll("a new untitled document",
                      lambda: next((d for d in self.documents()
                                    if self.ui.name(d).startswith(UNTITLED)
                                    and self.ui.name(d) not in before), None))
        return doc

    def focus_editor(self, editor):
        self.input.click(editor)
        self.input.key("ctrl+End")

    # -- ending ----------------------------------------------------------
    def exit_by_menu(self):
        self.menu("File", "Esci")
        code = self.program.wait_exit(timeout=30)
        check(code == 0, f"the program ended with code {code}")
        self.check_quiet(self.program)

    def check_quiet(self, program):
        lines = program.stderr_lines()
        check(not lines, f"the program printed on a normal run ({program.stderr_path}):\n  "
              + "\n  ".join(lines[:20]))

    def stop(self):
        for p in self.runs:
            p.stop()
        if self.desktop:
            self.desktop.stop()
            left = self.desktop.leftovers()
            if left:
                print(f"WARNING: processes left behind: {left}")


# ---------------------------------------------------------------- scenarios

def first_run_placement(s):
    """With nothing stored, the window takes the default placement: 1000,
    1000, 6500 by 6500 twips (no window manager, so no maximising)."""
    px = 96 / 1440
    want = tuple(round(v * px) for v in (1000, 1000, 6500, 6500))
    try:
        dt.poll(f"the main window at the first-run placement {want}",
                lambda: s.ui.extents(s.main) == want, timeout=10)
    except TimeoutError:
        raise Failure(f"first start: main window at {s.ui.extents(s.main)}, expected {want}")


def place_main_window(s):
    x, y, w, h = MAIN_GEOMETRY
    s.input.xdotool("windowmove", "--sync", s.wid, str(x), str(y))
    s.input.xdotool("windowsize", "--sync", s.wid, str(w), str(h))
    dt.poll(f"the main window at {MAIN_GEOMETRY}",
            lambda: s.ui.extents(s.main) == MAIN_GEOMETRY, timeout=20)


def scenario_gapfill(s):
    """Type a text, mark two words with the keyboard and "Segnaposto", make
    the gap-fill with "Mirvo", and read the result through the tree."""
    docs = [d for d in s.documents() if s.ui.name(d).startswith(UNTITLED)]
    check(docs, "no untitled document window at start")
    doc = s.document(UNTITLED + "1")
    ed = s.editor(doc)
    s.focus_editor(ed)
    typed = "Oggi è venerdì e il gatto dorme sul divano"
    s.input.type(typed)
    s.wait_text(ed, "the typed text", lambda t: t == typed)
    s.screenshot("gapfill-typed")

    # The last word, selected backwards.
    s.input.key("shift+ctrl+Left")
    s.wait_selection(ed, "divano")
    s.press("Segnaposto")
    marked1 = "Oggi è venerdì e il gatto dorme sul  §divano§ "
    s.wait_text(ed, "the first marked word", lambda t: t == marked1)

    # A word with its trailing space, selected forwards.
    s.input.key("ctrl+Home")
    s.input.key(*["ctrl+Right"] * 5)
    s.input.key("shift+ctrl+Right")
    s.wait_selection(ed, "gatto ")
    s.press("Segnaposto")
    marked2 = "Oggi è venerdì e il  §gatto§ dorme sul  §divano§ "
    s.wait_text(ed, "the second marked word", lambda t: t == marked2)
    s.screenshot("gapfill-marked")

    s.press("Mirvo")
    first = "Oggi è venerdì e il  " + "." * 15 + " dorme sul  " + "." * 18 + " "
    lists = {"gatto - divano", "divano - gatto"}
    try:
        s.wait_text(ed, "the gap-fill exercise",
                    lambda t: t.split("\n")[0] == first and t.count("\n") == 1
                    and t.split("\n")[1] in lists)
    except TimeoutError:
        raise Failure(f"gap-fill text is {s.text(ed)!r}; expected {first!r}, a line "
                      f"break and one of {sorted(lists)}")
    s.screenshot("gapfill-exercise")

    # The exercise is one step of the document's undo history.
    s.focus_editor(ed)
    s.input.key("ctrl+z")
    s.wait_text(ed, "the marked text back after Ctrl+Z", lambda t: t == marked2)
    s.screenshot("gapfill-undone")


def scenario_toolbar(s):
    """The toolbar through the accessibility tree: six toggle buttons that
    report whether they are pressed, ten push buttons, none a check box.
    Then Ctrl+B in a document, followed by the Grassetto button, and the
    toolbar worked from the keyboard alone: F6, arrows, Space, Escape."""
    bar = s.ui.wait_one(s.main, "the toolbar", role_name="tool bar", showing=True)
    buttons = s.ui.find_all(bar, showing=True, where=lambda o: "button" in s.ui.role(o)
                            or s.ui.role(o) == "check box")
    names = [s.ui.name(b) for b in buttons]
    check(names == TOOLTIPS, f"toolbar buttons by name: {names}")
    # Qt 6.4's bridge has neither a toggle-button role nor the "checkable"
    # state: a toggle is a button that offers "Toggle" and reports "pressed"
    # and "checked" while pressed; a push button offers "Press".
    for b in buttons:
        n, r, st = s.ui.name(b), s.ui.role(b), s.ui.states(b)
        acts = s.ui.actions(b)
        check(r in ("push button", "toggle button"), f"{n!r} is a {r}, not a button")
        # The active document's text is left-aligned and plain.
        pressed = n == "Allinea a sinistra"
        check(({"checked", "pressed"} <= st) == pressed and ("checked" in st) == pressed,
              f"{n!r} {'is not' if pressed else 'is'} reported pressed: {sorted(st)}")
        if n in TOGGLES:
            check(acts[:1] == ["Toggle"], f"toggle button {n!r} offers {acts}")
        else:
            check(acts[:1] == ["Press"] and "Toggle" not in acts, f"push button {n!r} offers {acts}")

    doc = s.new_document()
    ed = s.editor(doc)
    s.focus_editor(ed)
    s.input.type("Il gatto dorme")
    s.wait_text(ed, "the typed text", lambda t: t == "Il gatto dorme")
    s.input.key("shift+ctrl+Left")
    s.wait_selection(ed, "dorme")
    bold = s.button("Grassetto")
    s.input.key("ctrl+b")
    try:
        dt.poll("Grassetto reported pressed after Ctrl+B",
                lambda: {"checked", "pressed"} <= s.ui.states(bold), timeout=10)
    except TimeoutError:
        raise Failure(f"after Ctrl+B Grassetto has states {sorted(s.ui.states(bold))}")
    s.screenshot("toolbar-ctrl-b")
    s.input.key("ctrl+b")
    dt.poll("Grassetto released after a second Ctrl+B",
            lambda: "checked" not in s.ui.states(bold), timeout=10)

    def focused():
        return next((s.ui.name(b) for b in s.ui.find_all(bar, showing=True)
                     if "focused" in s.ui.states(b)), None)
    s.input.key("F6")
    try:
        dt.poll("the first button focused after F6", lambda: focused() == "Nuovo", timeout=10)
    except TimeoutError:
        raise Failure(f"after F6 the focus is on {focused()!r}")
    s.input.key(*["Right"] * TOOLTIPS.index("Segnaposto"))
    dt.poll("Segnaposto focused", lambda: focused() == "Segnaposto", timeout=10)
    s.screenshot("toolbar-keyboard")
    s.input.key("space")
    s.wait_text(ed, "the word marked from the keyboard", lambda t: t == "Il gatto  §dorme§ ")
    s.input.key("Escape")
    dt.poll("the editor focused again after Escape",
            lambda: "focused" in s.ui.states(ed), timeout=10)


def scenario_clipboard(s):
    """Copy a word with Ctrl+C and read the clipboard with xclip while the
    program runs: it holds the selection's RTF markup as text."""
    doc = s.new_document()
    ed = s.editor(doc)
    s.focus_editor(ed)
    s.input.type("Buongiorno a tutti")
    s.wait_text(ed, "the typed text", lambda t: t == "Buongiorno a tutti")
    s.input.key("shift+ctrl+Left")
    s.wait_selection(ed, "tutti")
    s.input.key("ctrl+c")
    try:
        data = dt.poll("RTF markup on the clipboard",
                       lambda: (lambda c: c if c and c.lstrip().startswith("{\\rtf") else None)(
                           s.clipboard()), timeout=20)
    except TimeoutError:
        raise Failure(f"the clipboard holds {s.clipboard()!r}, not the selection's RTF markup")
    check("tutti" in data, f"the clipboard's markup lacks the copied word: {data!r}")
    check("Buongiorno" not in data, f"the clipboard holds more than the selection: {data!r}")
    targets = s.clipboard_targets()
    check("text/html" not in targets, f"the copy offers formats besides plain text: {targets}")
    with open(os.path.join(s.files, "clipboard.txt"), "w", encoding="utf-8") as f:
        f.write(data)
    s.screenshot("clipboard-copied")


def expected_sentences(text):
    """The word items of each sentence, as the shredder cuts them (the
    document's paragraphs joined by CR LF)."""
    pieces = text.replace("\n", "\r\n").split(".")
    out = []
    for piece in pieces[:-1]:
        piece += "."
        if "\r" in piece:
            piece = piece[1:]
        if "\n" in piece:
            piece = piece[1:]
        out.append(piece.split(" "))
    return out, len(pieces)


def scenario_files(s):
    """Open an RTF file through the real open dialog, shred it, restore it
    with Modifica > Ripristina il testo, save it under a new name with
    File > Salva con nome... and check the file on disk."""
    source = os.path.join(s.files, "lezione.rtf")
    shutil.copyfile(os.path.join(s.args.data, "lezione.rtf"), source)
    with open(source, "rb") as f:
        original_bytes = f.read()

    s.press("Apri")
    s.file_dialog("Apri", source)
    doc = s.document(source, timeout=30)
    ed = s.editor(doc)
    opened = s.wait_text(ed, "the opened text", lambda t: "salato" in t)
    expected = ("Il sole splende sulla spiaggia. I bambini corrono verso l'acqua e ridono "
                "felici.\nPerché il mare è salato.")
    check(opened == expected, f"opened text is {opened!r}, expected {expected!r}")
    s.screenshot("files-opened")

    s.press("Tritafrase")
    sentences, pieces = expected_sentences(opened)
    try:
        shredded = s.wait_text(ed, "the shredded text", lambda t: WRITING_LINE in t)
    except TimeoutError:
        raise Failure(f"no writing line after Tritafrase: {s.text(ed)!r}")
    lines = shredded.split("\n")
    want = ["", *(["?"] * len(sentences))] + ["", WRITING_LINE] * pieces
    check(len(lines) == len(want), f"shredding has {len(lines)} lines, expected {len(want)}: "
          f"{shredded!r}")
    check(lines[0] == "", f"the shredding does not start with an empty line: {lines[0]!r}")
    for i, words in enumerate(sentences, start=1):
        got = lines[i].split(" - ")
        check(sorted(got) == sorted(words),
              f"shredded line {i} {lines[i]!r} is not a shuffle of {words}")
    check(lines[len(sentences) + 1:] == want[len(sentences) + 1:],
          f"writing lines wrong: {lines[len(sentences) + 1:]!r}")
    s.screenshot("files-shredded")

    s.menu("Modifica", "Ripristina il testo")
    try:
        s.wait_text(ed, "the restored text", lambda t: t == opened)
    except TimeoutError:
        raise Failure(f"after the restore the text is {s.text(ed)!r}, expected {opened!r}")
    s.screenshot("files-restored")

    target = os.path.join(s.files, "lezione-esercizio.mrv")
    s.menu("File", "Salva con nome...")
    s.file_dialog("Salva con nome", target)
    s.document(target, timeout=30)
    data = dt.poll("the saved file", lambda: (lambda b: b if b else None)(
        open(target, "rb").read() if os.path.exists(target) else b""), timeout=30)
    text = data.decode("latin-1")
    check(text.startswith("{\\rtf1"), f"saved file is not RTF: {text[:80]!r}")
    for word in ("Il sole splende sulla spiaggia.", "ridono felici.", "salato."):
        check(word in text, f"saved file lacks {word!r}: {text!r}")
    check("\\'e8" in text or "\\u232" in text, f"saved file lacks the accented è: {text!r}")
    check("\\b " not in text and "\\b\\" not in text,
          f"the restored text is plain, yet the file has bold: {text!r}")
    with open(source, "rb") as f:
        check(f.read() == original_bytes, "opening the file changed it on disk")
    s.screenshot("files-saved")


def scenario_placement(s):
    """Close the main window with File > Esci; the stored placement is the
    window's, in twips; the next start puts the window there again."""
    x, y, w, h = s.ui.extents(s.main)
    s.exit_by_menu()
    conf = configparser.ConfigParser(interpolation=None)
    conf.optionxform = str
    check(os.path.exists(s.config_file()), f"no settings file at {s.config_file()}")
    conf.read(s.config_file(), encoding="utf-8")
    check(conf.has_section("Settings"), f"no [Settings] in {s.config_file()}")
    stored = {k: float(conf["Settings"][k]) for k in ("MainLeft", "MainTop", "MainWidth",
                                                      "MainHeight")}
    twips = 1440 / 96
    want = {"MainLeft": x * twips, "MainTop": y * twips,
            "MainWidth": w * twips, "MainHeight": h * twips}
    for k, v in want.items():
        check(abs(stored[k] - v) < 1, f"{k} stored as {stored[k]}, expected {v} "
              f"(window at {x},{y} {w}x{h} px)")

    s.start_program("run2")
    s.screenshot("placement-restarted")
    dt.poll("the main window at its stored place",
            lambda: s.ui.extents(s.main) == (x, y, w, h), timeout=20)
    s.document(UNTITLED + "1")
    s.exit_by_menu()


def scenario_cmdline(s):
    """Start the program with files on its command line, as the desktop does
    for a double-click: each file opens in a window of its own, in order,
    captioned with its path; a file that cannot be opened shows the usual
    message and the others still open; "Ripristina il testo" brings back
    the text of the last one."""
    if s.program.running():
        s.exit_by_menu()
    first = os.path.join(s.files, "dalla riga di comando.rtf")
    shutil.copyfile(os.path.join(s.args.data, "lezione.rtf"), first)
    second = os.path.join(s.files, "storia.txt")
    story = "Il cane corre nel prato. Il gatto lo guarda."
    with open(second, "w", encoding="utf-8") as f:
        f.write(story)
    missing = os.path.join(s.files, "manca.mrv")
    s.start_program("run3", args=[first, missing, second])

    alert = s.ui.wait_one(s.app.root, "the message for the missing file", timeout=30,
                          role_name="alert", showing=True)
    texts = [s.ui.name(o) for o in s.ui.find_all(alert, role_name="label")]
    want = (f'Impossibile aprire il file "{missing}". '
            "Mirvo apre documenti RTF (.mrv, .rtf) e file di testo.")
    check(want in texts, f"the message box says {texts}, expected {want!r}")
    s.screenshot("cmdline-message")
    s.input.click(s.ui.wait_one(alert, "the message's OK button", role_name="push button",
                                showing=True))

    doc1 = s.document(first, timeout=30)
    doc2 = s.document(second, timeout=30)
    captions = sorted(s.ui.name(d) for d in s.documents())
    check(captions == sorted([first, second]),
          f"document windows {captions}, expected only {first!r} and {second!r}")
    s.wait_text(s.editor(doc1), "the first file's text", lambda t: "salato" in t)
    ed = s.editor(doc2)
    s.wait_text(ed, "the second file's text", lambda t: t == story)
    s.screenshot("cmdline-opened")

    s.focus_editor(ed)
    s.input.type(" Fine.")
    s.wait_text(ed, "the typed words", lambda t: t == story + " Fine.")
    s.menu("Modifica", "Ripristina il testo")
    s.wait_text(ed, "the last file's text back", lambda t: t == story)
    s.exit_by_menu()


def clean_output(out):
    """Empties the output folder of an earlier run, all but the desktop's tag
    file, by which the next start ends what a killed run left running."""
    if not os.path.isdir(out):
        return
    for entry in os.listdir(out):
        path = os.path.join(out, entry)
        if entry == "desktop":
            for sub in os.listdir(path):
                if sub != "tag":
                    p = os.path.join(path, sub)
                    shutil.rmtree(p) if os.path.isdir(p) and not os.path.islink(p) \
                        else os.remove(p)
        elif os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--skip", action="append", default=[], choices=SCENARIOS)
    ap.add_argument("--deadline", type=int, default=600,
                    help="seconds for the whole run; keep it below the CTest timeout "
                         "so that the teardown still runs")
    args = ap.parse_args()
    args.program, args.data, args.out = (os.path.abspath(p)
                                         for p in (args.program, args.data, args.out))

    reasons = dt.skip_reasons()
    if reasons:
        print("SKIP: " + "; ".join(reasons) + " (scripts/setup.sh test installs them)")
        return SKIP
    missing = dt.missing_tools()
    if missing:
        print(f"FAIL: missing tools: {', '.join(missing)} (scripts/setup.sh test installs them)")
        return 1
    if not os.access(args.program, os.X_OK):
        print(f"FAIL: no program at {args.program}")
        return 1

    def give_up(signum, _frame):
        raise TimeoutError(f"run stopped by signal {signum} (deadline {args.deadline} s "
                           "or CTest timeout)")
    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, give_up)
    signal.alarm(args.deadline)

    clean_output(args.out)
    s = Session(args)
    os.makedirs(s.shots)
    os.makedirs(s.files)
    results = {}
    try:
        s.start_desktop()
        s.start_program("run1")
        s.screenshot("started")
        try:
            first_run_placement(s)
            results["first-run placement"] = "passed"
        except Failure as e:
            results["first-run placement"] = f"FAILED: {e}"
        place_main_window(s)
        s.screenshot("placed")
        for name in SCENARIOS:
            if name in args.skip:
                results[name] = "skipped"
                continue
            if not s.program.running() and name not in STARTS_ITS_OWN_RUN:
                results[name] = "not run: the program is no longer running"
                continue
            print(f"--- {name}")
            t0 = time.monotonic()
            try:
                globals()[f"scenario_{name}"](s)
                results[name] = f"passed ({time.monotonic() - t0:.1f} s)"
            except Exception as e:
                results[name] = f"FAILED: {e}"
                traceback.print_exc()
                s.record_failure(name)
        if s.program.running():
            # Scenarios left the program running (the placement one was
            # skipped): end it the normal way, which must stay quiet too.
            try:
                s.exit_by_menu()
            except Exception as e:
                results["exit"] = f"FAILED: {e}"
                s.record_failure("exit")
    except Exception as e:
        traceback.print_exc()
        results["set-up"] = f"FAILED: {e}"
        if s.desktop and s.desktop.display:
            s.record_failure("setup")
    finally:
        signal.alarm(0)
        s.stop()

    print("\nscenarios:")
    for k, v in results.items():
        print(f"  {k}: {v}")
    print(f"screenshots in {s.shots}")
    failed = [k for k, v in results.items() if v.startswith(("FAILED", "not run"))]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
