#!/usr/bin/env bash
# Sets up, builds the tool and runs it on the examples: the main job first (primer pairs
# designed on the example plasmid), then thermodynamics of the example primers and curves
# of the example template (written to out/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target tavrel
mkdir -p out
tavrel=build/tavrel

echo "== Primer pairs for a 100-300 letter product inside 2001-4000 of examples/NC_005816.fa"
"$tavrel" design examples/NC_005816.fa --region 2001-4000 --max 5 | cut -f1-15


echo "== Thermodynamics of the example primers (50 mM Na+, 1.5 mM Mg2+, 250 nM, dG at 25 C)"
# shellcheck disable=SC2046
"$tavrel" thermo $(grep -v '^#' examples/primers.txt)

echo
echo "== Melting temperature along examples/NC_005816.fa (window 20): out/tm.tsv, out/tm.svg"
"$tavrel" graph examples/NC_005816.fa --curve tm --window 20 --svg out/tm.svg >out/tm.tsv
head -6 out/tm.tsv
echo "== GC content along the template (window 50): out/gc.tsv, out/gc.svg"
"$tavrel" graph examples/NC_005816.fa --curve gc --window 50 --svg out/gc.svg >out/gc.tsv
head -6 out/gc.tsv

primer1=AGCGGATAACAATTTCACACAGGA
primer2=GTAAAACGACGGCCAGT
echo
echo "== Dimers of the two M13 primers"
"$tavrel" dimer "$primer1" "$primer2"
echo
echo "== Hairpins of $primer1"
"$tavrel" hairpin "$primer1"
echo
echo "== Best priming sites of TGTAACGAACGGTGCAATAG in the template"
"$tavrel" sites TGTAACGAACGGTGCAATAG examples/NC_005816.fa
echo
echo "== Restriction sites of a few enzymes in the (circular) plasmid"
"$tavrel" restrict examples/NC_005816.fa --circular --enzymes EcoRI,BamHI,HindIII,PstI,EcoRV
