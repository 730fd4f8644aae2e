#!/usr/bin/env bash
# Sets up, builds and runs every test: the GoogleTest suites, the Java suites (JUnit under
# -Xcheck:jni) and the tool's end-to-end checks; then the GoogleTest suites again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON \
  -DTAVREL_BUILD_JAVA_TESTS=OFF -DTAVREL_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs" --target tavrel_tests tavrel
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^java_'
echo "all tests passed"
