#!/usr/bin/env bash
# Cross-builds the Windows JNI libraries with mingw-w64 and checks them against the Linux one:
#
#   TavrelLibrary.dll   (32-bit x86, build-win32/)
#   TavrelLibrary64.dll (64-bit x86, build-win64/)
#
# Fails when
#   - a Java_ native exported by the Linux library is missing from either DLL's export table
#     under its plain name (the JVM looks natives up by that name; on 32-bit Windows the
#     linker would otherwise export __stdcall functions as Name@N),
#   - a Java_ function of the 32-bit build was not compiled as __stdcall (the JVM calls
#     natives with that convention there; a mismatch corrupts the stack),
#   - either DLL imports a DLL outside the allow-list of Windows system DLLs below (a
#     mingw runtime DLL such as libstdc++-6.dll or libwinpthread-1.dll would not be on the
#     user's machine),
#   - either DLL is not a PE file for its architecture.
#
# Environment: TAVREL_LINUX_BUILD (default build) is the Linux build directory whose
# libTavrelLibrary64.so is the reference; it is configured (JNI library only) when it does
# not exist yet, and its library target is brought up to date. TAVREL_JOBS (default 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${TAVREL_JOBS:-2}
linux_build=${TAVREL_LINUX_BUILD:-build}

# Windows system DLLs a DLL of ours may import (lower case; shell patterns).
allowed_imports=(kernel32.dll msvcrt.dll ucrtbase.dll 'api-ms-win-*.dll' user32.dll
                 shell32.dll advapi32.dll)

fail=0
problem() { echo "check-windows-dlls: FAIL: $*" >&2; fail=1; }

# ---- reference: the Linux library's natives --------------------------------------------
if [[ ! -f $linux_build/CMakeCache.txt ]]; then
  cmake -S . -B "$linux_build" -DTAVREL_BUILD_TESTS=OFF -DTAVREL_BUILD_BENCH=OFF \
        -DTAVREL_BUILD_CLI=OFF -DTAVREL_WERROR=ON >/dev/null
fi
cmake --build "$linux_build" -j"$jobs" --target tavrel_jni >/dev/null
linux_name=$(sed -n 's/^TAVREL_LIBRARY_NAME:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
linux_lib=$linux_build/lib${linux_name:-TavrelLibrary64}.so
[[ -f $linux_lib ]] || { echo "check-windows-dlls: $linux_lib was not built" >&2; exit 1; }
natives=$(nm -D --defined-only "$linux_lib" | awk '$3 ~ /^Java_/ {print $3}' | sort -u)
[[ -n $natives ]] || { echo "check-windows-dlls: $linux_lib exports no Java_ native" >&2; exit 1; }
echo "check-windows-dlls: $(wc -l <<<"$natives") natives exported by $linux_lib"

# ---- cross builds ----------------------------------------------------------------------
# build-win64 keeps the GoogleTest suites configured (tools/windows-tests.sh builds and runs
# them in the same tree); only the DLL is built here. Warnings are errors in these builds, as
# in every CI build; a tree configured without that gets it turned on.
win64_tests=OFF
[[ -d ${TAVREL_GTEST_SOURCE_DIR:-/usr/src/googletest} ]] && win64_tests=ON
configure() {  # dir toolchain tests
  if [[ ! -f $1/CMakeCache.txt ]]; then
    cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" -DTAVREL_BUILD_TESTS="$3" \
          -DTAVREL_WERROR=ON \
          ${TAVREL_GTEST_SOURCE_DIR:+-DTAVREL_GTEST_SOURCE_DIR=$TAVREL_GTEST_SOURCE_DIR} >/dev/null
  elif ! grep -q '^TAVREL_WERROR:BOOL=ON' "$1/CMakeCache.txt"; then
    cmake "$1" -DTAVREL_WERROR=ON >/dev/null
  fi
}
configure build-win32 toolchain-mingw32.cmake OFF
configure build-win64 toolchain-mingw64.cmake "$win64_tests"
for dir in build-win32 build-win64; do
  start=$SECONDS
  cmake --build "$dir" -j"$jobs" --target tavrel_jni >/dev/null
  echo "check-windows-dlls: $dir built in $((SECONDS - start)) s"
done

# ---- checks ----------------------------------------------------------------------------
check_dll() {  # dll triplet expected-format
  local dll=$1 triplet=$2 format=$3
  [[ -f $dll ]] || { problem "$dll was not built"; return; }
  local dump
  dump=$("$triplet-objdump" -p "$dll")

  grep -q "file format $format" <<<"$dump" || problem "$dll is not $format"

  # Export names: the lines of the "[Ordinal/Name Pointer] Table" section.
  local exports
  exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
                 on && NF == 0 {on = 0}
                 on {print $NF}' <<<"$dump" | sort -u)
  local missing
  missing=$(comm -23 <(echo "$natives") <(echo "$exports"))
  if [[ -n $missing ]]; then
    problem "$dll lacks $(wc -l <<<"$missing") native(s) under their plain names:"
    sed 's/^/    /' <<<"$missing" >&2
  fi
  local decorated
  decorated=$(grep '@' <<<"$exports" || true)
  [[ -z $decorated ]] || { problem "$dll exports decorated names:"; sed 's/^/    /' <<<"$decorated" >&2; }

  local imports bad=
  imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
  for imp in $imports; do
    local ok=0
    for pattern in "${allowed_imports[@]}"; do
      # shellcheck disable=SC2053  # the pattern is meant to glob
      [[ $imp == $pattern ]] && { ok=1; break; }
    done
    ((ok)) || bad+=" $imp"
  done
  [[ -z $bad ]] || problem "$dll imports non-system DLL(s):$bad"

  echo "check-windows-dlls: $dll: $(comm -12 <(echo "$natives") <(echo "$exports") | wc -l) natives exported," \
       "imports: $(echo $imports)"
}
check_dll build-win32/TavrelLibrary.dll i686-w64-mingw32 pei-i386
check_dll build-win64/TavrelLibrary64.dll x86_64-w64-mingw32 pei-x86-64

# __stdcall on 32-bit: the compiler decorates such functions as _Name@N; the DLL's own symbol
# table (the check's build is not stripped) still carries those names.
symbols=$(i686-w64-mingw32-nm --defined-only build-win32/TavrelLibrary.dll 2>/dev/null |
          awk '$2 == "T" && $3 ~ /^_Java_/ {print substr($3, 2)}' | sort -u || true)
if [[ -z $symbols ]]; then
  problem "build-win32/TavrelLibrary.dll has no symbol table to check the calling convention"
else
  not_stdcall=$(grep -v '@[0-9][0-9]*$' <<<"$symbols" || true)
  [[ -z $not_stdcall ]] || { problem "32-bit natives not compiled as __stdcall (JNICALL missing?):"
                             sed 's/^/    /' <<<"$not_stdcall" >&2; }
fi

# SSE arithmetic on 32-bit: the build adds -msse2 -mfpmath=sse so that float and double
# results are rounded as in the 64-bit builds. The 32-bit calling convention still returns
# floating-point values on the x87 stack (fld/fstp moves, which do not round a value of the
# same type), but x87 arithmetic in our own functions (namespace tavrel, the natives) means
# those flags were lost or long double crept in.
x87=$(i686-w64-mingw32-objdump -d --no-show-raw-insn build-win32/TavrelLibrary.dll |
      awk '/^[0-9a-f]+ <.*>:$/ {fn = $2; ours = (fn ~ /^<(__ZN6tavrel|_Java_)/); next}
           ours && $2 ~ /^f(i?(add|sub|subr|mul|div|divr)p?[sl]?|sqrt|prem1?|scale|yl2x(p1)?|2xm1|sin|cos|sincos|ptan|patan|rndint)$/ {print fn, $2}' |
      sort | uniq -c)
[[ -z $x87 ]] || { problem "x87 arithmetic in 32-bit code (is -mfpmath=sse missing?):"; sed 's/^/    /' <<<"$x87" >&2; }

if ((fail)); then
  echo "check-windows-dlls: FAILED" >&2
  exit 1
fi
echo "check-windows-dlls: OK"
