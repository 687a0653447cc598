"""Installs the build into a fresh prefix with `cmake --install` and checks
what a desktop needs there: the program, the menu entry, the icon at every
usual size and the ".mrv" file type, resolved the way a desktop resolves it.

usage: check_install.py CMAKE BUILD_DIR PREFIX BINDIR DATADIR CACHES
CACHES is ON when the install itself refreshes the MIME and menu caches;
otherwise the check refreshes them, as a package's trigger would.
Exits 77 (skipped) when a desktop tool that the checks need is missing.
"""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIP = 77
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
MIME_TYPE = "application/x-mirvo"
TOOLS = ("desktop-file-validate", "update-desktop-database", "update-mime-database",
         "xmllint", "gio", "xdg-mime", "readelf")

failures = []


def fail(msg):
    failures.append(msg)
    print(f"FAIL: {msg}")


def ok(msg):
    print(f"ok: {msg}")


def run(args, env=None, check=True):
    p = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
    if check and p.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({p.returncode}):\n{p.stdout}{p.stderr}")
    return p


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_binary(prefix, bindir, build_dir):
    exe = os.path.join(prefix, bindir, "mirvo")
    if not os.path.isfile(exe):
        fail(f"{bindir}/mirvo is not installed")
        return
    if not os.access(exe, os.X_OK):
        fail(f"{bindir}/mirvo is not executable")
    with open(exe, "rb") as f:
        if f.read(4) != b"\x7fELF":
            fail(f"{bindir}/mirvo is not an ELF program")
            return
    dyn = run(["readelf", "-d", exe]).stdout
    paths = [line for line in dyn.splitlines() if "RPATH" in line or "RUNPATH" in line]
    real_build = os.path.realpath(build_dir)
    if any(build_dir in p or real_build in p for p in paths):
        fail(f"the installed program still looks for libraries in the build tree: {paths}")
    else:
        ok(f"{bindir}/mirvo is an executable without build-tree library paths")


def check_desktop_entry(prefix, bindir, datadir):
    before = len(failures)
    path = os.path.join(prefix, datadir, "applications", "mirvo.desktop")
    if not os.path.isfile(path):
        fail(f"{datadir}/applications/mirvo.desktop is not installed")
        return
    v = run(["desktop-file-validate", path], check=False)
    report = (v.stdout + v.stderr).strip()
    bad = [line for line in report.splitlines() if "error:" in line or "warning:" in line]
    if v.returncode != 0 or bad:
        fail(f"desktop-file-validate: {report}")
    else:
        ok("desktop-file-validate accepts the menu entry" + (f" ({report})" if report else ""))

    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    with open(path, encoding="utf-8") as f:
        entry.read_file(f)
    e = entry["Desktop Entry"]
    expect = {"Type": "Application", "Name": "Mirvo", "Icon": "mirvo", "Terminal": "false"}
    for key, value in expect.items():
        if e.get(key) != value:
            fail(f"desktop entry {key}={e.get(key)!r}, expected {value!r}")
    program = e.get("Exec", "").split()[0] if e.get("Exec") else ""
    if program != "mirvo":
        fail(f"desktop entry runs {program!r}, not the installed mirvo")
    if e.get("Exec", "").split()[1:] != ["%F"]:
        fail(f"desktop entry does not pass the files to open: Exec={e.get('Exec')!r}")
    if "Education" not in e.get("Categories", "").split(";"):
        fail("desktop entry is not in the Education category")
    if MIME_TYPE not in e.get("MimeType", "").split(";"):
        fail(f"desktop entry does not claim {MIME_TYPE}")
    comment = e.get("Comment", "")
    if not comment or "esercizi" not in comment:
        fail(f"desktop entry has no Italian comment: {comment!r}")
    if len(failures) == before:
        ok("menu entry: Italian name and comment, Education, icon, .mrv type")


def check_icons(prefix, datadir):
    base = os.path.join(prefix, datadir, "icons", "hicolor")
    bad = 0
    for n in ICON_SIZES:
        p = os.path.join(base, f"{n}x{n}", "apps", "mirvo.png")
        if not os.path.isfile(p):
            fail(f"icon {n}x{n} is not installed")
            bad += 1
            continue
        size = png_size(p)
        if size != (n, n):
            fail(f"icon {n}x{n}/apps/mirvo.png is {size}, not a {n}x{n} PNG")
            bad += 1
    svg = os.path.join(base, "scalable", "apps", "mirvo.svg")
    try:
        root = ET.parse(svg).getroot()
        if not root.tag.endswith("svg"):
            fail("scalable/apps/mirvo.svg is not an SVG drawing")
            bad += 1
    except (OSError, ET.ParseError) as e:
        fail(f"scalable icon: {e}")
        bad += 1
    if not bad:
        ok(f"icon at {', '.join(map(str, ICON_SIZES))} px and scalable")


def check_mime(prefix, bindir, datadir, work, caches_by_install):
    share = os.path.join(prefix, datadir)
    xml = os.path.join(share, "mime", "packages", "mirvo.xml")
    if not os.path.isfile(xml):
        fail(f"{datadir}/mime/packages/mirvo.xml is not installed")
        return
    lint = run(["xmllint", "--noout", xml], check=False)
    if lint.returncode != 0:
        fail(f"xmllint: {lint.stderr.strip()}")

    if caches_by_install:
        for cache in ("mime/mime.cache", "applications/mimeinfo.cache"):
            if not os.path.isfile(os.path.join(share, cache)):
                fail(f"the install did not build {datadir}/{cache}")
    else:
        # As a package's post-install trigger does.
        run(["update-mime-database", os.path.join(share, "mime")])
        run(["update-desktop-database", os.path.join(share, "applications")])

    with open(os.path.join(share, "mime", "globs2"), encoding="utf-8") as f:
        if not any(line.strip().endswith(f"{MIME_TYPE}:*.mrv") for line in f):
            fail("the MIME database has no *.mrv pattern")

    # A desktop that sees only this prefix (plus the system's types, for the
    # RTF check), with an empty home.
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "data"), exist_ok=True)
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(XDG_DATA_DIRS=f"{share}:/usr/local/share:/usr/share",
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CONFIG_DIRS=os.path.join(home, "config-dirs"),
               XDG_CURRENT_DESKTOP="GNOME",
               PATH=os.path.join(prefix, bindir) + os.pathsep + env.get("PATH", ""))
    doc = os.path.join(work, "lezione.mrv")
    rtf = os.path.join(work, "lezione.rtf")
    for p in (doc, rtf):
        with open(p, "w", encoding="ascii") as f:
            f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Il gatto dorme.\\par}")

    got = run(["xdg-mime", "query", "filetype", doc], env=env, check=False).stdout.strip()
    if got != MIME_TYPE:
        fail(f"xdg-mime query filetype lezione.mrv gives {got!r}, expected {MIME_TYPE}")
    else:
        ok(f"xdg-mime query filetype lezione.mrv: {got}")
    got = run(["xdg-mime", "query", "filetype", rtf], env=env, check=False).stdout.strip()
    if got == MIME_TYPE or not got:
        fail(f"a plain .rtf file now resolves to {got!r}; the .mrv type must not take RTF files")
    else:
        ok(f"a plain .rtf file stays {got}")
    got = run(["xdg-mime", "query", "default", MIME_TYPE], env=env, check=False).stdout.strip()
    if got != "mirvo.desktop":
        fail(f"xdg-mime query default {MIME_TYPE} gives {got!r}, expected mirvo.desktop")
    else:
        ok(f"xdg-mime query default {MIME_TYPE}: {got}")
    gio = run(["gio", "mime", MIME_TYPE], env=env, check=False).stdout
    if "mirvo.desktop" not in gio.split("\n", 1)[0]:
        fail(f"gio does not open .mrv files with Mirvo:\n{gio}")
    else:
        ok("gio opens .mrv files with mirvo.desktop")

    # Rebuilt verbosely, to see that the type definition draws no complaint.
    up = run(["update-mime-database", "-V", os.path.join(share, "mime")], check=False)
    warnings = [line for line in (up.stdout + up.stderr).splitlines()
                if "warning" in line.lower() or "error" in line.lower()
                or "unknown" in line.lower()]
    if up.returncode != 0 or warnings:
        fail(f"update-mime-database: {warnings or up.stderr.strip()}")
    else:
        ok("update-mime-database reads the type definition without a complaint")


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    cmake, build_dir, prefix, bindir, datadir, caches = sys.argv[1:]
    caches_by_install = caches.upper() in ("ON", "1", "TRUE", "YES")
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"SKIP: missing {', '.join(missing)} (scripts/setup.sh test installs them)")
        return SKIP

    shutil.rmtree(prefix, ignore_errors=True)
    work = prefix + "-work"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    inst = run([cmake, "--install", build_dir, "--prefix", prefix], env=env, check=False)
    if inst.returncode != 0:
        print(inst.stdout, inst.stderr)
        fail("cmake --install failed")
        return 1

    # What cmake installed (caches built afterwards are not in the list).
    with open(os.path.join(build_dir, "install_manifest.txt"), encoding="utf-8") as f:
        installed = sorted(os.path.relpath(line.strip(), prefix) for line in f if line.strip())
    print("installed:\n  " + "\n  ".join(installed))
    stray = [p for p in installed
             if p.endswith((".a", ".h", ".o")) or os.path.basename(p).startswith(("tst_", "bench_"))]
    if stray:
        fail(f"build-only files were installed: {stray}")

    check_binary(prefix, bindir, build_dir)
    check_desktop_entry(prefix, bindir, datadir)
    check_icons(prefix, datadir)
    check_mime(prefix, bindir, datadir, work, caches_by_install)

    if failures:
        print(f"\n{len(failures)} check(s) failed")
        return 1
    print("\nall install checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
