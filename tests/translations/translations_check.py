"""The translations.

  translations_check.py PROGRAM SOURCE_DIR BUILD_DIR WORK_DIR

- The program's command line under German (LANGUAGE=de): an unknown option and a broken cue
  sheet are reported in German, values in place; without a language the same words are English.
- The catalogue is complete: xgettext reads the sources' texts afresh, and msgcmp finds every one
  of them translated (neither missing nor fuzzy) in every po/LANG.po; msgfmt --check accepts each
  translation, and every translation keeps its message's {} and %s places.
- The desktop entry and the metainfo carry the translations (msgfmt --desktop / --xml).
"""
import os
import re
import shutil
import subprocess
import sys

program, source, build, work = sys.argv[1:5]
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail and not ok else ""))
    if not ok:
        failures.append(what)


for tool in ("xgettext", "msgcmp", "msgfmt"):
    if not shutil.which(tool):
        print(f"{tool} missing: skipped (scripts/install-deps.sh installs gettext)")
        sys.exit(77)

os.makedirs(work, exist_ok=True)
languages = [l.strip() for l in open(os.path.join(source, "po", "LINGUAS")) if l.strip() and l[0] != "#"]


def vornet(args, language):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env["LC_ALL"] = "C.UTF-8"  # present on every Debian machine; LANGUAGE picks the catalogue
    if language:
        env["LANGUAGE"] = language
    return subprocess.run([program, *args], capture_output=True, text=True, env=env)


# --- the command line, in German and in English --------------------------------------------------
bad_cue = os.path.join(work, "broken.cue")
with open(bad_cue, "w") as f:
    f.write('TRACK 01 MODE2/2352\nFILE "broken.bin" BINARY\n')
CASES = [
    # (what, arguments, exit code, the line in German, the line in English)
    ("an unknown option", ["--bogus"], 2,
     "vornet: unbekannte Option --bogus (siehe vornet --help)",
     "vornet: unknown option --bogus (see vornet --help)"),
    ("an option without its value", ["--cd"], 2,
     "vornet: Option --cd braucht eine Quelle (ein Disc-Abbild oder ein Gerät) (siehe vornet --help)",
     "vornet: option --cd needs a source (a disc image or a device) (see vornet --help)"),
    ("a broken cue sheet", ["--disc-info", bad_cue], 1,
     f"vornet: {bad_cue}: fehlerhaftes Cue-Sheet: Zeile 1: TRACK vor FILE",
     f"vornet: {bad_cue}: bad cue sheet: line 1: TRACK before FILE"),
    ("a missing cue sheet", ["--disc-info", bad_cue + ".gone.cue"], 1,
     f"vornet: {bad_cue}.gone.cue: keine solche Datei und kein solches Gerät",
     f"vornet: {bad_cue}.gone.cue: no such file or device"),
]
for what, args, code, german, english in CASES:
    r = vornet(args, "de")
    check(f"{what}, in German", (r.returncode, r.stderr) == (code, german + "\n"), repr(r.stderr))
    r = vornet(args, "")
    check(f"{what}, in English without a language", (r.returncode, r.stderr) == (code, english + "\n"),
          repr(r.stderr))
r = vornet(["--help"], "de")
check("--help in German", r.returncode == 0 and r.stdout.startswith("Aufruf: vornet [OPTIONEN]"), r.stdout[:200])

# --- the catalogue against the sources -----------------------------------------------------------
fresh = os.path.join(work, "fresh.pot")
args = ["xgettext", "--from-code=UTF-8", "--keyword=_", "--keyword=N_", "-o", fresh]
r = subprocess.run(args + ["--language=C++", "--files-from=" + os.path.join(build, "po", "POTFILES")],
                   cwd=source, capture_output=True, text=True)
r2 = subprocess.run(args + ["--join-existing", "data/vornet.desktop.in", "data/vornet.metainfo.xml.in"],
                    cwd=source, capture_output=True, text=True)
check("xgettext reads the sources", r.returncode == 0 and r2.returncode == 0, r.stderr + r2.stderr)


def entries(po):
    """(msgid, msgstr, fuzzy) of every message of a .po file but its header."""
    out = []
    for block in open(po, encoding="utf-8").read().split("\n\n"):
        fields, key, fuzzy = {}, None, False
        for line in block.splitlines():
            if line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            m = re.match(r'^(msgid|msgstr) (".*")$', line)
            if m:
                key = m.group(1)
                fields[key] = ""
                line = m.group(2)
            if key and line.startswith('"'):
                fields[key] += line[1:-1].encode("latin-1", "backslashreplace").decode("unicode_escape")
        if fields.get("msgid"):
            out.append((fields["msgid"], fields.get("msgstr", ""), fuzzy))
    return out


placeholder = re.compile(r"\{\}|%[sd]")
for lang in languages:
    po = os.path.join(source, "po", f"{lang}.po")
    r = subprocess.run(["msgcmp", po, fresh], capture_output=True, text=True)
    check(f"{lang}: every text of the sources is translated (msgcmp)", r.returncode == 0,
          r.stderr[-1500:] + "\n  (cmake --build build --target vornet-update-po, then translate po/" + lang + ".po)")
    r = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, po], capture_output=True, text=True)
    check(f"{lang}: msgfmt --check accepts the translation, nothing fuzzy or untranslated",
          r.returncode == 0 and re.fullmatch(r"\d+ translated messages\.\n", r.stderr) is not None, r.stderr)
    for msgid, msgstr, fuzzy in entries(po):
        if msgstr and placeholder.findall(msgid) != placeholder.findall(msgstr):
            check(f"{lang}: the translation of {msgid[:60]!r} keeps its places", False, msgstr)

# --- the desktop entry and the metainfo ----------------------------------------------------------
desktop = open(os.path.join(build, "data", "vornet.desktop"), encoding="utf-8").read()
metainfo = open(os.path.join(build, "data", "org.example.vornet.metainfo.xml"), encoding="utf-8").read()
for lang in languages:
    for key in ("Name", "GenericName", "Comment", "Keywords"):
        check(f"{lang}: the desktop entry has {key}[{lang}]", re.search(rf"^{key}\[{lang}\]=.+$", desktop, re.M)
              is not None)
    for element in ("name", "summary", "p", "caption"):
        check(f"{lang}: the metainfo has <{element} xml:lang=\"{lang}\">",
              f'<{element} xml:lang="{lang}">' in metainfo)
check("the German desktop entry reads Video-CD-Player", "GenericName[de]=Video-CD-Player\n" in desktop)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
