#!/usr/bin/env bash
# The oligo search of both strands (oligo_search_bench: PCR primers, the tool's default
# sub-searches) beside primer3_core designing 5 primer pairs with its default settings, on the
# 154,478-letter chloroplast genome, in the same run; then the search with false priming in
# the template switched on. Prints CPU times and their ratios.
#
# usage: bench/oligo_search_vs_primer3.sh [path/to/oligo_search_bench]
# Needs Debian's primer3 (apt-get install primer3) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/oligo_search_bench}
template=bench/data/NC_000932.fa
command -v primer3_core >/dev/null || { echo "primer3_core not found: apt-get install primer3" >&2; exit 1; }
[ -x "$bench" ] || { echo "$bench not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo "SEQUENCE_ID=NC_000932"
  printf 'SEQUENCE_TEMPLATE='
  grep -v '^>' "$template" | tr -d '\n\r'
  echo
  echo "PRIMER_NUM_RETURN=5"
  echo "="
} >"$work/primer3.in"

# primer3_core: CPU seconds (user + system) of the best of three runs.
TIMEFORMAT='%U %S'
best=
for _ in 1 2 3; do
  { time primer3_core <"$work/primer3.in" >"$work/primer3.out"; } 2>"$work/time"
  t=$(awk '{ print $1 + $2 }' "$work/time")
  if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
pairs=$(sed -n 's/^PRIMER_PAIR_NUM_RETURNED=//p' "$work/primer3.out")

"$bench" --benchmark_filter='BM_OligoSearch(_FalsePriming)?/1$' --benchmark_out="$work/bench.json" \
  --benchmark_out_format=json >/dev/null 2>"$work/bench.err" || { cat "$work/bench.err" >&2; exit 1; }

python3 - "$work/bench.json" "$best" "$pairs" <<'EOF'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
primer3 = float(sys.argv[2]) * 1000
def ms(b):  # CPU time per search of both strands, in ms
    return b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[b["time_unit"]]
plain = runs["BM_OligoSearch/1"]
fp = runs["BM_OligoSearch_FalsePriming/1"]
print("template: NC_000932, %d letters" % plain["letters"])
print("tavrel oligo search, both strands, default sub-searches: %8.0f ms CPU (%d candidates, %d oligos kept)"
      % (ms(plain), plain["candidates"], plain["kept"]))
print("primer3_core, default settings, %s pairs returned:        %8.0f ms CPU (best of 3 runs)" % (sys.argv[3], primer3))
print("ratio tavrel / primer3_core: %.2f" % (ms(plain) / primer3))
print("tavrel with false priming in the template:              %8.0f ms CPU, %.2f x the search without it"
      % (ms(fp), ms(fp) / ms(plain)))
EOF
