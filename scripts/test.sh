#!/usr/bin/env bash
# Sets up, builds and runs every test: the GoogleTest suites, the Java suites (JUnit under
# -Xcheck:jni) and the tool's end-to-end checks, in the default and the Release configuration;
# builds every target with clang; then runs the GoogleTest suites, and the Java suites that
# hand the natives hostile arguments, again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Every build here treats warnings as errors (TAVREL_WERROR),
# which a plain user build does not.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Release (-O3) is what users build; g++ warns about more at higher optimisation levels.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTAVREL_WERROR=ON
cmake --build build-release -j"$jobs"
ctest --test-dir build-release --output-on-failure -j"$jobs"

# clang's own warnings, over every target; building is the check. Its warnings come from the
# front end, so the unoptimised build sees them and builds fastest.
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DTAVREL_WERROR=ON
cmake --build build-clang -j"$jobs"

# The sanitizer tree also runs a few Java suites (those that hand the natives hostile
# arguments) on the sanitized library, with the sanitizer runtimes preloaded into the JVM.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON -DTAVREL_WERROR=ON \
  -DTAVREL_BUILD_BENCH=OFF -DTAVREL_BUILD_JAVA_TESTS=ON "-DTAVREL_JAVA_TEST_CLASSES=HostileInputTest;CalculatorTest;RestrictionTest;GraphTest"
cmake --build build-asan -j"$jobs" --target tavrel_tests tavrel tavrel_jni tavrel_jni_test_support java_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -E '^java_'
ctest --test-dir build-asan --output-on-failure -j"$jobs" -R '^java_'
echo "all tests passed"
