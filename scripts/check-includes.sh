#!/usr/bin/env bash
# Fails when an #include "..." of a tracked source crosses the rule of direction.
# The table below is the one in docs/ARCHITECTURE.md ("Rule of direction, checked"); the check
# also fails when the two differ, so neither is changed alone.
#   scripts/check-includes.sh           check the tree
#   scripts/check-includes.sh --table   print the table as it belongs in the architecture notes
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - "$@" <<'PY'
import itertools, os, re, subprocess, sys

APP_SIDE = "shell match games tambola rallyon scenes sim frontend apps"
GAMES = "games tambola rallyon"
TEST_CODE = "tests bench"
NOT_FOR_A_GAME = f"relay services {GAMES} scenes sim frontend apps {TEST_CODE}"

# Files in a folder (first column) include nothing from the folders of the second column,
# except the folders of the third. A path names a folder and everything below it; `*` is any
# one folder, and in the right-hand columns it stands for the file's own folder at that place.
RULES = [
    ("engine", f"relay services {APP_SIDE} {TEST_CODE}", ""),
    ("engine/core", "engine", "engine/core"),
    ("engine/text", "engine", "engine/text"),
    ("relay", f"services {APP_SIDE} {TEST_CODE}", ""),
    ("relay/protocol", "engine", ""),
    ("relay/client", "engine", ""),
    ("services", f"{APP_SIDE} {TEST_CODE}", ""),
    ("shell", f"match {GAMES} scenes sim frontend apps {TEST_CODE}", ""),
    ("match", f"{GAMES} scenes sim frontend apps {TEST_CODE}", ""),
    ("games/*", NOT_FOR_A_GAME, "games/*"),
    ("tambola", NOT_FOR_A_GAME, "tambola"),
    ("rallyon", NOT_FOR_A_GAME, "rallyon"),
    ("rallyon/shell", "rallyon", "rallyon/shell"),
    ("rallyon/frame", "rallyon", "rallyon/frame rallyon/shell"),
    ("rallyon/*", "rallyon", "rallyon/* rallyon/frame rallyon/shell"),
    ("scenes", f"sim frontend apps {TEST_CODE}", ""),
    ("sim", f"frontend apps {TEST_CODE}", ""),
    ("sim/runner", f"{GAMES} scenes sim", "sim/runner scenes/launch scenes/menus"),
    ("sim/*", "sim", "sim/* sim/runner sim/batting"),
    ("frontend", f"relay services match {GAMES} scenes sim apps {TEST_CODE}", ""),
    ("bench", "tests", "tests/support"),
]

# Crossings that were there before this check, each with its reason; the entry goes when the
# crossing is mended. Any crossing not listed fails.
KNOWN = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def matches(pattern, path):
    """The file's folder segments bound to the pattern's `*`s, or None."""
    want, have = pattern.split("/"), path.split("/")
    if len(have) <= len(want):  # the last segment of a path is its file name
        return None
    if any(w not in ("*", h) for w, h in zip(want, have)):
        return None
    return [h for w, h in zip(want, have) if w == "*"]


def bind(pattern, stars):
    parts, given = pattern.split("/"), iter(stars)
    return "/".join(next(given, "*") if p == "*" else p for p in parts)


def inside(folder, path):
    return path.startswith(folder + "/")


def broken_rule(source, target):
    """The first rule the include crosses, or None."""
    for files_in, forbidden, allowed in RULES:
        stars = matches(files_in, source)
        if stars is None:
            continue
        if any(inside(f, target) for f in forbidden.split()) and not any(
            inside(bind(a, stars), target) for a in allowed.split()
        ):
            return files_in
    return None


def resolve(source, name):
    """The tracked path an include names: beside the file first, then from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    return beside if os.path.exists(beside) else os.path.normpath(name)


def crossings(files):
    for source in files:
        with open(source, errors="replace") as text:
            for number, line in enumerate(text, 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                target = resolve(source, found.group(1))
                rule = broken_rule(source, target)
                if rule:
                    yield source, number, target, rule


def folders(names):
    return ", ".join(f"`{n}/`" for n in names.split()) or "-"


def table():
    rows = ["| files in | include nothing from | except |", "|---|---|---|"]
    rows += [f"| `{f}/` | {folders(n)} | {folders(a)} |" for f, n, a in RULES]
    return "\n".join(rows)


def documented_table():
    with open("docs/ARCHITECTURE.md") as notes:
        lines = notes.read().split("\n")
    header = table().split("\n")[0]
    start = lines.index(header) if header in lines else len(lines)
    return "\n".join(itertools.takewhile(lambda line: line.startswith("|"), lines[start:]))


def main():
    if sys.argv[1:] == ["--table"]:
        print(table())
        return 0
    failed = False
    if documented_table() != table():
        print("docs/ARCHITECTURE.md: the rule of direction's table differs from "
              "scripts/check-includes.sh; `scripts/check-includes.sh --table` prints the script's")
        failed = True
    files = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h"], text=True).split()
    seen = set()
    for source, number, target, rule in crossings(files):
        seen.add((source, target))
        if (source, target) not in KNOWN:
            print(f"{source}:{number}: includes {target}, which files in {rule}/ must not")
            failed = True
    for source, target in sorted(KNOWN - seen):
        print(f"{source}: no longer includes {target}: remove it from the known crossings")
        failed = True
    return 1 if failed else 0


sys.exit(main())
PY
