#!/usr/bin/env bash
# A short fixed-time run of the core fuzz target (libFuzzer under AddressSanitizer,
# UndefinedBehaviorSanitizer and the standard library's checks, built by scripts/fuzz.sh),
# when clang's libFuzzer runtime is installed; otherwise says so and passes.
set -euo pipefail
cd "$(dirname "$0")/../.."
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/t.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer "$probe/t.cpp" -o "$probe/t" 2>/dev/null; then
  echo "fuzz: clang's libFuzzer is not installed; skipped"
  exit 0
fi
# A fixed seed: the same inputs on every run, so a finding is reproducible and CI is not flaky.
scripts/fuzz.sh "${TAVREL_FUZZ_SECONDS:-60}" -seed=1
