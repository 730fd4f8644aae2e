#!/usr/bin/env bash
# Builds the core fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for the given number of seconds (default 300).
# Needs clang (Debian's clang-14 and libclang-rt-14-dev). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build-fuzz
mkdir -p "$out/corpus"
shopt -s nullglob
sources=(src/util/*.cpp src/chem/*.cpp src/graphs/*.cpp src/priming/*.cpp src/search/*.cpp src/pairs/*.cpp
  src/template/*.cpp)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/core_fuzz.cpp "${sources[@]}" -o "$out/core_fuzz"
"$out/core_fuzz" -max_total_time="$seconds" -max_len=256 -timeout=15 -rss_limit_mb=4096 "$out/corpus"
