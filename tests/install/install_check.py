"""The installed program.

  install_check.py tree|play|deb BUILD_DIR SOURCE_DIR VERSION WORK_DIR

tree: `cmake --install` into a DESTDIR makes the tree a package needs; the desktop entry and the
      metainfo pass their validators, the man page renders and names every option of --help and
      every key of the README's key table, the icons have their sizes.
play: the installed program, started from elsewhere, finds its driver files in its data
      directory and plays a file, and a disc image with its menus (needs an X display).
deb:  cpack makes the .deb, with the files, the version and computed dependencies.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

mode, build, source, version, work = sys.argv[1:6]
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail and not ok else ""))
    if not ok:
        failures.append(what)


def need(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        print(f"{', '.join(missing)} missing: skipped (scripts/install-deps.sh installs them)")
        raise SystemExit(77)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def install(name):
    """A fresh DESTDIR install under WORK_DIR/name; returns the DESTDIR."""
    dest = os.path.join(work, name)
    shutil.rmtree(dest, ignore_errors=True)
    r = run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=dest))
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        raise SystemExit(1)
    return dest


EXPECTED_FILES = [
    "usr/bin/vornet",
    "usr/share/vornet/TAVEN.DRV",
    "usr/share/vornet/TAVEN32.DRV",
    "usr/share/vornet/hinttext.txt",
    "usr/share/applications/vornet.desktop",
    "usr/share/metainfo/org.example.vornet.metainfo.xml",
    "usr/share/mime/packages/vornet.xml",
    "usr/share/man/man1/vornet.1",
    "usr/share/bash-completion/completions/vornet",
    "usr/share/doc/vornet/copyright",
    "usr/share/doc/vornet/README.md",
    "usr/share/icons/hicolor/scalable/apps/vornet.svg",
    "usr/lib/vornet/vornet-file-chooser.so",
    "usr/lib/vornet/vornet-pbc-map.so",
    "usr/lib/vornet/vornet-demux.so",
] + [f"usr/share/icons/hicolor/{n}x{n}/apps/vornet.png" for n in (16, 22, 24, 32, 48, 64, 128, 256)]

MIME_TYPES = ["video/mpeg", "video/x-mpeg", "application/x-cue", "application/x-cd-image", "application/x-nrg",
              "application/x-cdrdao-toc", "application/x-ccd", "application/x-mds"]


def readme_keys():
    """The first column of the README's key table."""
    with open(os.path.join(source, "README.md")) as f:
        text = f.read()
    table = text[text.index("| key | does |"):]
    keys = []
    for line in table.splitlines()[2:]:
        if not line.startswith("|"):
            break
        keys.append(line.split("|")[1].strip())
    return keys


def help_options(program):
    """Every option --help names: the words starting with a dash in its Options part."""
    out = run([program, "--help"]).stdout
    part = out[out.index("Options:"):out.index("Environment:")]
    return sorted(set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*|--)(?=[\s,]|$)", part, re.M)))


# A file of every form Vornet opens, its contents as small as the type needs, and the type GIO
# must give it: each must be typed so and offered to Vornet.
TYPED_FILES = [
    ("clip.mpg", b"\x00\x00\x01\xba" + bytes(60), "video/mpeg"),
    ("AVSEQ01.DAT", b"RIFF\x00\x00\x00\x00CDXAfmt " + bytes(52), "video/x-vcd-dat"),
    ("disc.cue", b'FILE "disc.bin" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n', "application/x-cue"),
    ("disc.toc", b'CD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE "disc.bin"\n', "application/x-cdrdao-toc"),
    ("disc.nrg", bytes(64) + b"NER5" + bytes(8), "application/x-nrg"),
    ("disc.iso", bytes(32769) + b"CD001" + bytes(64), "application/x-cd-image"),
    ("disc.ccd", b"[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=4\r\n", "application/x-ccd"),
    ("disc.mds", b"MEDIA DESCRIPTOR\x01\x03" + bytes(70), "application/x-mds"),
]


def typed_and_routed(dest):
    """update-mime-database and gio, in a private data folder: each image form and a Video CD
    stream has its type, Vornet is among the applications of each, and of an inserted disc."""
    home = os.path.join(work, "xdg")
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(os.path.join(dest, "usr/share/mime"), os.path.join(home, "data", "mime"))
    shutil.copytree(os.path.join(dest, "usr/share/applications"), os.path.join(home, "data", "applications"))
    os.makedirs(os.path.join(home, "config"))
    os.makedirs(os.path.join(home, "files"))
    r = run(["update-mime-database", os.path.join(home, "data", "mime")])
    check("update-mime-database takes the types", r.returncode == 0, r.stderr)
    # What the package's triggers run on an installed system: GIO routes by their caches.
    r = run(["update-desktop-database", os.path.join(home, "data", "applications")])
    check("update-desktop-database takes the desktop entry", r.returncode == 0, r.stderr)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_DATA_DIRS="/usr/share",
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CONFIG_DIRS=os.path.join(home, "config"),
               PATH=os.path.join(dest, "usr/bin") + os.pathsep + os.environ.get("PATH", ""))  # TryExec finds it
    for name, data, expected in TYPED_FILES:
        path = os.path.join(home, "files", name)
        with open(path, "wb") as f:
            f.write(data)
        r = run(["gio", "info", "-a", "standard::content-type", path], env=env)
        got = re.search(r"standard::content-type: (\S+)", r.stdout)
        check(f"gio info types {name} as {expected}", got is not None and got.group(1) == expected, r.stdout + r.stderr)
    # An inserted disc: GIO types the tree of its mount point, as the desktop does before it
    # offers the disc to the applications of that type.
    if os.path.exists("/usr/bin/python3") and run(["/usr/bin/python3", "-c", "import gi"]).returncode == 0:
        for folder, stream, expected in (("MPEGAV", "AVSEQ01.DAT", "x-content/video-vcd"),
                                         ("MPEG2", "AVSEQ01.MPG", "x-content/video-svcd")):
            disc = os.path.join(home, "disc-" + folder)
            os.makedirs(os.path.join(disc, folder))
            open(os.path.join(disc, folder, stream), "wb").close()
            r = run(["/usr/bin/python3", "-c", "import sys, gi; gi.require_version('Gio', '2.0'); "
                     "from gi.repository import Gio; "
                     "print(' '.join(Gio.content_type_guess_for_tree(Gio.File.new_for_path(sys.argv[1]))))", disc],
                    env=env)
            check(f"a disc with {folder}/{stream} is {expected}", expected in r.stdout.split(), r.stdout + r.stderr)
    for mime_type in sorted({t for _, _, t in TYPED_FILES} | {"x-content/video-vcd", "x-content/video-svcd"}):
        r = run(["gio", "mime", mime_type], env=env)
        check(f"gio offers Vornet for {mime_type}", "vornet.desktop" in r.stdout, r.stdout + r.stderr)


def tree():
    need("desktop-file-validate", "appstreamcli", "man")
    dest = install("tree")
    for f in EXPECTED_FILES:
        check(f"installed: {f}", os.path.isfile(os.path.join(dest, f)))
    check("the program is executable", os.access(os.path.join(dest, "usr/bin/vornet"), os.X_OK))
    # GTK, Graphviz and libavformat come with the modules, loaded on first use: playing a disc
    # maps none of them.
    if shutil.which("readelf"):
        r = run(["readelf", "-d", os.path.join(dest, "usr/bin/vornet")])
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", r.stdout)
        check("the program itself needs neither GTK, Graphviz nor libavformat",
              needed and not [n for n in needed if re.match(r"lib(gtk|gdk|gvc|cgraph|avformat)", n)], str(needed))
    check("nothing is installed outside /usr",
          sorted(os.listdir(dest)) == ["usr"], str(os.listdir(dest)))

    desktop = os.path.join(dest, "usr/share/applications/vornet.desktop")
    r = run(["desktop-file-validate", desktop])
    check("desktop-file-validate accepts the desktop entry", r.returncode == 0 and not r.stdout.strip(),
          r.stdout + r.stderr)
    entry = dict(l.split("=", 1) for l in open(desktop).read().splitlines() if "=" in l)
    check("Exec=vornet %f", entry.get("Exec") == "vornet %f")
    check("GenericName", entry.get("GenericName") == "Video CD Player")
    check("Categories", entry.get("Categories") == "AudioVideo;Video;Player;")
    types = entry.get("MimeType", "").split(";")
    check("the MPEG and disc image types", all(t in types for t in MIME_TYPES), entry.get("MimeType", ""))

    metainfo = os.path.join(dest, "usr/share/metainfo/org.example.vornet.metainfo.xml")
    r = run(["appstreamcli", "validate", "--no-net", metainfo])
    check("appstreamcli validate accepts the metainfo", r.returncode == 0, r.stdout + r.stderr)
    text = open(metainfo).read()
    check("the metainfo's release is the program's version", f'<release version="{version}"' in text)
    check("the metainfo provides the desktop entry's types",
          all(f"<mediatype>{t}</mediatype>" in text for t in MIME_TYPES))
    program = os.path.join(build, "bin", "vornet")
    check("--version prints the same version", run([program, "--version"]).stdout == f"vornet {version}\n")

    mime = os.path.join(dest, "usr/share/mime/packages/vornet.xml")
    if shutil.which("update-mime-database"):
        shutil.copytree(os.path.join(dest, "usr/share/mime"), os.path.join(work, "mime"), dirs_exist_ok=True)
        r = run(["update-mime-database", "-V", os.path.join(work, "mime")])
        check("update-mime-database reads the file type", r.returncode == 0 and "video/x-vcd-dat" in
              open(os.path.join(work, "mime", "types")).read(), r.stderr)
    check("the .dat stream type is in the desktop entry", "video/x-vcd-dat" in types and os.path.getsize(mime) > 0)
    if shutil.which("gio") and shutil.which("update-mime-database") and shutil.which("update-desktop-database"):
        typed_and_routed(dest)

    man = os.path.join(dest, "usr/share/man/man1/vornet.1")
    r = run(["man", "-E", "ascii", "-l", man], env=dict(os.environ, MANWIDTH="250", MAN_KEEP_FORMATTING="",
                                                         LC_ALL="C.UTF-8"))
    page = re.sub(r".\x08", "", r.stdout)
    check("man -l renders the page", r.returncode == 0 and "NAME" in page and "vornet - Video CD" in page,
          r.stderr)
    for option in help_options(program):
        check(f"the man page names {option}", re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", page)
              is not None)
    keys = page[page.index("KEYS"):page.index("MEDIA KEYS")] if "MEDIA KEYS" in page else ""
    for key in readme_keys():
        check(f"the man page's keys hold '{key}'", re.search(r"^\s+" + re.escape(key) + r"\s*$", keys, re.M) is not None)
    for word in ["quillon.ini", "system.ini", "hinttext.txt", "TAVEN32.DRV", "VORNET_WINDIR", "VORNET_TRACE",
                 "EXIT STATUS"]:
        check(f"the man page names {word}", word in page)

    for n in (16, 22, 24, 32, 48, 64, 128, 256):
        with open(os.path.join(dest, f"usr/share/icons/hicolor/{n}x{n}/apps/vornet.png"), "rb") as f:
            head = f.read(33)
        w, h, depth, colour = struct.unpack(">IIBB", head[16:26])
        check(f"icon {n}x{n} is an RGBA PNG of that size",
              head[:8] == b"\x89PNG\r\n\x1a\n" and (w, h, depth, colour) == (n, n, 8, 6))

    completion = os.path.join(dest, "usr/share/bash-completion/completions/vornet")
    r = run(["bash", "-n", completion])
    check("the completion is valid bash", r.returncode == 0, r.stderr)
    words = open(completion).read().split("compgen -W '", 1)[-1].split("'", 1)[0].split()
    for option in help_options(program):
        check(f"the completion offers {option}", option in words, str(words))


def play():
    if not os.environ.get("DISPLAY"):
        print("no X display: skipped")
        raise SystemExit(77)
    fixtures = os.environ["VORNET_FIXTURES"]
    dest = install("play")
    program = os.path.join(dest, "usr/bin/vornet")
    data_dir = os.path.join(dest, "usr/share/vornet")
    # Started from an empty folder far from the program, as a desktop starts it.
    elsewhere = tempfile.mkdtemp(prefix="vornet-elsewhere-")

    def windows_and_screenshot():
        """Both windows carry the program's icon; the panel and the menu make the screenshot the
        metainfo names (build/data/screenshots/)."""
        if not shutil.which("xdotool") or not shutil.which("xprop") or not shutil.which("import"):
            print("no xdotool, xprop or import: the windows' icon and the screenshot are not checked")
            return
        time.sleep(1.0)  # the menu picture is up
        ids = {}
        for name in ("VCD Vornet", "Video CD Vornet"):
            out = run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"]).stdout.split()
            ids[name] = out[-1] if out else None
            icon = run(["xprop", "-id", ids[name], "-notype", "32c", "_NET_WM_ICON"]).stdout if out else ""
            check(f"the window {name} carries the 64 x 64 icon", icon.startswith("_NET_WM_ICON = 64, 64, "), icon[:80])
        if not all(ids.values()):
            return
        shots = os.path.join(build, "data", "screenshots")
        os.makedirs(shots, exist_ok=True)
        parts = []
        for name, wid in ids.items():
            part = os.path.join(work, f"{len(parts)}.png")
            run(["import", "-window", wid, part])
            parts.append(part)
        out = os.path.join(shots, "panel-and-menu.png")
        run(["convert", "-background", "#202020", parts[1], "-size", "1x16", "xc:#202020", parts[0],
             "-gravity", "center", "-append", out])
        with open(out, "rb") as f:
            head = f.read(24)
        width = struct.unpack(">I", head[16:20])[0] if head[:8] == b"\x89PNG\r\n\x1a\n" else 0
        check("the screenshot of the panel and the menu is made", width >= 442, out)

    def session(args, expect, what, while_running=None):
        windir = tempfile.mkdtemp(prefix="vornet-installed-")
        trace = os.path.join(windir, "trace.txt")
        env = dict(os.environ, VORNET_WINDIR=windir, VORNET_TRACE=trace,
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        p = subprocess.Popen([program, *args], cwd=elsewhere, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 30
        text = ""
        while time.time() < deadline and p.poll() is None:
            text = open(trace).read() if os.path.exists(trace) else ""
            if all(e in text for e in expect):
                break
            time.sleep(0.1)
        alive = p.poll() is None
        if alive and while_running:
            while_running()
        if alive:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        check(f"{what}: the program ran", alive, p.stderr.read() if not alive else "")
        check(f"{what}: the driver files are found in the data directory",
              f"[MCI]DUZIRadade={data_dir}\\TAVEN32.DRV\n" in text, text[:400])
        check(f"{what}: no driver error", "No Driver found" not in text)
        for e in expect:
            check(f"{what}: trace holds {e.strip()!r}", e in text, text[-600:])

    # --pbc-map finds its layout module in the installed library folder.
    svg = os.path.join(elsewhere, "demo-map.svg")
    r = run([program, "--pbc-map", os.path.join(fixtures, "demo.cue"), svg], cwd=elsewhere)
    check("the installed program draws the map of a disc", r.returncode == 0 and os.path.isfile(svg)
          and "<svg" in open(svg).read(), r.stderr)

    session([os.path.join(fixtures, "mpeg1_sine.mpg")], ["open DUZIRadade alias mcidrv <--- This Driver OK!\n",
                                                         "MCI> play mcidrv notify\n"], "a file")
    session([os.path.join(fixtures, "demo.cue")], ["--------AccessPSD\n", "MCI> load mcidrv D:\\SEGMENT\\ITEM0001.DAT \n",
                                                   "MCI> play mcidrv notify \n"], "a disc image with menus",
            windows_and_screenshot)


def deb():
    need("cpack", "dpkg-deb", "dpkg-shlibdeps", "fakeroot")
    out = os.path.join(work, "deb")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    r = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check("cpack -G DEB makes one .deb", r.returncode == 0 and len(debs) == 1, r.stdout[-2000:] + r.stderr[-2000:])
    if not debs:
        return
    package = os.path.join(out, debs[0])
    listing = run(["dpkg-deb", "-c", package]).stdout
    names = {line.split()[-1].lstrip(".") for line in listing.splitlines() if line.strip()}
    for f in EXPECTED_FILES:
        check(f"the .deb holds /{f}", "/" + f in names)
    fields = {k: run(["dpkg-deb", "-f", package, k]).stdout.strip() for k in ("Package", "Version", "Depends")}
    check("package vornet, version from the build", (fields["Package"], fields["Version"]) == ("vornet", version),
          str(fields))
    depends = fields["Depends"]
    check("the dependencies are computed from the program's libraries",
          all(lib in depends for lib in ("libsdl2", "libcdio", "libavcodec", "libc6", "fonts-dejavu-core")), depends)


{"tree": tree, "play": play, "deb": deb}[mode]()
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
