#!/usr/bin/env bash
# Builds the tool's fuzz target (tests/fuzz/cli_fuzz.cpp: sequence, list, protein, enzyme,
# pattern and settings files, options and conditions, regions, sites and patterns) with
# clang's libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer and the standard library's
# checks, and runs it for the given number of seconds (default 300). Needs clang (Debian's
# clang-14 and libclang-rt-14-dev) and zlib1g-dev. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build-fuzz
mkdir -p "$out/corpus-cli"
source scripts/fuzz_common.sh
clang++ "${fuzz_flags[@]}" -I. tests/fuzz/cli_fuzz.cpp cli/common.cpp cli/input.cpp cli/restriction_cli.cpp \
  cli/search_cli.cpp "${fuzz_sources[@]}" -lz -o "$out/cli_fuzz"
# Further arguments go to libFuzzer (e.g. -fork=4 for four processes).
"$out/cli_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=5 -rss_limit_mb=4096 \
  -artifact_prefix="$out/" "${@:2}" "$out/corpus-cli"
