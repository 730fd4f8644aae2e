#!/usr/bin/env bash
# End-to-end checks of the tavrel tool: outputs on the examples, and clear errors (one line
# on stderr, non-zero exit, no partial output file) on bad input.
# usage: cli_test.sh path/to/tavrel path/to/examples
set -u
tavrel=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_ok NAME PATTERN COMMAND...: exit 0 and stdout matching the extended regex.
expect_ok() {
  local name=$1 pattern=$2; shift 2
  local out
  if ! out=$("$@" 2>"$work/err"); then fail "$name: exit status $? ($(cat "$work/err"))"; return; fi
  grep -E -q -- "$pattern" <<<"$out" || fail "$name: output does not match '$pattern': $(head -c 400 <<<"$out")"
}

# expect_error NAME PATTERN COMMAND...: non-zero exit, nothing on stdout, one stderr line
# matching the pattern.
expect_error() {
  local name=$1 pattern=$2; shift 2
  local out
  if out=$("$@" 2>"$work/err"); then fail "$name: succeeded but should fail"; return; fi
  [ -z "$out" ] || fail "$name: printed output before failing"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$work/err")"
  grep -E -q -- "$pattern" "$work/err" || fail "$name: error '$(cat "$work/err")' does not match '$pattern'"
}

printf '>t\nGGCCAATTGGCC\n' >"$work/t.fa"
printf 'ACGTQACGT\n' >"$work/bad.txt"
printf '>empty\n\n' >"$work/empty.fa"

# thermo
expect_ok thermo-tsv $'^CG\t2\t-10.40\t-32.80\t' "$tavrel" thermo CG
expect_ok thermo-json '"dH":-10.40,"dS":-32.80' "$tavrel" thermo CG --format json
expect_ok thermo-rna $'^GG\t2\t-6.17\t-31.20' "$tavrel" thermo GG --rna
expect_ok thermo-dG-25 $'^AAAAA\t5\t-26.96\t-80.60\t-2.93\t' "$tavrel" thermo AAAAA --temp 25
expect_ok thermo-context $'^ACGT\t' "$tavrel" thermo ACGT --context GACGTC
expect_error thermo-letter "not a nucleotide code" "$tavrel" thermo ACGQ
expect_error thermo-negative-conc "--conc needs a number from 0.001 to 1e\+07, not '-5'" "$tavrel" thermo ACGT --conc -5
expect_error thermo-negative-na "--na needs a number from 0 to 5000" "$tavrel" thermo ACGT --na -1
expect_error thermo-format "--format must be tsv or json" "$tavrel" thermo ACGT --format xml
expect_error thermo-none "no oligo given" "$tavrel" thermo

# graph
expect_ok graph-gc $'^1\t66.7' "$tavrel" graph "$work/t.fa" --curve gc --window 6
expect_ok graph-summary $'^# maximum\t' "$tavrel" graph "$work/t.fa" --curve stability --window 5
expect_ok graph-degeneracy $'^1\t0.602' "$tavrel" graph <(printf 'NACG\n') --curve degeneracy --window 1
expect_ok graph-svg-out $'^position\tvalue' "$tavrel" graph "$examples/NC_005816.fa" --curve tm --window 20 --svg "$work/tm.svg"
grep -q '</svg>' "$work/tm.svg" 2>/dev/null || fail "graph-svg: no complete SVG written"
grep -q 'Tm (deg C)' "$work/tm.svg" 2>/dev/null || fail "graph-svg: axis label missing"
expect_error graph-window "longer than the sequence" "$tavrel" graph "$work/t.fa" --curve gc --window 50 --svg "$work/no.svg"
[ ! -e "$work/no.svg" ] || fail "graph-window: wrote an output file"
expect_error graph-unreadable "cannot read" "$tavrel" graph "$work/missing.fa" --curve gc --window 5
expect_error graph-empty "is empty" "$tavrel" graph "$work/empty.fa" --curve gc --window 5
expect_error graph-letter "bad.txt:1: 'Q' is not a nucleotide code" "$tavrel" graph "$work/bad.txt" --curve gc --window 2
expect_error graph-curve "--curve must be" "$tavrel" graph "$work/t.fa" --curve nope --window 5
expect_error graph-negative-conc "--conc needs a number" "$tavrel" graph "$work/t.fa" --curve tm --window 5 --conc -1
expect_error graph-svg-dir "cannot write" "$tavrel" graph "$work/t.fa" --curve gc --window 5 --svg "$work/nodir/x.svg"

# dimer
expect_ok dimer-self $'^3\'_end_of_A\tyes\t-6.36\t-8.1\t4\t4\t7\t10$' "$tavrel" dimer TTTTTTGGCC --temp 25
expect_ok dimer-self-drawing $'^#   5\' TTTTTTGGCC 3\'\n#            \\|\\|\\|\\|\n#         3\' CCGGTTTTTT 5\'' "$tavrel" dimer TTTTTTGGCC
expect_ok dimer-pair $'^3\'_end_of_B\tyes\t-25.04\t56.2\t16\t16\t1\t16$' "$tavrel" dimer ACGTTGCAAGGCTAGC GCTAGCCTTGCAACGT --temp 25
expect_ok dimer-loop '"stems_A":\[\[1,2\],\[4,5\]\]' "$tavrel" dimer GCAGC TTCGAGCAGC --format json
expect_ok dimer-none $'^anywhere\tno\t' "$tavrel" dimer AAAACCCAAAC AACCCAAACCA
expect_ok dimer-temp $'^anywhere\tyes\t-5.19\t' "$tavrel" dimer TTTTTTGGCC --temp 37
expect_error dimer-letter "oligo B 'ACGJ': 'J' is not a nucleotide code" "$tavrel" dimer ACGT ACGJ
expect_error dimer-three "at most two oligos" "$tavrel" dimer ACGT ACGT ACGT
expect_error dimer-rna "covers DNA only" "$tavrel" dimer ACGT --rna
expect_error dimer-none-given "no oligo given" "$tavrel" dimer

# hairpin
expect_ok hairpin-best $'^most_stable\tyes\t-4.54\t80.6\t4\t4\t1\t12$' "$tavrel" hairpin GCGCTTTTGCGC --temp 25
expect_ok hairpin-drawing $'#   5\' GCGCTT\n#      \\|\\|\\|\\|  \\)\n#   3\' CGCGTT' "$tavrel" hairpin GCGCTTTTGCGC
expect_ok hairpin-3end $'^at_3\'_end\tyes\t' "$tavrel" hairpin GCGCTTTTGCGC
expect_ok hairpin-all $'^1\tyes\t-15.06\t94.8\t11\t13\t3\t30$' "$tavrel" hairpin GGGCGCAAGCGCCCATTTGGGCGCTTTTGCGCCCAA --all --temp 25
expect_ok hairpin-json '"loop_scale":2.0282' "$tavrel" hairpin GCGCTTTTGCGC --format json
expect_ok hairpin-short $'^most_stable\tno\t' "$tavrel" hairpin GCGCT
# At 10 mM Na+ without Mg2+ the loop scale is held at its floor: no loop can form.
expect_ok hairpin-low-salt $'^most_stable\tno\t' "$tavrel" hairpin GCGCTTTTGCGC --na 10 --mg 0
expect_ok hairpin-rna $'^most_stable\tyes\t' "$tavrel" hairpin GGGUUUUUUUCUC --rna --temp 0
expect_error hairpin-two "one sequence at a time" "$tavrel" hairpin ACGTAC ACGTAC
expect_error hairpin-letter "not a nucleotide code" "$tavrel" hairpin ACGT.AC

# duplex
printf '>site\nTTGACGGATCCAGTCGATGCACCTGAGGTACTTAGCCAAGTT\n' >"$work/site.fa"
expect_ok duplex-perfect $'\tyes\t-154.28\t-417.80\t-29.71\t58.8\t20\t20\t11\t30$' "$tavrel" duplex TACCTCAGGTGCATCGACTG --template "$work/site.fa" --pos 11 --temp 25
expect_ok duplex-mismatch '"pairs":19,"span":20' "$tavrel" duplex TACCTCAGGTACATCGACTG --template "$work/site.fa" --pos 11 --format json
expect_ok duplex-parallel $'\tyes\t-163.68\t-445.60\t-30.82\t58.5\t20\t20\t11\t30$' "$tavrel" duplex CAGTCGATGCACCTGAGGTA --template "$work/site.fa" --pos 11 --parallel --temp 25
expect_ok duplex-overhang $'\tyes\t.*\t17\t17\t1\t17$' "$tavrel" duplex TCGACTGGATCCGTCAATTT --template "$work/site.fa" --pos -2
expect_ok duplex-none $'\tno\t' "$tavrel" duplex TACCTCAGGTGCATCGACTG --template "$work/site.fa" --pos 42
expect_error duplex-rna "covers DNA only" "$tavrel" duplex ACGTAC --template "$work/site.fa" --pos 1 --rna
expect_error duplex-no-template "--template FILE is required" "$tavrel" duplex ACGTAC --pos 1
expect_error duplex-no-pos "--pos N is required" "$tavrel" duplex ACGTAC --template "$work/site.fa"
expect_error duplex-bad-pos "--pos needs a whole number" "$tavrel" duplex ACGTAC --template "$work/site.fa" --pos 1.5
expect_error dimer-too-long "takes oligos of up to 4000" "$tavrel" dimer "$(printf 'GCA%.0s' $(seq 1 1334))"
expect_error duplex-too-long "takes oligos of up to 4000" "$tavrel" duplex "$(printf 'GCA%.0s' $(seq 1 1334))" --template "$work/site.fa" --pos 1
expect_error duplex-outside "does not overlap the template" "$tavrel" duplex ACGTAC --template "$work/site.fa" --pos 99999
expect_error duplex-before "does not overlap the template" "$tavrel" duplex ACGTAC --template "$work/site.fa" --pos -5
expect_error duplex-unreadable "cannot read" "$tavrel" duplex ACGTAC --template "$work/missing.fa" --pos 1

# restrict
printf '>r\nGAATTCAAGGATCCTTGAATTC\n' >"$work/r.fa"
printf 'ATTCGGGGGA\n' >"$work/circle.txt"
printf '# name and site\nMyEco G^AATTC\nMyBsa ggtctc  # lower case is fine\n' >"$work/enzymes.txt"
printf 'EcoRI GAATTC\nBad GAQTTC\n' >"$work/bad-enzymes.txt"
expect_ok restrict-builtin $'\nEcoRI\tGAATTC\t2\t1,17\n' "$tavrel" restrict "$work/r.fa"
expect_ok restrict-selected $'enzyme\tsite\tsites\tpositions\nBamHI\tGGATCC\t1\t9\nEcoRI\tGAATTC\t2\t1,17\n$' "$tavrel" restrict "$work/r.fa" --enzymes bamhi,EcoRI
expect_ok restrict-plasmid $'EcoRI\tGAATTC\t3\t546,1962,8753\nBsaI\tGGTCTC\t2\t343,579\nBglI\tGCCNNNNNGGC\t2\t1307,1723' "$tavrel" restrict "$examples/NC_005816.fa" --enzymes EcoRI,BsaI,BglI
expect_ok restrict-circular $'EcoRI\tGAATTC\t1\t9$' "$tavrel" restrict "$work/circle.txt" --circular --enzymes EcoRI
expect_ok restrict-linear-no-wrap $'EcoRI\tGAATTC\t0\t$' "$tavrel" restrict "$work/circle.txt" --enzymes EcoRI
expect_ok restrict-region $'EcoRI\tGAATTC\t1\t17$' "$tavrel" restrict "$work/r.fa" --region 2-22 --enzymes EcoRI
expect_ok restrict-region-end $'EcoRI\tGAATTC\t0\t$' "$tavrel" restrict "$work/r.fa" --region 2-21 --enzymes EcoRI
expect_ok restrict-file $'MyEco\tGAATTC\t2\t1,17\nMyBsa\tGGTCTC\t0\t$' "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/enzymes.txt"
expect_ok restrict-limit $'EcoRI\tGAATTC\t2\t1,17\n# stopped: the limit of 2 sites was reached at EcoRI; later enzymes were not searched$' "$tavrel" restrict "$work/r.fa" --enzymes EcoRI,BamHI --max-sites 2
expect_ok restrict-json '"name":"EcoRI","site":"GAATTC","cuts":true,"positions":\[1,17\]' "$tavrel" restrict "$work/r.fa" --enzymes EcoRI --format json
expect_error restrict-unknown "unknown enzyme 'Foo'" "$tavrel" restrict "$work/r.fa" --enzymes EcoRI,Foo
expect_error restrict-bad-site "bad-enzymes.txt:2: 'Q' is not an IUPAC nucleotide code" "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/bad-enzymes.txt"
expect_error restrict-no-enzyme-file "cannot read" "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/missing.txt"
expect_error restrict-region-beyond "--region ends after sequence 'r'" "$tavrel" restrict "$work/r.fa" --region 5-100
expect_error restrict-region-form "--region must be A-B" "$tavrel" restrict "$work/r.fa" --region 5
expect_error restrict-region-order "1 <= A <= B" "$tavrel" restrict "$work/r.fa" --region 9-3
expect_error restrict-region-circular "cannot be combined" "$tavrel" restrict "$work/r.fa" --region 1-5 --circular
expect_error restrict-max-sites "--max-sites needs a whole number from 1 to" "$tavrel" restrict "$work/r.fa" --max-sites 0
expect_error restrict-letter "bad.txt:1: 'Q' is not a nucleotide code" "$tavrel" restrict "$work/bad.txt"

# find
expect_ok find-alternatives $'^sequence\tposition\nr\t1\nr\t9\nr\t17\n$' "$tavrel" find GAATTC+ggatcc "$work/r.fa"
expect_ok find-other-strand $'^sequence\tposition\nt\t2\nt\t4\n$' "$tavrel" find ACG+GTA <(printf '>t\nACGTACG\n') --other-strand
expect_ok find-degenerate $'\nt\t1\nt\t2\nt\t3\n$' "$tavrel" find NNN <(printf '>t\nACGTA\n') --degenerate
expect_ok find-mismatches $'\nt\t2\nt\t3\nt\t4\n$' "$tavrel" find TTT <(printf '>t\nACGTACG\n') --mismatches 2
expect_ok find-json '"positions":\[1,5\]' "$tavrel" find ACG <(printf '>t\nACGTACG\n') --format json
expect_error find-empty-alternative "empty alternative" "$tavrel" find ACG+ "$work/r.fa"
expect_error find-letter "'Q' is not a nucleotide code" "$tavrel" find ACQ "$work/r.fa"
expect_error find-mismatches-negative "--mismatches must not be negative" "$tavrel" find ACG "$work/r.fa" --mismatches -1
expect_error find-args "give a pattern and one sequence file" "$tavrel" find ACG

# restrict-protein
printf '>prot\nMGSKLL*LLLLL\n' >"$work/p.fa"
printf '# name, frame patterns\nGSsite GS WW WW\nStopper s . .\n' >"$work/patterns.txt"
printf 'Odd GS WW\n' >"$work/bad-patterns.txt"
expect_ok protein-sites $'GSsite\t1\t4\nStopper\t2\t4,19\n$' "$tavrel" restrict-protein "$work/p.fa" --patterns "$work/patterns.txt"
expect_ok protein-limit $'GSsite\t1\t4\n# stopped' "$tavrel" restrict-protein "$work/p.fa" --patterns "$work/patterns.txt" --max-sites 1
expect_error protein-patterns-required "--patterns is required" "$tavrel" restrict-protein "$work/p.fa"
expect_error protein-bad-patterns "bad-patterns.txt:1: expected 'NAME P0 P1 P2'" "$tavrel" restrict-protein "$work/p.fa" --patterns "$work/bad-patterns.txt"
expect_error protein-letter "'@' is not an amino-acid code" "$tavrel" restrict-protein <(printf 'MK@\n') --patterns "$work/patterns.txt"
# pe
expect_ok pe-perfect $'^GCGCGCAAGCTTGCGGCCGC\tperfect\t638$' "$tavrel" pe GCGCGCAAGCTTGCGGCCGC
expect_ok pe-mismatch $'^GCGCGCAAGCTTGCGGCCGC\tGCGCGCAAGCTTGCGGCCGA\t228$' "$tavrel" pe GCGCGCAAGCTTGCGGCCGC --target GCGCGCAAGCTTGCGGCCGA
expect_ok pe-gaps $'\t161$' "$tavrel" pe GCGCGCAAGCTTGCGGCCGC --target GCGCGCAAGCTTGCGGCC--
expect_ok pe-stop $'\t0$' "$tavrel" pe GCGCGCGCGCGCAA --target GCGCGCGCGCGCCC
expect_ok pe-rna $'\tperfect\t718$' "$tavrel" pe gcgcgcaagcuugcggccgc --rna
expect_ok pe-json '"target":null,"rna":false,"PE":447' "$tavrel" pe TGTAACGAACGGTGCAATAG --format json
expect_error pe-length "the target has 19 letters, the oligo 20" "$tavrel" pe GCGCGCAAGCTTGCGGCCGC --target GCGCGCAAGCTTGCGGCCG
expect_error pe-letter "'Q' is not a nucleotide code" "$tavrel" pe ACGQ
expect_error pe-target-letter "target 'AC.T': '.' is not a nucleotide code" "$tavrel" pe ACGT --target AC.T
expect_error pe-stop-in-oligo "oligo 'AC\*T'" "$tavrel" pe 'AC*T' --target ACGT
expect_error pe-none "give exactly one oligo" "$tavrel" pe
expect_error pe-two "give exactly one oligo" "$tavrel" pe ACGT ACGT

# sites: the first 20 letters of the plasmid, and the reverse complement of letters 7..26
expect_ok sites-pe $'^site 1\tstrand upper\tscore 447\tpositions 1\.\.20$' "$tavrel" sites TGTAACGAACGGTGCAATAG "$examples/NC_005816.fa"
expect_ok sites-pe-target "^  target  3' acattgcttgccacgttatc 5'$" "$tavrel" sites TGTAACGAACGGTGCAATAG "$examples/NC_005816.fa"
expect_ok sites-homology "^  target  5' tgtaacgaacggtgcaatag 3'$" "$tavrel" sites TGTAACGAACGGTGCAATAG "$examples/NC_005816.fa" --homology
expect_ok sites-lower $'^site 1\tstrand lower\tscore 458\tpositions 26\.\.7$' "$tavrel" sites GGATCACTATTGCACCGTTC "$examples/NC_005816.fa" --both-strands
expect_ok sites-json '"sites":\[\{"strand":"upper","score":100,"first":1,"last":20,' "$tavrel" sites TGTAACGAACGGTGCAATAG "$examples/NC_005816.fa" --homology --format json
expect_ok sites-none '^# no site found$' "$tavrel" sites CCCCCCCCCCCCCCCC "$work/t.fa"
[ "$("$tavrel" sites TGTAACGAACGGTGCAATAG "$examples/NC_005816.fa" --both-strands | grep -c '^site ')" -eq 5 ] ||
  fail "sites-five: not five sites"
expect_error sites-short "shorter than the 6-letter words" "$tavrel" sites ACGT "$work/t.fa"
expect_error sites-unreadable "cannot read" "$tavrel" sites ACGTACGT "$work/missing.fa"
expect_error sites-letter "'Q' is not a nucleotide code" "$tavrel" sites ACGTQACGT "$work/t.fa"
expect_error sites-file-letter "bad.txt:1: 'Q' is not a nucleotide code" "$tavrel" sites ACGTACGT "$work/bad.txt"
expect_error sites-args "give an oligo and a sequence file" "$tavrel" sites ACGTACGT

# params
expect_ok params-defaults '^MinOligoLength +=  *18 ' "$tavrel" params
"$tavrel" params >"$work/params.txt" 2>/dev/null || fail "params: exit status"
sed -e 's/^MaxOligoLength .*/MaxOligoLength = 30  # longer/' -e 's/^SRCH_G_BASES .*/SRCH_G_BASES = on/' \
  "$work/params.txt" >"$work/edited.txt"
"$tavrel" params --params "$work/edited.txt" >"$work/back.txt" 2>/dev/null || fail "params-roundtrip: exit status"
grep -E -q '^MaxOligoLength +=  *30 ' "$work/back.txt" || fail "params-roundtrip: edited value lost"
"$tavrel" params --params "$work/back.txt" | cmp -s - "$work/back.txt" || fail "params-roundtrip: not stable"
printf 'TmRange = 2\nMinOligLength = 18\n' >"$work/misspelt.txt"
expect_error params-misspelt "misspelt.txt:2: unknown setting 'MinOligLength'" "$tavrel" params --params "$work/misspelt.txt"
printf 'MaxOligoLength = 300\n' >"$work/long.txt"
expect_error params-range "long.txt:1: MaxOligoLength: 300 is out of range" "$tavrel" params --params "$work/long.txt"
printf 'MinOligoLength = -3\n' >"$work/negative.txt"
expect_error params-negative "negative.txt:1: MinOligoLength: -3 is out of range" "$tavrel" params --params "$work/negative.txt"
printf 'MinOligoLength = 26\n' >"$work/minmax.txt"
expect_error params-min-max "minmax.txt:1: MinOligoLength is above MaxOligoLength" "$tavrel" params --params "$work/minmax.txt"
expect_error params-missing "cannot read the settings file" "$tavrel" params --params "$work/none.txt"

# design
printf '>r1\n%s\n>r2\n%s\n' "$(grep -v '>' "$examples/NC_005816.fa" | tr -d '\n' | cut -c1-700)" \
  "$(grep -v '>' "$examples/NC_005816.fa" | tr -d '\n' | cut -c3001-3700)" >"$work/two.fa"
expect_ok design-tsv $'^record\trank\tscore\tproduct\tproduct_GC\tpenalty\tforward_pos' "$tavrel" design "$work/two.fa" --max 3 --threads 1
one=$("$tavrel" design "$work/two.fa" --max 3 --threads 1)
two=$("$tavrel" design "$work/two.fa" --max 3 --threads 2)
[ "$one" = "$two" ] || fail "design-threads: output differs with two threads"
[ "$(grep -c $'^r1\t' <<<"$one")" -eq 3 ] || fail "design-records: not three rows for r1"
"$tavrel" design "$work/two.fa" --max 3 --format json | grep -q '"records":\[{"record":"r1"' || fail "design-json"
"$tavrel" design "$work/two.fa" --max 5 --product 120-150 | awk -F'\t' 'NR>1 && ($4<120 || $4>150) {bad=1} END {exit bad}' ||
  fail "design-product: product outside 120-150"
expect_error design-region "--region must be START-END" "$tavrel" design "$work/two.fa" --region 50-10
expect_error design-cover "--cover needs the --region" "$tavrel" design "$work/two.fa" --cover
expect_error design-methods "choose one of" "$tavrel" design "$work/two.fa" --taqman --nested
expect_error design-beacon "needs its stems" "$tavrel" design "$work/two.fa" --beacon
expect_error design-saved "must be SEQ@POS" "$tavrel" design "$work/two.fa" --with-forward ACGT
expect_error design-missing "cannot read" "$tavrel" design "$work/none.fa"
# oligos: the example plasmid (9,609 letters) with the default settings: Tm 57..63 C
oligos="$examples/NC_005816.fa"
oligo_header=$'^strand\tposition\tlength\tsequence\tTm_C\tscore\tdegeneracy\tclamp_dG\tend3_dG\tmono_run\tdi_repeats\thairpin_dG\thairpin3_dG\tdimer_dG\tdimer3_dG$'
"$tavrel" oligos "$oligos" >"$work/oligos.tsv" 2>"$work/err" || fail "oligos: exit status ($(cat "$work/err"))"
grep -E -q "$oligo_header" "$work/oligos.tsv" || fail "oligos: header: $(sed -n 2p "$work/oligos.tsv")"
grep -q $'^upper\t1\t21\tTGTAACGAACGGTGCAATAGT\t60.1\t' "$work/oligos.tsv" || fail "oligos: first primer missing"
# Every row: both strands, inside the template, the sequence as long as the oligo and equal to
# the template's letters (upper) or their reverse complement (lower), the Tm in the band, the
# score on the per-mille scale.
plasmid=$(grep -v '^>' "$oligos" | tr -d '\n\r')
awk -F'\t' -v t="$plasmid" '
  function rc(s,   r, i, c) { r = ""; for (i = length(s); i >= 1; --i) { c = substr(s, i, 1);
      r = r (c == "A" ? "T" : c == "C" ? "G" : c == "G" ? "C" : c == "T" ? "A" : c) } return r }
  NR <= 2 { next }
  { ++rows; strands[$1] = 1
    site = substr(t, $2, $3)
    if ($2 < 1 || $2 + $3 - 1 > length(t) || length($4) != $3) { print "bad place: " $0; exit 1 }
    if (($1 == "upper" && $4 != site) || ($1 == "lower" && $4 != rc(site))) { print "bad letters: " $0; exit 1 }
    if ($5 < 57 || $5 > 63) { print "Tm outside 57..63: " $0; exit 1 }
    if ($6 < 1 || $6 > 1000) { print "score outside 1..1000: " $0; exit 1 } }
  END { if (rows < 1000 || !("upper" in strands) || !("lower" in strands)) { print "too few rows: " rows; exit 1 } }
' "$work/oligos.tsv" >"$work/check" || fail "oligos-rows: $(cat "$work/check")"
# A narrower band, and the JSON form of the same search.
"$tavrel" oligos "$oligos" --tm 55 --tm-range 1 --region 1-3000 |
  awk -F'\t' 'NR > 2 { ++n; if ($5 < 54 || $5 > 56) { print; exit 1 } } END { if (n < 1) exit 1 }' >"$work/check" ||
  fail "oligos-tm-band: $(cat "$work/check")"
expect_ok oligos-json '^\{"template":"NC_005816\.1 [^"]*","length":9609,"oligos":\[\{"strand":"upper","position":1,"length":21,"sequence":"TGTAACGAACGGTGCAATAGT","Tm":60\.1,"score":[0-9]+,"degeneracy":1,' "$tavrel" oligos "$oligos" --format json --max 5
if command -v python3 >/dev/null; then
  "$tavrel" oligos "$oligos" --format json --region 1-2000 | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert d["length"] == 9609 and d["oligos"], "no oligos"
for o in d["oligos"]:
    assert 57 <= o["Tm"] <= 63 and 1 <= o["position"] and o["position"] + o["length"] - 1 <= 2000, o
' 2>"$work/check" || fail "oligos-json-parse: $(tail -1 "$work/check")"
fi
# --sort score orders each strand by score, --max keeps that many per strand, --strand picks one.
"$tavrel" oligos "$oligos" --sort score --max 40 |
  awk -F'\t' 'NR > 2 { if ($1 == last && $6 > prev) { print "not by score: " $0; exit 1 }
                      n[$1]++; last = $1; prev = $6 }
              END { if (n["upper"] != 40 || n["lower"] != 40) { print "rows per strand: " n["upper"] ", " n["lower"]; exit 1 } }' \
  >"$work/check" || fail "oligos-sort-max: $(cat "$work/check")"
"$tavrel" oligos "$oligos" --strand lower --region 1-1500 | awk -F'\t' 'NR > 2 { n++; if ($1 != "lower") exit 1 } END { if (n < 1) exit 1 }' ||
  fail "oligos-strand: not only lower-strand oligos"
expect_ok oligos-max-zero "$oligo_header"'
$' "$tavrel" oligos "$oligos" --max 0
# --region: every oligo lies inside it (1-based, both ends included).
"$tavrel" oligos "$oligos" --region 100-400 |
  awk -F'\t' 'NR > 2 { n++; if ($2 < 100 || $2 + $3 - 1 > 400) { print; exit 1 } } END { if (n < 1) { print "none"; exit 1 } }' \
  >"$work/check" || fail "oligos-region: $(cat "$work/check")"
# Sequencing primers: one oligo per start and strand.
"$tavrel" oligos "$oligos" --method sequencing --region 1-3000 |
  awk -F'\t' 'NR > 2 { n++; if (seen[$1 " " $2]++) { print "two at " $1 " " $2; exit 1 } } END { if (n < 1) { print "none"; exit 1 } }' \
  >"$work/check" || fail "oligos-sequencing: $(cat "$work/check")"
# TaqMan fills both roles; probes melt hotter (the primer-probe difference, 8 C by default).
"$tavrel" oligos "$oligos" --method taqman --region 1-1000 >"$work/taqman.tsv" || fail "oligos-taqman: exit status"
grep -q $'^strand\trole\tposition\t' "$work/taqman.tsv" || fail "oligos-taqman: no role column"
grep -q $'^upper\tprobe\t' "$work/taqman.tsv" && grep -q $'^lower\tprimer\t' "$work/taqman.tsv" || fail "oligos-taqman: a role is missing"
awk -F'\t' '$2 == "probe" && ($6 < 63 || $6 > 73) { print; exit 1 }' "$work/taqman.tsv" >"$work/check" ||
  fail "oligos-taqman-probe-tm: $(cat "$work/check")"
expect_ok oligos-beacon $'^upper\tprobe\t' "$tavrel" oligos "$oligos" --method beacon --stems CGCGAT,ATCGCG --region 1-600
# A template shorter than the shortest oligo: no oligo, the same header.
expect_ok oligos-short "$oligo_header" "$tavrel" oligos <(printf 'ACGTACGT\n')
# Bad input.
expect_error oligos-unreadable "cannot read" "$tavrel" oligos "$work/missing.fa"
expect_error oligos-empty "is empty" "$tavrel" oligos "$work/empty.fa"
expect_error oligos-empty-file "holds no sequence" "$tavrel" oligos /dev/null
expect_error oligos-letter "bad.txt:1: 'Q' is not a nucleotide code" "$tavrel" oligos "$work/bad.txt"
expect_error oligos-gap "'-' at position 5 of .* is not a nucleotide code" "$tavrel" oligos <(printf '>g\nACGT-ACGTACGTACGTACGTACGT\n')
expect_error oligos-region-beyond "--region must lie inside the template \(1-9609\)" "$tavrel" oligos "$oligos" --region 9000-9700
expect_error oligos-region-order "--region must lie inside the template" "$tavrel" oligos "$oligos" --region 500-100
expect_error oligos-region-form "--region 'abc' is not a range" "$tavrel" oligos "$oligos" --region abc
expect_error oligos-length-order "--length must be MIN-MAX with 1 <= MIN <= MAX <= 255" "$tavrel" oligos "$oligos" --length 25-18
expect_error oligos-length-long "--length must be MIN-MAX" "$tavrel" oligos "$oligos" --length 18-300
expect_error oligos-method "unknown method 'pcx'" "$tavrel" oligos "$oligos" --method pcx
expect_error oligos-strand "--strand 'both-ways': give upper, lower or both" "$tavrel" oligos "$oligos" --strand both-ways
expect_error oligos-sort "--sort 'tm': give position or score" "$tavrel" oligos "$oligos" --sort tm
expect_error oligos-beacon-stems "a beacon search needs its stems" "$tavrel" oligos "$oligos" --method beacon
expect_error oligos-stems-form "--stems must be two stems" "$tavrel" oligos "$oligos" --method beacon --stems CGCG
expect_error oligos-stem-letter "the 3' stem 'CGQG': 'Q' is not a nucleotide code" "$tavrel" oligos "$oligos" --method beacon --stems CGCG,CGQG
expect_error oligos-five-prime "--five-prime 'AQ'" "$tavrel" oligos "$oligos" --five-prime AQ
expect_error oligos-max "--max must not be negative" "$tavrel" oligos "$oligos" --max -2
expect_error oligos-subsearch "unknown sub-search 'tmm'" "$tavrel" oligos "$oligos" --enable tmm
expect_error oligos-other-missing "cannot read" "$tavrel" oligos "$oligos" --other "$work/missing.fa"
expect_error oligos-two-files "give one template file" "$tavrel" oligos "$oligos" "$oligos"

# general
expect_error unknown-command "unknown command" "$tavrel" frobnicate
expect_error unknown-option "unknown option '--bogus'" "$tavrel" thermo ACGT --bogus

# ---- input formats, lists, digests, peer Tm models, conditions, safe output ----
# Sequence formats: GenBank (circular by its LOCUS line) and EMBL, gzip, line endings.
cat >"$work/p.gb" <<'GB'
LOCUS       pTEST                     30 bp    DNA     circular SYN 15-DEC-2026
DEFINITION  test plasmid.
ORIGIN
        1 aattcaaggg atccttgaat tcaaaaaaag
//
GB
printf 'ID   X1; SV 1; linear; DNA; STD; SYN; 12 BP.\nXX\nSQ   Sequence 12 BP;\n     gaattcggat cc        12\n//\n' >"$work/e.embl"
gzip -c "$work/p.gb" >"$work/p.gb.gz"
printf '>r\r\nGAATTCAAGG\r\nATCC\r\n' >"$work/crlf.fa"
printf '>r\rGAATTCAAGG\rATCC\r' >"$work/cr.fa"
expect_ok genbank-circular $'^# pTEST: 30 letters, circular \\(GenBank\\)\nenzyme\tsite\tsites\tpositions\nEcoRI\tGAATTC\t2\t17,30$' "$tavrel" restrict "$work/p.gb" --enzymes EcoRI
expect_ok genbank-linear $'linear \\(GenBank\\)\nenzyme\tsite\tsites\tpositions\nEcoRI\tGAATTC\t1\t17$' "$tavrel" restrict "$work/p.gb" --enzymes EcoRI --linear
expect_ok genbank-gzip $'EcoRI\tGAATTC\t2\t17,30$' "$tavrel" restrict "$work/p.gb.gz" --enzymes EcoRI
expect_ok embl $'^# X1: 12 letters, linear \\(EMBL\\)\nenzyme\tsite\tsites\tpositions\nEcoRI\tGAATTC\t1\t1\nBamHI\tGGATCC\t1\t7$' "$tavrel" restrict "$work/e.embl" --enzymes EcoRI,BamHI
for f in crlf.fa cr.fa; do
  expect_ok "line-endings-$f" $'EcoRI\tGAATTC\t1\t1\nBamHI\tGGATCC\t1\t9$' "$tavrel" restrict "$work/$f" --enzymes EcoRI,BamHI
done
expect_ok stdin-fasta $'EcoRI\tGAATTC\t1\t1$' "$tavrel" restrict - --enzymes EcoRI <"$work/crlf.fa"
printf '>a\nACGTACGTAC\n>b\nGGGGCCCCAA\n' >"$work/two-small.fa"
"$tavrel" graph "$work/two-small.fa" --curve gc --window 4 >/dev/null 2>"$work/err" && grep -q "holds 2 records; using the first, 'a'" "$work/err" ||
  fail "graph-first-record: no note on the record used ($(cat "$work/err"))"

# Bad input: one line on stderr, non-zero exit, no output, no file left behind.
printf '' >"$work/zero.fa"
head -c 2000 /dev/urandom | tr -d '\n' | { printf 'AC\0GT'; cat; } >"$work/binary.fa"
head -c 60 "$work/p.gb.gz" >"$work/truncated.gz"
sed '/^ORIGIN/,$d' "$work/p.gb" >"$work/no-origin.gb"
sed '$d' "$work/p.gb" >"$work/no-end.gb"
printf 'Hello, world\n' >"$work/prose.txt"
while IFS='|' read -r name pattern args; do
  [ -n "$name" ] || continue
  eval "set -- $args"
  expect_error "bad-$name" "$pattern" "$tavrel" "$@"
done <<TABLE
empty-file|holds no sequence|restrict "$work/zero.fa"
binary-file|binary.fa:1: a NUL byte: this is not a text file|graph "$work/binary.fa" --curve gc --window 3
truncated-gzip|the compressed data is corrupt or truncated|restrict "$work/truncated.gz"
genbank-no-origin|GenBank entry 'pTEST' \\(line 1\\) has no ORIGIN section|restrict "$work/no-origin.gb"
genbank-no-end|does not end with '//': the file is truncated|restrict "$work/no-end.gb"
unknown-format|prose.txt:1: 'e' is not a nucleotide code \\(not FASTA, GenBank or EMBL|restrict "$work/prose.txt"
directory|cannot read '$work': it is a directory|restrict "$work"
missing-file|cannot read '$work/none.fa': No such file|graph "$work/none.fa" --curve gc --window 3
temp-nan|--temp needs a number from -50 to 150, not 'nan'|thermo ACGT --temp nan
temp-huge|--temp needs a number from -50 to 150, not '1e39'|dimer ACGTACGT --temp 1e39
temp-inf|--temp needs a number from -50 to 150, not 'inf'|hairpin ACGTACGT --temp inf
na-huge|--na needs a number from 0 to 5000, not '1e300'|thermo ACGT --na 1e300
conc-negative|--conc needs a number from 0.001 to 1e\\+07, not '-250'|dimer ACGT --conc -250
conc-tiny|--conc needs a number from 0.001 to 1e\\+07, not '1e-320'|thermo ACGT --conc 1e-320
mg-negative|--mg needs a number from 0 to 1000|graph "$work/t.fa" --curve tm --window 4 --mg -1
no-salt|--na and --mg give 0.0000 mM|thermo ACGT --na 0 --mg 0
window-zero|--window needs a whole number from 1 to|graph "$work/t.fa" --curve gc --window 0
window-text|--window needs a whole number from 1 to .*, not 'ten'|graph "$work/t.fa" --curve gc --window ten
dash-option|unknown option '-x' \\(an argument that starts with '-' goes after '--'\\)|thermo -x
dash-dash|oligo '-x': '-' is not a nucleotide code|thermo -- -x
escaped-excerpt|oligo 'AC\\\\x01GT': '\\\\x01' is not a nucleotide code|thermo $(printf 'AC\001GT')
long-excerpt|oligo 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\.\\.\\.': 'Z?J|thermo $(printf 'A%.0s' $(seq 1 100))J
hairpin-too-long|has 16001 letters; hairpin takes up to 16000 \\(to scan a long template|hairpin $(printf 'A%.0s' $(seq 1 16001))
flag-value|option --rna takes no value|thermo ACGT --rna=1
TABLE
# A CR-only FASTA is read line by line, and an error quotes a short excerpt of it.
{ printf '>x\r'; head -c 300000 /dev/zero | tr '\0' 'A'; printf 'Q\r'; } >"$work/cr-long.fa"
"$tavrel" restrict "$work/cr-long.fa" 2>"$work/err" >/dev/null && fail "cr-long: succeeded"
[ "$(wc -c <"$work/err")" -lt 300 ] || fail "cr-long: the error is $(wc -c <"$work/err") bytes long"
grep -q "cr-long.fa:2: 'Q' is not a nucleotide code" "$work/err" || fail "cr-long: $(cat "$work/err")"

# Values stay true and printable: JSON always parses, graph headers hold the extremes.
if command -v python3 >/dev/null; then
  for args in "thermo ACGTACGTAGC --temp 150 --na 5000 --conc 0.001 --format json" \
    "dimer ACGTTGCAAGGCTAGC GCTAGCCTTGCAACGT --temp -50 --format json" \
    "hairpin GGGCGCAAGCGCCCATTTGGGCGCTTTTGCGCCCAA --mg 1000 --format json" \
    "restrict $work/p.gb --per-site --digest --format json"; do
    # shellcheck disable=SC2086
    "$tavrel" $args 2>/dev/null | python3 -c 'import json, sys; json.load(sys.stdin)' 2>/dev/null || fail "json: $args"
  done
fi
printf '>gc\n%s\n' "$(printf 'GC%.0s' $(seq 1 2500))" >"$work/gc.fa"
for curve in stability dg tm gc; do
  "$tavrel" graph "$work/gc.fa" --curve $curve --window 2000 >"$work/g.tsv" 2>"$work/err" || fail "graph-$curve: $(cat "$work/err")"
  awk -F'\t' '/^# minimum/ { lo = $2 } /^# maximum/ { hi = $2 } NR > 6 { v = $2 + 0; if (n++ == 0 || v < mn) mn = v; if (n == 1 || v > mx) mx = v }
    END { if (lo + 0 != mn || hi + 0 != mx || lo + 0 > hi + 0) { print "header " lo ".." hi ", values " mn ".." mx; exit 1 } }' "$work/g.tsv" >"$work/check" ||
    fail "graph-header-$curve: $(cat "$work/check")"
done
expect_ok graph-long-window $'\n1\t-4394\\.2\n2\t-4394\\.1\n' "$tavrel" graph "$work/gc.fa" --curve stability --window 2000

# Lists: one row per input in input order, names carried through.
printf 'first ACGTACGTAGCTAGCTAG\nGGGCCCAAATTT\n# skipped\n\n' >"$work/oligos.txt"
expect_ok thermo-list $'^name\toligo\tlength\tdH_kcal_mol\tdS_cal_mol_K\tdG_kcal_mol\tTm_C\nfirst\tACGTACGTAGCTAGCTAG\t18\t.*\n2\tGGGCCCAAATTT\t12\t' "$tavrel" thermo --input "$work/oligos.txt"
expect_ok thermo-list-stdin $'\nb\tGGGG\t4\t' "$tavrel" thermo --input - < <(printf '>a\nAC\nGT\n>b\nGGGG\n')
expect_ok hairpin-list $'^name\tlength\tfound\tdG_kcal_mol\tTm_C\tpairs\tstart\tend\tend3_dG_kcal_mol\tend3_Tm_C\nh\t12\tyes\t-3\\.56\t80\\.6\t4\t1\t12\t-3\\.56\t80\\.6$' "$tavrel" hairpin --input <(printf 'h GCGCTTTTGCGC\n')
expect_ok dimer-list $'^name\tA\tB\tworst_3end_dG_kcal_mol\tanywhere_dG_kcal_mol\nx\tACGTTGCAAGGCTAGC\tGCTAGCCTTGCAACGT\t-20\\.98\t-20\\.98\n2\tTTTTTTGGCC\tAAAAAAAAA\t-2\\.98\t-3\\.62$' "$tavrel" dimer --input <(printf 'x ACGTTGCAAGGCTAGC GCTAGCCTTGCAACGT\nTTTTTTGGCC AAAAAAAAA\n')
printf 'F1 ACGTTGCAAGGCTAGC\nR1 GCTAGCCTTGCAACGT\nP TTTTTTGGCC\n' >"$work/set.txt"
expect_ok dimer-all-pairs $'\noligo\tF1\tR1\tP\nF1\t-6\\.73\t-20\\.98\t-2\\.72\nR1\t-20\\.98\t-4\\.00\t-\nP\t-2\\.72\t-\t-5\\.19\n# worst pairs\n# F1\tR1\t-20\\.98\n' "$tavrel" dimer --all-pairs "$work/set.txt"
expect_ok thermo-dash-stdin $'^name\toligo\t.*\n1\tACGTAGCTAGCTAG\t14\t' "$tavrel" thermo - < <(printf 'ACGTAGCTAGCTAG\n')
if command -v python3 >/dev/null; then
  printf '>caf\xe9 \xe2\x82\xac\x01\nGAATTC\n' | "$tavrel" restrict - --enzymes EcoRI --format json |
    python3 -c 'import json, sys; assert json.load(sys.stdin)[0]["sequence"] == "caf\ufffd \u20ac\x01"' 2>/dev/null ||
    fail "json-bytes: a header that is not UTF-8 does not give valid JSON"
fi
expect_error list-bad-line ":2: expected 'SEQ' or 'NAME SEQ', found 'a b c'" "$tavrel" thermo --input <(printf 'ACGT\na b c\n') 
expect_error list-bad-letter ":1: oligo 'ACGJ': 'J' is not a nucleotide code" "$tavrel" thermo --input <(printf 'ACGJ\n')
expect_error list-empty "lists no oligo" "$tavrel" thermo --input <(printf '# nothing\n')
expect_error list-and-args "either as arguments or with --input" "$tavrel" thermo ACGT --input "$work/oligos.txt"
expect_error pairs-odd-fasta "pairs need an even number of FASTA records, not 3" "$tavrel" dimer --input <(printf '>a\nACGT\n>b\nACGT\n>c\nACGT\n')

# Restriction digests: strand, cut positions and overhangs (REBASE offsets), fragments.
expect_ok restrict-per-site $'^enzyme\tsite\tposition\tstrand\tcut_top\tcut_bottom\toverhang\nEcoRI\tGAATTC\t1\t\\+-\t1\t5\t5\' AATT\nEcoRI\tGAATTC\t17\t\\+-\t17\t21\t5\' AATT\nBamHI\tGGATCC\t9\t\\+-\t9\t13\t5\' GATC\nKpnI\tGGTACC\t' "$tavrel" restrict "$work/r.fa" --enzymes EcoRI,BamHI,KpnI --per-site
printf 'AAGAGACCAAAAAAAAAAAAAAAAAGGTCTCAAAAAAAAAAAACTGCAGAA\n' >"$work/iis.txt"
expect_ok restrict-type-iis $'\nBsaI\tGGTCTC\t3\t-\toutside\toutside\toutside\nBsaI\tGGTCTC\t26\t\\+\t32\t36\t5\' AAAA\nPstI\tCTGCAG\t44\t\\+-\t48\t44\t3\' TGCA$' "$tavrel" restrict "$work/iis.txt" --enzymes BsaI,PstI --per-site
expect_ok restrict-digest-linear $'^fragment\tlength\tfirst\tlast\tleft_end\tright_end\n1\t8\t2\t9\tEcoRI\tBamHI\n2\t8\t10\t17\tBamHI\tEcoRI\n3\t5\t18\t22\tEcoRI\tend\n4\t1\t1\t1\tend\tEcoRI$' "$tavrel" restrict "$work/r.fa" --enzymes EcoRI,BamHI --digest
expect_ok restrict-digest-circular $'\n1\t13\t18\t30\tEcoRI\tEcoRI\n2\t9\t1\t9\tEcoRI\tBamHI\n3\t8\t10\t17\tBamHI\tEcoRI$' "$tavrel" restrict "$work/p.gb" --enzymes EcoRI,BamHI --digest
"$tavrel" restrict "$examples/NC_005816.fa" --circular --digest --enzymes EcoRI,BsaI,BglI |
  awk -F'\t' 'NR > 2 { sum += $2; n++ } END { if (sum != 9609 || n != 7) { print "fragments " n ", total " sum; exit 1 } }' >"$work/check" ||
  fail "restrict-digest-plasmid: $(cat "$work/check")"
printf 'MyEco G^AATTC\nMyIIS GGTCTC(1/5)\nNoCut GGATCC\n' >"$work/cut-enzymes.txt"
expect_ok restrict-file-cuts $'MyEco\tGAATTC\t1\t\\+-\t1\t5\t5\' AATT\n.*NoCut\tGGATCC\t9\t\\+-\t-\t-\tcannot cut' "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/cut-enzymes.txt" --per-site
"$tavrel" restrict "$work/r.fa" --enzyme-file "$work/cut-enzymes.txt" --digest >/dev/null 2>"$work/err"
grep -q "'NoCut' has no cut positions: it finds sites but cannot cut" "$work/err" || fail "restrict-no-cut-note: $(cat "$work/err")"
printf 'Two (8/13)GACNNNNNNTGG(12/7)\n' >"$work/two-sided.txt"
expect_error restrict-two-sided "cut on both sides of their site are not supported" "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/two-sided.txt"
expect_error restrict-two-marks "more than one cut mark" "$tavrel" restrict "$work/r.fa" --enzyme-file <(printf 'X G^AA^TTC\n')
"$tavrel" restrict "$work/p.gb" --enzymes EcoRI,BamHI --svg "$work/map.svg" >/dev/null || fail "restrict-svg: exit status"
grep -q '<circle' "$work/map.svg" && grep -q '>EcoRI 17<' "$work/map.svg" && grep -q '</svg>' "$work/map.svg" ||
  fail "restrict-svg: no circular map with its sites"
"$tavrel" restrict "$work/r.fa" --enzymes EcoRI --svg "$work/linear-map.svg" >/dev/null && ! grep -q '<circle' "$work/linear-map.svg" ||
  fail "restrict-svg-linear: not a linear map"
expect_error restrict-svg-dir "cannot write '$work/nodir/map.svg'" "$tavrel" restrict "$work/r.fa" --svg "$work/nodir/map.svg"
expect_error restrict-linear-circular "give --circular or --linear, not both" "$tavrel" restrict "$work/r.fa" --circular --linear

# Peer Tm models against Primer3 2.6.1, within 0.01 C (the JSON Tm has two decimals).
# peer_tm NAME WANT ARGS...: the Tm of `tavrel thermo ARGS... --format json` is WANT.
peer_tm() {
  local name=$1 want=$2 got; shift 2
  got=$("$tavrel" thermo "$@" --format json 2>&1 | grep -o '"Tm":[-0-9.]*' | cut -d: -f2)
  awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; exit !(a != "" && d <= 0.01 && d >= -0.01) }' ||
    fail "$name: $got, Primer3 $want ($*)"
}
# oligotm -tp 1 -mv 50 -dv 1.5 -n 0.6 -d 250 OLIGO with -sc 1 and -sc 0; -sc 2 -dv 0 -n 0.
while read -r oligo santalucia schildkraut owczarzy; do
  peer_tm "tm-model-santalucia $oligo" "$santalucia" "$oligo" --tm-model santalucia --dntp 0.6
  peer_tm "tm-model-schildkraut $oligo" "$schildkraut" "$oligo" --tm-model schildkraut --dntp 0.6
  peer_tm "tm-model-owczarzy2004 $oligo" "$owczarzy" "$oligo" --tm-model owczarzy2004 --mg 0
done <<'PRIMER3'
AGCGGATAACAATTTCACACAGGA 62.751362 59.347458 55.451701
ACGTACGTAGCTAGCTAG 55.036936 50.952693 48.957402
GCGCGCGCAATT 54.313644 49.309574 49.673179
TTTTTTTTTTTTTTTTTTTTTTAAAC 50.270723 46.425706 38.937201
GGATCC -1.677256 -13.640394 -4.059859
PRIMER3
# primer3-owczarzy: oligotm -sc 2 -tp 1 -mv NA -dv MG -n DNTP -d CONC OLIGO. Rows: Na+ only;
# dNTP below, equal to and above Mg2+; sqrt[free Mg2+]/[Na+] at 0.2 and 0.245 (either side of
# the 0.22 switch, where Primer3 jumps by 6 C), between 0.22 and 6, 20 (above 6) and no Na+
# (taken as 6); a self-complementary oligo; 12 to 36 letters, GC- and AT-rich.
while read -r oligo na mg dntp conc want; do
  peer_tm "tm-model-primer3-owczarzy $oligo $na/$mg/$dntp" "$want" "$oligo" --tm-model primer3-owczarzy \
    --na "$na" --mg "$mg" --dntp "$dntp" --conc "$conc"
done <<'PRIMER3'
AGCGGATAACAATTTCACACAGGA 50 1.5 0 250 63.010891
AGCGGATAACAATTTCACACAGGA 50 1.5 0.6 250 62.901391
AGCGGATAACAATTTCACACAGGA 50 1.5 2 250 55.451701
AGCGGATAACAATTTCACACAGGA 50 0 0 250 55.451701
GCGCGCGCAATT 50 3 0 250 54.658217
TTTTTTTTTTTTTTTTTTTTTTAAAC 50 10 2 250 50.270234
GATCCTGTAGCTAGGCTTACGATCGGATCCAAGTCA 50 2 0.8 50 71.183321
GGGCGGCGCGCCGGGCCGCG 20 4 0 250 84.352029
ACGTACGTAGCTAGCTAG 50 0.1 0 250 48.957402
ACGTACGTAGCTAGCTAG 50 0.15 0 250 55.395616
ACGTACGTAGCTAGCTAG 50 0.6 0.6 250 48.957402
ATATTTAAATTATAATATTTAAAT 5 10 0 250 43.235616
ATATTTAAATTATAATATTTAAAT 0 2 0.5 250 41.515022
GAATTCGAATTC 100 1.5 0 250 34.035650
PRIMER3
# owczarzy2008 (the published equations, length term included) against MELTING 5, whose
# nearest-neighbour Tm of this oligo at 2 uM and 1 M Na+ (72.90154, from its DMSO tests) is
# 0.04 C below ours: the table compares the salt shifts from 1 M Na+. MELTING's values are
# the expected results of rmelting's tests (correction.ion owcmix08 and owcmg08 at
# nucleic.acid.conc 2e-6 M).
tm_json() { "$tavrel" thermo "$@" --format json | grep -o '"Tm":[-0-9.]*' | cut -d: -f2; }
molar=$(tm_json CAGCCTCGTCGCAGC --tm-model owczarzy2008 --conc 2000 --na 1000 --mg 0)
while read -r na mg melting; do
  got=$(tm_json CAGCCTCGTCGCAGC --tm-model owczarzy2008 --conc 2000 --na "$na" --mg "$mg")
  awk -v a="$got" -v m="$molar" -v b="$melting" \
    'BEGIN { d = (a - m) - (b - 72.90154); exit !(a != "" && m != "" && d <= 0.02 && d >= -0.02) }' ||
    fail "tm-model-owczarzy2008 $na/$mg: shift $got - $molar, MELTING $melting - 72.90154"
done <<'MELTING'
69 1.5 65.83371
0 1.5 65.52043
MELTING
# DMSO. oligotm 2.6.1 takes -dm and -df for -d (the strand concentration), so these rows are
# primer3_core 2.6.1's PRIMER_LEFT_0_TM for PRIMER_TASK=check_primers, SEQUENCE_PRIMER=OLIGO,
# PRIMER_TM_FORMULA=1, PRIMER_SALT_CORRECTIONS=0/1/2 (schildkraut, santalucia, the Owczarzy
# ones), PRIMER_SALT_MONOVALENT=NA, PRIMER_SALT_DIVALENT=MG, PRIMER_DNTP_CONC=DNTP,
# PRIMER_DNA_CONC=CONC, PRIMER_DMSO_CONC=DMSO, PRIMER_DMSO_FACTOR=FACTOR, with
# PRIMER_PICK_ANYWAY=1 and limits that admit any size, Tm and GC.
while read -r model oligo na mg dntp conc dmso factor want; do
  peer_tm "tm-model-dmso $model $oligo" "$want" "$oligo" --tm-model "$model" --na "$na" --mg "$mg" \
    --dntp "$dntp" --conc "$conc" --dmso "$dmso" --dmso-factor "$factor"
done <<'PRIMER3'
santalucia AGCGGATAACAATTTCACACAGGA 50 1.5 0.6 250 5 0.6 59.751
santalucia GGGCGGCGCGCCGGGCCGCG 50 1.5 0.6 250 3 0.5 81.673
schildkraut GCGCGCGCAATT 50 1.5 0.6 250 10 0.6 43.310
owczarzy2004 TTTTTTTTTTTTTTTTTTTTTTAAAC 50 0 0 250 5 0.6 35.937
primer3-owczarzy AGCGGATAACAATTTCACACAGGA 50 1.5 0.6 250 5 0.6 59.901
primer3-owczarzy GATCCTGTAGCTAGGCTTACGATCGGATCCAAGTCA 50 3 0.8 250 10 0.75 65.055
PRIMER3
expect_ok tm-model-total '"Tm":64\.44' "$tavrel" thermo AGCGGATAACAATTTCACACAGGA --tm-model santalucia --dntp 0.6 --strand-conc total --format json
expect_ok tm-model-dmso-default-factor '"Tm":59\.75' "$tavrel" thermo AGCGGATAACAATTTCACACAGGA --tm-model santalucia --dntp 0.6 --dmso 5 --format json
expect_error tm-model-unknown "--tm-model must be tavrel, santalucia" "$tavrel" thermo ACGT --tm-model melting
expect_error tm-model-letters "the peer Tm models take A, C, G and T only" "$tavrel" thermo ACGN --tm-model santalucia
expect_error tm-model-dntp-alone "go with a peer --tm-model" "$tavrel" thermo ACGT --dntp 0.6
expect_error tm-model-dmso-factor-alone "go with a peer --tm-model" "$tavrel" thermo ACGT --dmso-factor 0.5
expect_error tm-model-no-salt "primer3-owczarzy needs Na\+ or free Mg2\+" "$tavrel" thermo ACGT --tm-model primer3-owczarzy --na 0 --mg 1 --dntp 1

# Conventions: dG at 37 C unless --temp, the loop-scale warning, the version.
[ "$("$tavrel" thermo AAAAA | cut -f5 | tail -1)" = "$("$tavrel" thermo AAAAA --temp 37 | cut -f5 | tail -1)" ] || fail "default-37"
"$tavrel" hairpin GCGCTTTTGCGC --na 50 --mg 0 >/dev/null 2>"$work/err"
grep -q "warning: .*hairpin loop scale is 0.007 (below 1 under 100 mM): hairpins are strongly suppressed; give Mg2+ with --mg" "$work/err" ||
  fail "loop-scale-warning: $(cat "$work/err")"
"$tavrel" hairpin GCGCTTTTGCGC 2>"$work/err" >/dev/null; [ ! -s "$work/err" ] || fail "loop-scale-no-warning: $(cat "$work/err")"
expect_ok version '^tavrel [0-9]+\.[0-9]+\.[0-9]+$' "$tavrel" --version
"$tavrel" help thermo | grep -q "1 M NaCl values" || fail "help-salt: thermo's help does not say dG is the 1 M value"

# Safe output files: a planted link is never followed, the mode of a replaced file is kept,
# a failed output leaves no file, concurrent runs do not collide, no temporary is left.
mkdir "$work/out"
printf 'keep' >"$work/out/victim"
ln -s "$work/out/victim" "$work/out/curve.svg.tmp-tavrel"
printf 'old' >"$work/out/curve.svg"
chmod 600 "$work/out/curve.svg"
"$tavrel" graph "$work/t.fa" --curve gc --window 4 --svg "$work/out/curve.svg" >/dev/null || fail "svg-write: exit status"
[ "$(cat "$work/out/victim")" = keep ] || fail "svg-write: followed a planted link"
[ "$(stat -c %a "$work/out/curve.svg")" = 600 ] || fail "svg-write: mode $(stat -c %a "$work/out/curve.svg"), not 600"
grep -q '</svg>' "$work/out/curve.svg" || fail "svg-write: not replaced"
if [ -w /dev/full ]; then
  "$tavrel" graph "$work/t.fa" --curve gc --window 4 --svg "$work/out/full.svg" >/dev/full 2>/dev/null && fail "svg-full: succeeded"
  [ ! -e "$work/out/full.svg" ] || fail "svg-full: wrote the SVG although the output failed"
fi
for i in $(seq 1 12); do
  "$tavrel" graph "$examples/NC_005816.fa" --curve gc --window 20 --svg "$work/out/same.svg" >/dev/null 2>>"$work/out/errors" &
done
wait
[ ! -s "$work/out/errors" ] || fail "svg-concurrent: $(head -2 "$work/out/errors")"
grep -q '</svg>' "$work/out/same.svg" || fail "svg-concurrent: no complete SVG"
# A run ended by a signal (here SIGPIPE: the reader of the output goes away) leaves no file.
{ printf '>long\n'; for i in $(seq 1 40); do printf 'ACGTTGCAAGGCTAGC%.0s' $(seq 1 500); printf '\n'; done; } >"$work/long.fa"
"$tavrel" graph "$work/long.fa" --curve gc --window 20 --svg "$work/out/piped.svg" 2>/dev/null | head -1 >/dev/null
[ ! -e "$work/out/piped.svg" ] || fail "svg-sigpipe: wrote the SVG although the output pipe closed"
expect_error svg-bad-input "'Q' is not a nucleotide code" "$tavrel" restrict "$work/bad.txt" --svg "$work/out/bad.svg"
[ ! -e "$work/out/bad.svg" ] || fail "svg-bad-input: wrote a map"
[ -z "$(find "$work/out" -name '.*tavrel-*')" ] || fail "svg: a temporary file was left behind"

# score: hand-made combinations on r1 of two.fa (a primer pair the design ranks first)
fwd=CGACAGATGCAGGTTGACTGG rev=GGTCTGATATGCGTCACGTTG
head -2 "$work/two.fa" >"$work/r1.fa"
expect_ok score-pair $'^r1\tpair\t993\t993.0\t234\t-\t-\t450\t21\t' "$tavrel" score --forward "$fwd@450" --reverse "$rev@663" "$work/r1.fa"
expect_ok score-overlap $'^r1\tpair\t0\t[0-9.]+\t0\t-\tthe primers overlap' "$tavrel" score --forward "$fwd@450" --reverse "$rev@460" "$work/r1.fa"
expect_ok score-triple $'^r1\ttriple\t[0-9]+\t[0-9.]+\t234\t[^\t]*primer_probe_Tm=' "$tavrel" score --forward "$fwd@450" --reverse "$rev@663" --probe "$(tail -1 "$work/r1.fa" | cut -c560-583)@560" "$work/r1.fa"
expect_ok score-wrong-order '"kind":"quadruple","score":0,.*"cut_off":"the primers are not in the order' "$tavrel" score --forward "$fwd@450" --reverse "$rev@663" --inner-forward "$fwd@400" --inner-reverse "$rev@600" --format json "$work/r1.fa"
printf 'OK_TemplateLoopDG = -1\n' >"$work/loops.txt"
expect_ok score-loops $'\ttemplate_loops=[0-9.]+\t' "$tavrel" score --forward "$fwd@450" --reverse "$rev@663" --oligo-score 500 --params "$work/loops.txt" "$work/r1.fa"
expect_error score-primers "give the primers" "$tavrel" score --forward "$fwd@450" "$work/r1.fa"
expect_error score-probe-nested "not both" "$tavrel" score --forward "$fwd@450" --reverse "$rev@663" --probe "$fwd@500" --inner-forward "$fwd@460" --inner-reverse "$rev@600" "$work/r1.fa"
expect_error score-beyond "the --reverse site ends after the sequence" "$tavrel" score --forward "$fwd@450" --reverse "$rev@690" "$work/r1.fa"
expect_error score-position "positions start at 1" "$tavrel" score --forward "$fwd@0" --reverse "$rev@663" "$work/r1.fa"

# design: the penalty terms of each result, and the drawing of the top results
"$tavrel" design "$work/two.fa" --max 2 --params "$work/loops.txt" --svg "$work/design.svg" >"$work/design.tsv" 2>"$work/err" ||
  fail "design-svg: exit status ($(cat "$work/err"))"
grep -q $'\tpenalties$' "$work/design.tsv" || fail "design-penalties: no penalties column"
awk -F'\t' 'NR > 1 && $NF !~ /^template_loops=[0-9.]+$/ { bad = 1 } END { exit bad }' "$work/design.tsv" ||
  fail "design-penalties: a result without its template loop term"
grep -q '</svg>' "$work/design.svg" 2>/dev/null || fail "design-svg: no complete SVG written"
[ "$(grep -c '<title>template loop ' "$work/design.svg")" -gt 0 ] || fail "design-svg: no template loop drawn"
[ "$(grep -c '<title>forward ' "$work/design.svg")" -eq 4 ] || fail "design-svg: not two forward primers per record"
expect_error design-svg-dir "cannot write" "$tavrel" design "$work/two.fa" --max 2 --svg "$work/nodir/x.svg"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all tool checks passed"
