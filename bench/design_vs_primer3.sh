#!/usr/bin/env bash
# `tavrel design` beside primer3_core, each as a whole process, on the 9,609-letter plasmid
# (examples/NC_005816.fa) and the 154,478-letter chloroplast genome (bench/data/NC_000932.fa):
# primer pairs with products of 100 to 300 letters, the checks set as close as the two tools
# allow (Tm 57 to 63 C, 18 to 25 letters, GC clamp, 3'-end stability, hairpins, self-dimers,
# dimers between the primers, mononucleotide runs; 50 mM Na+, 1.5 mM Mg2+, 250 nM oligo),
# 10 results. Then the same with false priming against the template on our side and template
# mispriming on primer3's. Prints CPU seconds (user + system, the least of RUNS runs, default
# 5), the ratios and the growth exponents log(t_large / t_small) / log(154478 / 9609); then
# how many of our top 10 pairs of each template pass primer3's own checks
# (PRIMER_TASK=check_primers, the same conditions) and, from primer3's explanation of each
# primer and pair, why the others fail.
#
# usage: bench/design_vs_primer3.sh [path/to/tavrel]
# Needs Debian's primer3 (apt-get install primer3). The false-priming runs on the large
# template take minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
tavrel=${1:-build/tavrel}
command -v primer3_core >/dev/null || { echo "primer3_core not found: apt-get install primer3" >&2; exit 1; }
[ -x "$tavrel" ] || { echo "$tavrel not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

templates=(examples/NC_005816.fa bench/data/NC_000932.fa)
printf 'SRCH_FALSE_PRIMING_OLIGOS = on\n' >"$work/false_priming.txt"

# The primer3 settings that match ours.
primer3_settings() {  # $1: checks | false-priming
  cat <<'EOF'
PRIMER_PRODUCT_SIZE_RANGE=100-300
PRIMER_NUM_RETURN=10
PRIMER_MIN_SIZE=18
PRIMER_MAX_SIZE=25
PRIMER_MIN_TM=57
PRIMER_OPT_TM=60
PRIMER_MAX_TM=63
PRIMER_GC_CLAMP=1
PRIMER_MAX_END_STABILITY=9.0
PRIMER_MAX_POLY_X=4
PRIMER_SALT_MONOVALENT=50
PRIMER_SALT_DIVALENT=1.5
PRIMER_DNTP_CONC=0
PRIMER_DNA_CONC=250
EOF
  if [ "$1" = false-priming ]; then
    echo "PRIMER_MAX_TEMPLATE_MISPRIMING=12"
    echo "PRIMER_PAIR_MAX_TEMPLATE_MISPRIMING=24"
  fi
}

letters() { grep -v '^>' "$1" | tr -d '\n\r'; }

# CPU seconds (user + system) of a command, the least of $RUNS runs (default 5: the host's
# other jobs slow single runs of a few tens of milliseconds by up to half); its output goes to
# the file $1.
TIMEFORMAT='%U %S'
RUNS=${RUNS:-5}
cpu() {
  local out=$1 best= t
  shift
  for ((run = 0; run < RUNS; ++run)); do
    { time "$@" >"$out"; } 2>"$work/time"
    t=$(awk '{ printf "%.3f", $1 + $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

declare -A ours theirs
for config in checks false-priming; do
  for t in "${templates[@]}"; do
    name=$(basename "$t" .fa)
    params=()
    [ "$config" = false-priming ] && params=(--params "$work/false_priming.txt")
    ours[$config,$name]=$(cpu "$work/$name.$config.tsv" "$tavrel" design "$t" --max 10 "${params[@]}")
    {
      echo "SEQUENCE_ID=$name"
      echo "SEQUENCE_TEMPLATE=$(letters "$t")"
      primer3_settings "$config"
      echo "="
    } >"$work/$name.$config.p3in"
    theirs[$config,$name]=$(cpu "$work/$name.$config.p3out" primer3_core "$work/$name.$config.p3in")
  done
done

exponent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", log(b / a) / log(154478 / 9609) }'; }
echo "CPU seconds (user + system), the least of $RUNS runs each"
printf '%-14s %-12s %10s %12s %8s\n' config template tavrel primer3 ratio
for config in checks false-priming; do
  for t in "${templates[@]}"; do
    name=$(basename "$t" .fa)
    a=${ours[$config,$name]}
    b=${theirs[$config,$name]}
    printf '%-14s %-12s %10s %12s %8s\n' "$config" "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  done
  printf '%-14s growth exponent: tavrel %s, primer3 %s\n' "$config" \
    "$(exponent "${ours[$config,NC_005816]}" "${ours[$config,NC_000932]}")" \
    "$(exponent "${theirs[$config,NC_005816]}" "${theirs[$config,NC_000932]}")"
  for t in "${templates[@]}"; do
    name=$(basename "$t" .fa)
    printf '%-14s %-12s pairs: tavrel %s, primer3 %s\n' "$config" "$name" \
      "$(grep -c '^[0-9]' "$work/$name.$config.tsv" || true)" \
      "$(sed -n 's/^PRIMER_PAIR_NUM_RETURNED=//p' "$work/$name.$config.p3out")"
  done
done

# Our top 10 pairs through primer3's checks, under the same conditions.
echo
echo "Our top 10 pairs under primer3_core PRIMER_TASK=check_primers"
for config in checks false-priming; do
  for t in "${templates[@]}"; do
    name=$(basename "$t" .fa)
    {
      grep '^[0-9]' "$work/$name.$config.tsv" | head -10 | while IFS=$'\t' read -r rank _ _ _ _ _ _ fwd _ _ _ _ rev _; do
        echo "SEQUENCE_ID=$name-$rank"
        echo "SEQUENCE_TEMPLATE=$(letters "$t")"
        echo "PRIMER_TASK=check_primers"
        echo "PRIMER_EXPLAIN_FLAG=1"
        echo "SEQUENCE_PRIMER=$fwd"
        echo "SEQUENCE_PRIMER_REVCOMP=$rev"
        primer3_settings "$config"
        echo "="
      done
    } >"$work/$name.$config.check.in"
    # (primer3_core 2.6.1 stops on an assertion when it checks given primers for template
    # mispriming; the records before that are reported.)
    primer3_core "$work/$name.$config.check.in" >"$work/$name.$config.check.out" 2>"$work/check.err" ||
      echo "$config $name: primer3_core failed: $(head -c 200 "$work/check.err")"
    passed=$(grep -c '^PRIMER_PAIR_NUM_RETURNED=1' "$work/$name.$config.check.out" || true)
    total=$(grep -c '^SEQUENCE_ID=' "$work/$name.$config.check.out" || true)
    echo "$config $name: $passed of $total pass"
    awk -F= '
      /^SEQUENCE_ID=/ { id = $2; left = right = pair = "" }
      /^PRIMER_LEFT_EXPLAIN=/ { left = $2 }
      /^PRIMER_RIGHT_EXPLAIN=/ { right = $2 }
      /^PRIMER_PAIR_EXPLAIN=/ { pair = $2 }
      /^PRIMER_PAIR_NUM_RETURNED=0/ { printf "  %s fails: left [%s] right [%s] pair [%s]\n", id, left, right, pair }
    ' "$work/$name.$config.check.out"
  done
done
