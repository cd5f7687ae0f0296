#!/usr/bin/env bash
# Lists the functions of the station's own sources (src/) that no run can reach: the station
# is built without optimisation and with every function in a section of its own, then linked
# from every object of its libraries with --gc-sections, so that the linker removes what
# nothing reaches from main(), a static initialiser or a table of virtual functions, and
# names each section it removes. Generated sources (moc, resources) are left out; so are
# inline and template functions, which are only emitted where something uses them.
#
#   scripts/unreached.sh          the functions dropped and not allowed, "file: function"
#   scripts/unreached.sh --all    the allowed ones too, marked "(allowed)"
#
# scripts/unreached-allow.txt names the functions that only tests call (test seams), one a
# line as printed here without its file, each with its reason after " # ".
# Exit status: 0 when nothing but allowed functions is dropped, 1 when something else is,
# 2 when the build fails. Not part of the test run: a tool for finding leftovers.
# UNREACHED_BUILD_DIR (default build-unreached), JOBS (build).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${UNREACHED_BUILD_DIR:-build-unreached}
ALLOW=$ROOT/scripts/unreached-allow.txt
show_all=0
case "${1:-}" in
  --all) show_all=1 ;;
  "") ;;
  *) echo "usage: scripts/unreached.sh [--all]" >&2; exit 2 ;;
esac

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A build type of its own, so the project's -O2 for Release is not added: with optimisation a
# function inlined into every caller, cloned or folded into another keeps an unreferenced
# copy that the linker drops although the run reaches it.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Unreached \
        "-DCMAKE_CXX_FLAGS=-O0 -DNDEBUG -ffunction-sections -fdata-sections" >/dev/null || exit 2
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target examstation >/dev/null || exit 2

# The program's own link, with every member of the station's libraries (an object nothing
# uses would otherwise stay out of the link unnamed) and the linker's collection of unused
# sections.
link=$(ninja -C "$BUILD_DIR" -t commands src/examstation | tail -n 1)
link=$(printf '%s' "$link" | sed -E \
  -e 's#(src/libes_[a-z_]+\.a)#-Wl,--whole-archive \1 -Wl,--no-whole-archive#g' \
  -e 's# -o src/examstation # -Wl,--gc-sections -Wl,--print-gc-sections -o src/examstation-unreached #')
(cd "$BUILD_DIR" && sh -c "$link") 2>"$BUILD_DIR/unreached-link.log" \
  || { cat "$BUILD_DIR/unreached-link.log" >&2; exit 2; }
rm -f "$BUILD_DIR/src/examstation-unreached"

python3 - "$BUILD_DIR" "$ALLOW" "$show_all" <<'EOF'
import os, re, subprocess, sys

build, allow_file, show_all = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
dirs = os.path.join(build, "src", "CMakeFiles")

def generated(rel):
    base = os.path.basename(rel)
    return "_autogen/" in rel or base.startswith(("moc_", "qrc_", "mocs_compilation"))

# Every object of the program: (library folder, member name) -> [object], with its source.
objects, source = {}, {}
for d in sorted(os.listdir(dirs)):
    if not d.endswith(".dir") or not (d.startswith("es_") or d == "examstation.dir"):
        continue
    top = os.path.join(dirs, d)
    for here, _, files in os.walk(top):
        for f in files:
            if not f.endswith(".o"):
                continue
            path = os.path.join(here, f)
            rel = os.path.relpath(path, top)
            objects.setdefault((d, f), []).append(path)
            source[path] = None if generated(rel) else os.path.join("src", rel[:-2])

# What each object defines, and as what (T/t: a function of that source; W: inline or template).
defined = {}
paths = sorted(p for p, s in source.items() if s)
for i in range(0, len(paths), 200):
    out = subprocess.run(["nm", "-A", "--defined-only"] + paths[i:i + 200],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = re.match(r"(.*\.o):\S*\s+(\S)\s+(\S+)$", line)
        if m:
            defined.setdefault(m.group(1), {})[m.group(3)] = m.group(2)

# The linker's words: GNU ld "removing unused section '.text.X' in file 'lib.a(m.o)'",
# lld "removing unused section lib.a(m.o):(.text.X)".
bfd = re.compile(r"removing unused section '([^']+)' in file '([^']+)'")
lld = re.compile(r"removing unused section (.+):\(([^)]+)\)")
dropped = []
with open(os.path.join(build, "unreached-link.log"), errors="replace") as log:
    for line in log:
        m = bfd.search(line)
        section, where = (m.group(1), m.group(2)) if m else (None, None)
        if not m:
            m = lld.search(line)
            if not m:
                continue
            section, where = m.group(2), m.group(1)
        if not section.startswith(".text."):
            continue
        symbol = re.sub(r"^\.text\.(unlikely\.|hot\.|startup\.|exit\.)?", "", section)
        m = re.match(r"(?:.*/)?lib(es_[a-z_]+)\.a\((.+)\)$", where)
        if m:
            key = (m.group(1) + ".dir", m.group(2))
        else:
            key = (os.path.basename(os.path.dirname(where)), os.path.basename(where))
        for path in objects.get(key, []):
            if source.get(path) and defined.get(path, {}).get(symbol) in ("T", "t"):
                dropped.append((source[path], symbol))
                break

names = subprocess.run(["c++filt"], input="\n".join(s for _, s in dropped),
                       capture_output=True, text=True, check=True).stdout.splitlines()
found = {}
for (src, _), name in zip(dropped, names):
    name = re.sub(r"^(non-virtual |virtual )?thunk to ", "", name)
    found[name] = src
# A lambda goes with the function it is written in. A destructor is left out: the deleting
# destructor of a class that nothing deletes through its own type is dropped although the
# class is used (its constructors are listed when the class is not). Functions with internal
# linkage that a system or Qt header defines in our objects are not ours.
for name in list(found):
    at = name.find("::{lambda(")
    if (at > 0 and name[:at] in found) or "::~" in name \
            or re.match(r"^(?:[\w:<>*& ]+ )?(?:std::|__|QtPrivate::)", name):
        del found[name]

allowed, problems = {}, []
if os.path.exists(allow_file):
    for n, line in enumerate(open(allow_file, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, sep, reason = line.partition(" # ")
        if not sep or not reason.strip():
            problems.append(f"{allow_file}:{n}: no reason given: {line}")
            continue
        allowed[name.strip()] = reason.strip()

listed = 0
for name, src in sorted(found.items(), key=lambda kv: (kv[1], kv[0])):
    if name in allowed:
        if show_all:
            print(f"{src}: {name} (allowed)")
        continue
    print(f"{src}: {name}")
    listed += 1
for name in sorted(set(allowed) - set(found)):
    print(f"note: allowed but no longer dropped (take it off the list): {name}", file=sys.stderr)
for p in problems:
    print(p, file=sys.stderr)
print(f"unreached: {listed} function(s) listed, {len(set(allowed) & set(found))} allowed test seam(s)",
      file=sys.stderr)
sys.exit(1 if listed or problems else 0)
EOF
