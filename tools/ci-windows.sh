#!/usr/bin/env bash
# CI stanza for the Windows deliverables: installs the mingw-w64 cross compilers, Wine and
# the GoogleTest sources when they are missing, then
#   1. tools/check-windows-dlls.sh: builds TavrelLibrary.dll and TavrelLibrary64.dll and
#      checks their exports, imports, calling convention and floating-point code;
#   2. tools/windows-tests.sh: runs the GoogleTest suites and a load test of the 64-bit DLL
#      under Wine.
# Run from anywhere after the Linux build (its build/libTavrelLibrary64.so is the reference
# list of natives; it is built if missing).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
          binutils-mingw-w64-x86-64 wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  start=$SECONDS
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "ci-windows: installed ${missing[*]} in $((SECONDS - start)) s"
fi

start=$SECONDS
tools/check-windows-dlls.sh
echo "ci-windows: DLL check took $((SECONDS - start)) s"
start=$SECONDS
tools/windows-tests.sh
echo "ci-windows: Windows tests took $((SECONDS - start)) s"
