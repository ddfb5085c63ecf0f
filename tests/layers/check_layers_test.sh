#!/usr/bin/env bash
# Usage: check_layers_test.sh <source root> <cmake> <low-layer test program>...
set -uo pipefail
root=$1 cmake=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/kvn-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect <name> <wanted exit code> <text the output must hold, or ""> <command...>
expect() {
    local name=$1 code=$2 text=$3; shift 3
    local out rc
    out=$("$@" 2>&1); rc=$?
    if [[ $rc -ne $code ]]; then
        fail "$name: exit code $rc, expected $code"; echo "$out"
    elif [[ -n $text ]] && ! grep -qF -- "$text" <<<"$out"; then
        fail "$name: output lacks '$text'"; echo "$out"
    fi
}

# -- the include check ------------------------------------------------------
expect "the tree" 0 "" "$root/scripts/check-layers" "$root"

# A copy of what the check reads: the list and the three trees.
tree=$work/tree
mkdir -p "$tree"
cp "$root/CMakeLists.txt" "$tree/"
cp -r "$root/src" "$root/tests" "$root/bench" "$tree/"
expect "the copy" 0 "" "$root/scripts/check-layers" "$tree"

# The copy with lines added to one file, after the last plant is taken back.
cp -r "$tree" "$work/planted"
planted=
plant() { # plant <file> <line>...
    if [[ -n $planted ]]; then
        if [[ -f $tree/$planted ]]; then cp "$tree/$planted" "$work/planted/$planted"; else rm "$work/planted/$planted"; fi
    fi
    planted=$1; shift
    mkdir -p "$(dirname "$work/planted/$planted")"
    printf '%s\n' "$@" >> "$work/planted/$planted"
}
lines() { wc -l < "$tree/$1" | tr -d ' '; }

n=$(( $(lines src/core/logger.cpp) + 1 ))
plant src/core/logger.cpp '#include "events/eventdispatcher.h"'
expect "an upward include in src" 1 "src/core/logger.cpp:$n: layer core includes \"events/eventdispatcher.h\" of the higher layer events" \
    "$root/scripts/check-layers" "$work/planted"

n=$(( $(lines src/lua/luavaluecasts.h) + 1 ))
plant src/lua/luavaluecasts.h '  #  include "luaapi/luakzmlcasts.h"'
expect "an indented upward include in a header" 1 "src/lua/luavaluecasts.h:$n: layer lua includes \"luaapi/luakzmlcasts.h\" of the higher layer luaapi" \
    "$root/scripts/check-layers" "$work/planted"

n=$(( $(lines tests/core/clock_test.cpp) + 1 ))
plant tests/core/clock_test.cpp '#include "lua/luatest.h"'
expect "an upward include in a test" 1 "tests/core/clock_test.cpp:$n: layer core includes \"lua/luatest.h\" of the higher layer lua" \
    "$root/scripts/check-layers" "$work/planted"

plant bench/stdext/text_readers_bench.cpp '#include "core/logger.h"'
expect "an upward include in a benchmark" 1 "layer stdext includes \"core/logger.h\" of the higher layer core" \
    "$root/scripts/check-layers" "$work/planted"

# Same layer, lower layers and the shared test helpers pass; src has no helpers.
plant tests/core/clock_test.cpp '#include "common/tempdir.h"' '#include "stdext/string.h"'
expect "a test helper and a lower layer in a test" 0 "" "$root/scripts/check-layers" "$work/planted"
plant src/core/logger.cpp '#include "stdext/string.h"' '#include "core/clock.h"'
expect "a lower and the own layer in src" 0 "" "$root/scripts/check-layers" "$work/planted"
plant src/core/logger.cpp '#include "common/tempdir.h"'
expect "a test helper in src" 1 "includes \"common/tempdir.h\", which is of no layer" "$root/scripts/check-layers" "$work/planted"

# The game's layers: the map sits below the game, which changes it.
n=$(( $(lines src/world/map.h) + 2 ))
plant src/world/map.h '#pragma once' '#include "game/game.h"'
expect "a world include of the game" 1 "src/world/map.h:$n: layer world includes \"game/game.h\" of the higher layer game" \
    "$root/scripts/check-layers" "$work/planted"
plant src/game/game.h '#include "world/map.h"'
expect "the game including the world" 0 "" "$root/scripts/check-layers" "$work/planted"

# Folders that include each other are named as a cycle, besides the line.
plant src/core/logger.h '#include "events/eventdispatcher.h"'
expect "a cycle of folders" 1 "src: the folders include each other: core -> events -> core" \
    "$root/scripts/check-layers" "$work/planted"

plant src/unlisted/unlisted.h '#pragma once'
expect "a folder out of the list" 1 "src/unlisted: the folder is not a layer of KVN_SUBSYSTEMS" "$root/scripts/check-layers" "$work/planted"

# -- DEPS entries at configure time -----------------------------------------
# A project of three layers that uses the build's own helpers.
configure() { # configure <name> <CMake lines of the layer "mid">
    local dir=$work/cmake-$1
    mkdir -p "$dir/src/low" "$dir/src/mid" "$dir/src/high"
    for layer in low mid high; do echo "int ${layer}() { return 0; }" > "$dir/src/$layer/$layer.cpp"; done
    cat > "$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
find_package(fmt CONFIG REQUIRED)
include($root/cmake/KvnTargets.cmake)
set(KVN_SUBSYSTEMS low mid high)
add_subdirectory(src/low)
add_subdirectory(src/mid)
add_subdirectory(src/high)
CMAKE
    echo 'kvn_library(low)' > "$dir/src/low/CMakeLists.txt"
    echo "$2" > "$dir/src/mid/CMakeLists.txt"
    echo 'kvn_library(high DEPS kvn_mid kvn_low)' > "$dir/src/high/CMakeLists.txt"
    "$cmake" -S "$dir" -B "$dir/build" -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
}
expect "DEPS below" 0 "" configure below 'kvn_library(mid DEPS kvn_low)'
expect "an upward DEPS entry" 1 "kvn_library mid (layer mid) may not use kvn_high (layer high)" \
    configure upward 'kvn_library(mid DEPS kvn_low kvn_high)'
expect "a DEPS entry of the own layer" 1 "kvn_library mid (layer mid) may not use kvn_mid (layer mid)" \
    configure self 'kvn_library(mid DEPS kvn_mid)'

# -- the lowest layers link nothing of the layers above ---------------------
for program in "$@"; do
    libraries=$(ldd "$program" 2>&1) || fail "ldd $program: $libraries"
    if grep -qE 'libluajit|libX11|libGL|libGLX|libGLEW|libphysfs' <<<"$libraries"; then
        fail "$(basename "$program") links a library of a higher layer:"
        grep -E 'libluajit|libX11|libGL|libGLX|libGLEW|libphysfs' <<<"$libraries"
    fi
done

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "layer checks passed"
