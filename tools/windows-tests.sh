#!/usr/bin/env bash
# Cross-builds the GoogleTest suites for 64-bit Windows (build-win64/, GoogleTest compiled
# from /usr/src/googletest) and runs them under Wine through ctest; then loads
# TavrelLibrary64.dll under Wine and resolves every exported native, which proves that the
# DLL's imports resolve and its initialisation runs.
#
# Needs the packages g++-mingw-w64-x86-64-posix, wine64 and googletest (tools/ci-windows.sh
# installs them). 32-bit Windows programs cannot be run here: that needs the i386 Wine and a
# kernel that runs 32-bit code. Environment: TAVREL_JOBS (default 2), WINEPREFIX (default
# build-win64/wineprefix, so ~/.wine is left alone).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${TAVREL_JOBS:-2}
build=build-win64

wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
[[ -x $wine ]] || { echo "windows-tests: wine64 not found (apt-get install wine64)" >&2; exit 1; }
wineserver=$(command -v wineserver || true)
[[ -n $wineserver ]] || wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX=${WINEPREFIX:-$root/$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
        -DTAVREL_BUILD_TESTS=ON -DTAVREL_WERROR=ON >/dev/null
fi
# The suites, with warnings as errors as in every CI build.
grep -q '^TAVREL_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt" &&
  grep -q '^TAVREL_WERROR:BOOL=ON' "$build/CMakeCache.txt" ||
  cmake "$build" -DTAVREL_BUILD_TESTS=ON -DTAVREL_WERROR=ON >/dev/null

start=$SECONDS
cmake --build "$build" -j"$jobs" --target tavrel_tests tavrel_jni >/dev/null
echo "windows-tests: built in $((SECONDS - start)) s"

# The first run creates the Wine prefix; it is timed separately.
start=$SECONDS
"$wine" cmd /c exit >/dev/null 2>&1 || true
echo "windows-tests: Wine prefix ready in $((SECONDS - start)) s"

status=0
start=$SECONDS
ctest --test-dir "$build" --output-on-failure || status=1
echo "windows-tests: GoogleTest suites under Wine took $((SECONDS - start)) s"
grep -h -E '^\[(==========|  PASSED  |  FAILED  )\] [0-9]+ tests?' \
  "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sed 's/^/windows-tests: /' || true

x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static \
  -o "$build/dll_probe.exe" tools/windows/dll_probe.cpp
x86_64-w64-mingw32-objdump -p "$build/TavrelLibrary64.dll" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}' \
  >"$build/exports.txt"
(cd "$build" && "$wine" dll_probe.exe TavrelLibrary64.dll <exports.txt) || status=1

"$wineserver" -w || true
exit $status
