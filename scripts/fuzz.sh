#!/usr/bin/env bash
# Builds the core fuzz target with clang's libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer and the standard library's checks, and runs it for the given
# number of seconds (default 300); further arguments are passed to libFuzzer.
# Needs clang (Debian's clang-14 and libclang-rt-14-dev). CI runs it for a minute
# (.ci/run.d/fuzz.sh); a clean run ends with "Done N runs" and no crash file.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build-fuzz
mkdir -p "$out/corpus"
source scripts/fuzz_common.sh
clang++ "${fuzz_flags[@]}" tests/fuzz/core_fuzz.cpp "${fuzz_sources[@]}" -o "$out/core_fuzz"
# Further arguments go to libFuzzer (e.g. -len_control=0 to try long inputs from the start).
"$out/core_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$out/" "${@:2}" "$out/corpus"
