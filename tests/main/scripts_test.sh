#!/usr/bin/env bash
# Usage: scripts_test.sh <source root> <build folder>
# What scripts/run builds and what scripts/setup asks on a start where
# nothing changed.
set -uo pipefail
root=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kvn-scripts.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# -- scripts/run builds the client's targets only ----------------------------
grep -qE '^"\$root/scripts/build" kvn-client$' "$root/scripts/run" || fail "scripts/run does not build kvn-client alone"
inputs=$(ninja -C "$build" -t inputs kvn-client) || fail "ninja knows no target kvn-client"
grep -q 'src/main/CMakeFiles/korvalin.dir/main.cpp.o' <<<"$inputs" || fail "kvn-client lacks the client"
grep -q 'tools/CMakeFiles/kvn-game-server.dir/gameserver.cpp.o' <<<"$inputs" || fail "kvn-client lacks the game server"
if grep -E '(^|/)(tests|bench)/' <<<"$inputs" | grep -v 'tests/common/' | grep -q .; then
    fail "kvn-client builds tests or benchmarks:"
    grep -E '(^|/)(tests|bench)/' <<<"$inputs" | head -5
fi

# -- scripts/setup asks the package database once while nothing changes ------
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$root/scripts/setup" "$root/scripts/packages.txt" "$work/tree/scripts/"
# Every package is there; each question is counted.
cat > "$work/bin/dpkg-query" <<SHIM
#!/usr/bin/env bash
echo asked >> "$work/questions"
printf 'install ok installed'
SHIM
chmod +x "$work/bin/dpkg-query"
questions() { [[ -f $work/questions ]] && wc -l < "$work/questions" | tr -d ' ' || echo 0; }
setup() { PATH="$work/bin:$PATH" "$work/tree/scripts/setup" || fail "setup failed"; }

setup
first=$(questions)
[[ $first -gt 0 ]] || fail "the first start asked nothing"
setup
[[ $(questions) -eq $first ]] || fail "a start with nothing changed asked again ($(questions) after $first)"
echo "extra-package-for-the-test" >> "$work/tree/scripts/packages.txt"
setup
[[ $(questions) -gt $first ]] || fail "a changed package list was not checked"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "script checks passed"
