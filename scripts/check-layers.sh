#!/usr/bin/env bash
# The layering check: a file of a library target may include the headers of its own target and of
# the corvinel_* targets it links (directly or through others), nothing higher.
#   scripts/check-layers.sh [BUILD_DIR]   (default: build; any configured build will do)
# The truth comes from CMake: configuring writes BUILD_DIR/layers.txt with every library target,
# its folder, its sources and its link closure. A header belongs to the target that lists it, else
# to the target that lists the .cpp of the same name beside it, else to the target(s) of the
# deepest folder holding it. Tests, fuzz targets, benchmarks and programs are not checked: they may
# include anything below them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
layers=$build/layers.txt
[ -f "$layers" ] || { echo "check-layers: $layers is missing; configure $build first" >&2; exit 2; }

python3 - "$PWD" "$layers" <<'EOF'
import os, re, sys

root, layers = sys.argv[1], sys.argv[2]
targets = {}  # library name -> (folder, set of files, set of linked targets)
programs = set()  # the files of executables
for line in open(layers):
    parts = line.rstrip('\n').split('\t')
    if len(parts) != 5:
        continue
    kind, name, folder, sources, deps = parts
    files = set()
    for s in filter(None, sources.split(';')):
        path = os.path.normpath(s if os.path.isabs(s) else os.path.join(folder, s))
        if path.startswith(root + os.sep):
            files.add(os.path.relpath(path, root))
    rel = os.path.relpath(folder, root)
    if kind == 'program':
        programs |= files
    elif not rel.startswith('..'):
        targets[name] = (rel, files, set(filter(None, deps.split(';'))))

listed = {}  # file -> targets that list it
for name, (_, files, _) in targets.items():
    for f in files:
        listed.setdefault(f, set()).add(name)

def inside(path, folder):
    return folder == '.' or path.startswith(folder + '/')

def not_library_code(path, folder):
    # tests/ and fuzz/ below a target's folder hold programs, not the library.
    below = path[len(folder) + 1:] if folder != '.' else path
    return any(part in ('tests', 'fuzz') for part in below.split('/')[:-1])

def owners(path):
    """The targets a project file belongs to; empty when it belongs to no library."""
    if path in listed:
        return listed[path]
    if path in programs:
        return set()
    # Header-only test helpers in tests/ serve test programs, which may include anything.
    if path.startswith('tests/'):
        return set()
    stem, ext = os.path.splitext(path)
    if ext == '.h':
        for twin in (stem + '.cpp',):
            if twin in listed:
                return listed[twin]
    best, depth = set(), -1
    for name, (folder, _, _) in targets.items():
        if inside(path, folder) and not not_library_code(path, folder):
            d = 0 if folder == '.' else folder.count('/') + 1
            if d > depth:
                best, depth = {name}, d
            elif d == depth:
                best.add(name)
    return best

# Every tracked C++ file of a library target.
tracked = os.popen('git ls-files -- "*.h" "*.cpp"').read().split()
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
problems = []
for path in sorted(tracked):
    mine = owners(path)
    if not mine:
        continue
    allowed = set(mine)
    for t in mine:
        allowed |= targets[t][2]
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = include.match(line)
            if not m:
                continue
            name = m.group(1)
            candidates = [os.path.normpath(os.path.join(os.path.dirname(path), name)), os.path.normpath(name)]
            header = next((c for c in candidates if os.path.isfile(os.path.join(root, c))), None)
            if header is None or header == path:
                continue  # a generated or system header
            theirs = owners(header)
            if theirs & allowed:
                continue
            who = ' or '.join(sorted(mine))
            if theirs:
                problems.append(f'{path}:{number}: {path} includes {header}: {who} does not link '
                                f'{" or ".join(sorted(theirs))}')
            else:
                problems.append(f'{path}:{number}: {path} includes {header}, which belongs to no '
                                f'library target')
for p in problems:
    print(p)
if problems:
    print(f'check-layers: {len(problems)} includes reach above their target', file=sys.stderr)
    sys.exit(1)
print(f'check-layers: {len(targets)} library targets, no include reaches above its target')
EOF
