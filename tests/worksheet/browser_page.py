#!/usr/bin/python3
"""The interactive worksheet pages in a real browser.

Makes gap-fill and shredding pages with the real mirvo-worksheet, opens them
in headless Chromium and works them through the DevTools protocol with real
input events: types right and wrong answers, clicks the word list, presses
Enter and "Controlla", reads the marks and the score; puts the tiles of a
sentence in order by clicking, by the keyboard and by dragging. Every page
must load nothing from the network and log no error. Prints the size and
the time to interactive of a 10,000-word page.

Exit code 77 (skipped) where Chromium or the websocket module is missing.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.request

SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


try:
    import websocket  # Debian's python3-websocket
except ImportError:
    skip("the websocket module (python3-websocket) is missing")


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium with an empty profile, and one page in it."""

    def __init__(self, exe, profile):
        args = [exe, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-port=0", "--remote-allow-origins=*",
                "--window-size=1024,900", "about:blank"]
        # The sandbox cannot start as root; anyone else keeps it.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.05)
        port = open(port_file).read().split()[0]
        with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10) as r:
            targets = json.load(r)
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_event(self, method, timeout=20):
        deadline = time.time() + timeout
        for e in self.events:
            if e["method"] == method:
                self.events.remove(e)
                return e
        self.ws.settimeout(1)
        try:
            while time.time() < deadline:
                try:
                    message = json.loads(self.ws.recv())
                except websocket.WebSocketTimeoutException:
                    continue
                if message.get("method") == method:
                    return message
                if "method" in message:
                    self.events.append(message)
        finally:
            self.ws.settimeout(30)
        raise RuntimeError("no " + method)

    def open(self, path):
        self.events.clear()
        self.call("Page.navigate", url="file://" + path)
        self.wait_event("Page.loadEventFired")

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def click(self, selector):
        box = self.js("(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                      " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                      % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                      clickCount=1)

    def ax_node(self, selector):
        """The element as the accessibility tree gives it to screen readers."""
        root = self.call("DOM.getDocument")["root"]["nodeId"]
        node = self.call("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
        return self.call("Accessibility.getPartialAXTree", nodeId=node, fetchRelatives=False)["nodes"][0]

    def key(self, key, code=None, vk=None, text=None, modifiers=0):
        down = {"type": "keyDown" if text is None else "keyDown", "key": key, "code": code or key,
                "windowsVirtualKeyCode": vk or 0, "modifiers": modifiers}
        if text is not None:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code or key,
                  windowsVirtualKeyCode=vk or 0, modifiers=modifiers)

    def enter(self):
        self.key("Enter", vk=13, text="\r")

    def type_text(self, text):
        self.call("Input.insertText", text=text)

    def problems(self):
        """Network requests beyond the page itself, and errors logged."""
        found = []
        for e in self.events:
            p = e.get("params", {})
            if e["method"] == "Network.requestWillBeSent" and not p["request"]["url"].startswith("file://"):
                found.append("request: " + p["request"]["url"])
            elif e["method"] == "Runtime.exceptionThrown":
                found.append("exception: %s" % p["exceptionDetails"].get("text"))
            elif e["method"] == "Runtime.consoleAPICalled" and p["type"] in ("error", "warning", "assert"):
                found.append("console: %s" % p["args"])
            elif e["method"] == "Log.entryAdded" and p["entry"]["level"] in ("error", "warning"):
                found.append("log: %s" % p["entry"]["text"])
        return found

    def close(self):
        try:
            self.ws.close()
        finally:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, what, got, want):
        if got == want:
            self.passed += 1
            print("PASS: " + what)
        else:
            self.failed += 1
            print("FAIL: %s: got %r, want %r" % (what, got, want))


def make(program, out_dir, command, text_file, *extra):
    r = subprocess.run([program, command, "--format", "html", "--seed", "11", "--force", "-o", out_dir,
                        text_file] + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("mirvo-worksheet failed: " + r.stderr.decode(errors="replace"))
    base = os.path.splitext(os.path.basename(text_file))[0]
    return os.path.join(out_dir, "%s-%s.html" % (base, command))


GAP_TEXT = ("Il gatto §dorme§ sul divano. §Il§ cane abbaia §perché§ ha fame.\r\n"
            "Poi mangia la §pappa§ e beve </script><img src=x onerror=alert(1)> ]]> {1:SHORTANSWER:=x} ~ = # { } \\ fine")
SHRED_TEXT = "Il sole splende. Gli uccelli cantano sul ramo. Oggi piove."


def gap_marks(b):
    return b.js("Array.from(document.querySelectorAll('input.gap'), g => "
                "g.classList.contains('giusto') ? 'giusto' : g.classList.contains('sbagliato') ? 'sbagliato' : '')")


def test_gapfill(b, checks, page, shots):
    b.open(page)
    checks.expect("gap-fill: the text with its markup characters shown as text",
                  b.js("document.getElementById('testo').textContent.includes('</script><img src=x onerror=alert(1)> ]]> {1:SHORTANSWER:=x} ~ = # { } \\\\ fine')"),
                  True)
    checks.expect("gap-fill: no element came from the text",
                  b.js("document.querySelectorAll('img, #testo script').length"), 0)
    checks.expect("gap-fill: one labelled field per gap",
                  b.js("Array.from(document.querySelectorAll('input.gap'), g => g.getAttribute('aria-label'))"),
                  ["Spazio %d di 4" % i for i in range(1, 5)])
    bank = b.js("Array.from(document.querySelectorAll('.banca .parola'), w => w.textContent)")
    checks.expect("gap-fill: the word list holds the cut words", sorted(bank), sorted(["dorme", "Il", "perché", "pappa"]))

    # Gap 1 typed right; gap 2 typed in lower case at a sentence's start;
    # gap 3 with the accent as a separate combining mark; gap 4 wrong.
    b.js("document.getElementById('g0').focus()")
    b.type_text("dorme")
    b.key("Tab", vk=9)
    b.type_text("il")
    b.key("Tab", vk=9)
    b.type_text(unicodedata.normalize("NFD", "perché"))
    b.key("Tab", vk=9)
    b.type_text("minestra")
    checks.expect("gap-fill: Tab went from gap to gap", b.js("document.activeElement.id"), "g3")
    b.enter()
    checks.expect("gap-fill: Enter checks, each gap marked", gap_marks(b), ["giusto", "giusto", "giusto", "sbagliato"])
    checks.expect("gap-fill: the score", b.js("document.getElementById('punteggio').textContent"), "Punteggio: 3 su 4")
    if shots:
        shot(b, os.path.join(shots, "worksheet-gapfill.png"))
    node = b.ax_node("#g3")
    checks.expect("gap-fill: screen readers get the gap's label, role and mark",
                  (node["role"]["value"], node["name"]["value"], node.get("description", {}).get("value"),
                   any(p["name"] == "invalid" and p["value"]["value"] == "true" for p in node.get("properties", []))),
                  ("textbox", "Spazio 4 di 4", "sbagliato", True))

    # Clicking a word of the list puts it into the gap last worked on.
    b.js("document.getElementById('g3').select()")
    b.key("Delete", vk=46)
    index = bank.index("pappa")
    b.js("document.getElementById('g3').focus()")
    b.click(".banca li:nth-child(%d) .parola" % (index + 1))
    checks.expect("gap-fill: a click on the list fills the gap", b.js("document.getElementById('g3').value"), "pappa")
    # A filled gap chosen again takes the word clicked next in place of its own.
    b.js("document.getElementById('g0').focus()")
    b.click(".banca li:nth-child(%d) .parola" % (bank.index("perché") + 1))
    checks.expect("gap-fill: a click replaces the word of the gap chosen",
                  b.js("document.getElementById('g0').value"), "perché")
    b.js("document.getElementById('g0').focus()")
    b.click(".banca li:nth-child(%d) .parola" % (bank.index("dorme") + 1))
    b.click("#controlla")
    checks.expect("gap-fill: all right after the click", gap_marks(b), ["giusto"] * 4)
    checks.expect("gap-fill: full score", b.js("document.getElementById('punteggio').textContent"), "Punteggio: 4 su 4")
    checks.expect("gap-fill: the used words are shown as used",
                  b.js("document.querySelectorAll('.banca .parola.usata').length"), 4)

    # A word dragged from the list onto a gap.
    b.click("#riprova")
    checks.expect("gap-fill: Riprova empties the gaps",
                  b.js("Array.from(document.querySelectorAll('input.gap'), g => g.value + g.className)"),
                  ["gap bersaglio", "gap", "gap", "gap"])
    b.js("""(() => {
        const word = Array.from(document.querySelectorAll('.banca .parola')).find(w => w.textContent === 'dorme');
        const gap = document.getElementById('g0');
        const dt = new DataTransfer();
        word.dispatchEvent(new DragEvent('dragstart', {bubbles: true, dataTransfer: dt}));
        gap.dispatchEvent(new DragEvent('dragover', {bubbles: true, cancelable: true, dataTransfer: dt}));
        gap.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: dt}));
    })()""")
    checks.expect("gap-fill: a dragged word fills the gap", b.js("document.getElementById('g0').value"), "dorme")

    b.click("#soluzioni")
    checks.expect("gap-fill: Mostra le soluzioni fills every gap", gap_marks(b), ["giusto"] * 4)
    checks.expect("gap-fill: no network request, no error", b.problems(), [])
    print("NOTE: crypto.subtle on a file:// page: %s (the page does not use it)"
          % b.js("window.isSecureContext && !!(window.crypto && crypto.subtle)"))


def tile_texts(b, sentence, part):
    return b.js("Array.from(document.querySelectorAll('.frase')[%d].querySelectorAll('.%s .tessera'), t => t.textContent)"
                % (sentence, part))


def click_tile(b, sentence, word):
    i = b.js("Array.from(document.querySelectorAll('.frase')[%d].querySelectorAll('.mazzo .tessera'))"
             ".find(t => t.textContent === %s).dataset.i" % (sentence, json.dumps(word)))
    b.click(".frase:nth-child(%d) .tessera[data-i='%s']" % (sentence + 1, i))


def test_shred(b, checks, page, shots):
    b.open(page)
    sentences = [["Il", "sole", "splende."], ["Gli", "uccelli", "cantano", "sul", "ramo."], ["Oggi", "piove."]]
    for s, words in enumerate(sentences):
        checks.expect("shred: sentence %d's words as tiles" % (s + 1), sorted(tile_texts(b, s, "mazzo")), sorted(words))

    # Sentence 1 by clicks in the right order.
    for word in sentences[0]:
        click_tile(b, 0, word)
    checks.expect("shred: clicked tiles make the line", tile_texts(b, 0, "riga"), sentences[0])
    b.click(".frase:nth-child(1) .azioni button")
    checks.expect("shred: the sentence checked right",
                  b.js("document.querySelectorAll('.frase')[0].className"), "frase giusta")

    # Sentence 2 by keyboard: Enter on each tile, then a wrong order fixed
    # with the arrow keys.
    order = ["uccelli", "Gli", "cantano", "sul", "ramo."]
    for word in order:
        i = b.js("Array.from(document.querySelectorAll('.frase')[1].querySelectorAll('.mazzo .tessera'))"
                 ".find(t => t.textContent === %s).dataset.i" % json.dumps(word))
        b.js("document.querySelector(\".frase:nth-child(2) .tessera[data-i='%s']\").focus()" % i)
        b.enter()
    checks.expect("shred: Enter moves the tiles", tile_texts(b, 1, "riga"), order)
    b.js("document.querySelector('.frase:nth-child(2) .riga .tessera').focus()")
    b.enter()  # back to the pool
    checks.expect("shred: Enter on a placed tile puts it back", tile_texts(b, 1, "riga"), order[1:])
    b.js("document.querySelector(\".frase:nth-child(2) .mazzo .tessera\").focus()")
    b.enter()
    b.key("ArrowLeft", vk=37)  # the focus stays on a tile of the pool: nothing happens
    b.js("Array.from(document.querySelectorAll('.frase:nth-child(2) .riga .tessera')).pop().focus()")
    for _ in range(3):
        b.key("ArrowLeft", vk=37)
    checks.expect("shred: arrows move a tile along the line", tile_texts(b, 1, "riga"), sentences[1])

    # Sentence 3 dragged into the wrong order.
    b.js("""(() => {
        const li = document.querySelectorAll('.frase')[2];
        const line = li.querySelector('.riga');
        for (const word of ['piove.', 'Oggi']) {
            const tile = Array.from(li.querySelectorAll('.mazzo .tessera')).find(t => t.textContent === word);
            const dt = new DataTransfer();
            tile.dispatchEvent(new DragEvent('dragstart', {bubbles: true, dataTransfer: dt}));
            line.dispatchEvent(new DragEvent('dragover', {bubbles: true, cancelable: true, dataTransfer: dt}));
            line.dispatchEvent(new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: dt}));
            tile.dispatchEvent(new DragEvent('dragend', {bubbles: true, dataTransfer: dt}));
        }
    })()""")
    checks.expect("shred: dragged tiles land on the line", tile_texts(b, 2, "riga"), ["piove.", "Oggi"])
    b.click("#controlla")
    checks.expect("shred: Controlla checks every sentence",
                  b.js("Array.from(document.querySelectorAll('.frase'), f => f.className)"),
                  ["frase giusta", "frase giusta", "frase sbagliata"])
    checks.expect("shred: the score", b.js("document.getElementById('punteggio').textContent"), "Punteggio: 2 su 3")
    node = b.ax_node(".frase:nth-child(3) .azioni button")
    checks.expect("shred: each sentence's button has its own name for screen readers",
                  (node["role"]["value"], node["name"]["value"]), ("button", "Controlla la frase 3"))
    if shots:
        shot(b, os.path.join(shots, "worksheet-shred.png"))
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2, mobile=True)
        shot(b, os.path.join(shots, "worksheet-shred-phone.png"))
        b.call("Emulation.clearDeviceMetricsOverride")
    b.click("#riprova")
    checks.expect("shred: Riprova empties the lines",
                  b.js("document.querySelectorAll('.riga .tessera').length"), 0)
    b.click("#soluzioni")
    checks.expect("shred: Mostra le soluzioni orders every sentence",
                  [tile_texts(b, s, "riga") for s in range(3)], sentences)
    checks.expect("shred: no network request, no error", b.problems(), [])

    # The printed sheet: no buttons, the words of each sentence in a row.
    pdf = base64.b64decode(b.call("Page.printToPDF")["data"])
    if shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", "-", "-"], input=pdf, stdout=subprocess.PIPE, check=True).stdout.decode()
        checks.expect("shred: the print has no buttons", "Controlla" in text or "Riprova" in text, False)
        checks.expect("shred: the print lists each sentence's words",
                      all(" - ".join(tile_texts(b, s, "mazzo") or []) in text for s in range(3)), True)


def shot(b, path):
    data = base64.b64decode(b.call("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"])
    with open(path, "wb") as f:
        f.write(data)
    print("screenshot: " + path)


def test_big_page(b, checks, program, work):
    words = []
    for i in range(10000):
        w = "parola%d" % (i % 97)
        words.append("§%s§" % w if i % 385 == 0 and i // 385 < 26 else w)
        if i % 12 == 11 and not words[-1].startswith("§"):
            words[-1] += "."
    path = os.path.join(work, "lungo.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(" ".join(words))
    page = make(program, work, "gapfill", path)
    size = os.path.getsize(page)
    b.open(page)
    ready = b.js("Number(document.getElementById('mirvo').dataset.pronto)")
    gaps = b.js("document.querySelectorAll('input.gap').length")
    print("MEASURE: 10,000-word gap-fill page with %d gaps: %d bytes, interactive %.1f ms after navigation start"
          % (gaps, size, ready))
    checks.expect("big page: every gap is a field", gaps, 26)
    checks.expect("big page: no network request, no error", b.problems(), [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", help="folder for screenshots of filled pages")
    args = parser.parse_args()
    exe = find_chromium()
    if not exe:
        skip("Chromium is not installed (scripts/setup.sh test installs it)")
    work = tempfile.mkdtemp(prefix="mirvo-browser-")
    checks = Checks()
    browser = None
    try:
        gap_file = os.path.join(work, "gatto.txt")
        with open(gap_file, "w", encoding="utf-8", newline="") as f:
            f.write(GAP_TEXT)
        shred_file = os.path.join(work, "sole.txt")
        with open(shred_file, "w", encoding="utf-8") as f:
            f.write(SHRED_TEXT)
        gap_page = make(args.program, work, "gapfill", gap_file, "--answers")
        shred_page = make(args.program, work, "shred", shred_file, "--answers")
        browser = Browser(exe, os.path.join(work, "profile"))
        test_gapfill(browser, checks, gap_page, args.screenshots)
        test_shred(browser, checks, shred_page, args.screenshots)
        test_big_page(browser, checks, args.program, work)
    finally:
        if browser:
            browser.close()
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
