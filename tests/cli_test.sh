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
expect_ok thermo-dG-25 $'^AAAAA\t5\t-26.96\t-80.60\t-2.93\t' "$tavrel" thermo AAAAA
expect_ok thermo-context $'^ACGT\t' "$tavrel" thermo ACGT --context GACGTC
expect_error thermo-letter "not a nucleotide code" "$tavrel" thermo ACGQ
expect_error thermo-negative-conc "--conc must be above zero" "$tavrel" thermo ACGT --conc -5
expect_error thermo-negative-na "--na must not be negative" "$tavrel" thermo ACGT --na -1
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
expect_error graph-negative-conc "--conc must be above zero" "$tavrel" graph "$work/t.fa" --curve tm --window 5 --conc -1
expect_error graph-svg-dir "cannot write" "$tavrel" graph "$work/t.fa" --curve gc --window 5 --svg "$work/nodir/x.svg"

# dimer
expect_ok dimer-self $'^3\'_end_of_A\tyes\t-6.36\t-8.1\t4\t4\t7\t10$' "$tavrel" dimer TTTTTTGGCC
expect_ok dimer-self-drawing $'^#   5\' TTTTTTGGCC 3\'\n#            \\|\\|\\|\\|\n#         3\' CCGGTTTTTT 5\'' "$tavrel" dimer TTTTTTGGCC
expect_ok dimer-pair $'^3\'_end_of_B\tyes\t-25.04\t56.2\t16\t16\t1\t16$' "$tavrel" dimer ACGTTGCAAGGCTAGC GCTAGCCTTGCAACGT
expect_ok dimer-loop '"stems_A":\[\[1,2\],\[4,5\]\]' "$tavrel" dimer GCAGC TTCGAGCAGC --format json
expect_ok dimer-none $'^anywhere\tno\t' "$tavrel" dimer AAAACCCAAAC AACCCAAACCA
expect_ok dimer-temp $'^anywhere\tyes\t-5.19\t' "$tavrel" dimer TTTTTTGGCC --temp 37
expect_error dimer-letter "oligo B 'ACGJ': 'J' is not a nucleotide code" "$tavrel" dimer ACGT ACGJ
expect_error dimer-three "at most two oligos" "$tavrel" dimer ACGT ACGT ACGT
expect_error dimer-rna "covers DNA only" "$tavrel" dimer ACGT --rna
expect_error dimer-none-given "no oligo given" "$tavrel" dimer

# hairpin
expect_ok hairpin-best $'^most_stable\tyes\t-4.54\t80.6\t4\t4\t1\t12$' "$tavrel" hairpin GCGCTTTTGCGC
expect_ok hairpin-drawing $'#   5\' GCGCTT\n#      \\|\\|\\|\\|  \\)\n#   3\' CGCGTT' "$tavrel" hairpin GCGCTTTTGCGC
expect_ok hairpin-3end $'^at_3\'_end\tyes\t' "$tavrel" hairpin GCGCTTTTGCGC
expect_ok hairpin-all $'^1\tyes\t-15.06\t94.8\t11\t13\t3\t30$' "$tavrel" hairpin GGGCGCAAGCGCCCATTTGGGCGCTTTTGCGCCCAA --all
expect_ok hairpin-json '"loop_scale":2.0282' "$tavrel" hairpin GCGCTTTTGCGC --format json
expect_ok hairpin-short $'^most_stable\tno\t' "$tavrel" hairpin GCGCT
# At 10 mM Na+ without Mg2+ the loop scale is held at its floor: no loop can form.
expect_ok hairpin-low-salt $'^most_stable\tno\t' "$tavrel" hairpin GCGCTTTTGCGC --na 10 --mg 0
expect_ok hairpin-rna $'^most_stable\tyes\t' "$tavrel" hairpin GGGUUUUUUUCUC --rna --temp 0
expect_error hairpin-two "one sequence at a time" "$tavrel" hairpin ACGTAC ACGTAC
expect_error hairpin-letter "not a nucleotide code" "$tavrel" hairpin ACGT.AC

# duplex
printf '>site\nTTGACGGATCCAGTCGATGCACCTGAGGTACTTAGCCAAGTT\n' >"$work/site.fa"
expect_ok duplex-perfect $'\tyes\t-154.28\t-417.80\t-29.71\t58.8\t20\t20\t11\t30$' "$tavrel" duplex TACCTCAGGTGCATCGACTG --template "$work/site.fa" --pos 11
expect_ok duplex-mismatch '"pairs":19,"span":20' "$tavrel" duplex TACCTCAGGTACATCGACTG --template "$work/site.fa" --pos 11 --format json
expect_ok duplex-parallel $'\tyes\t-163.68\t-445.60\t-30.82\t58.5\t20\t20\t11\t30$' "$tavrel" duplex CAGTCGATGCACCTGAGGTA --template "$work/site.fa" --pos 11 --parallel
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
expect_ok restrict-json '"name":"EcoRI","site":"GAATTC","positions":\[1,17\]' "$tavrel" restrict "$work/r.fa" --enzymes EcoRI --format json
expect_error restrict-unknown "unknown enzyme 'Foo'" "$tavrel" restrict "$work/r.fa" --enzymes EcoRI,Foo
expect_error restrict-bad-site "bad-enzymes.txt:2: 'Q' is not an IUPAC nucleotide code" "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/bad-enzymes.txt"
expect_error restrict-no-enzyme-file "cannot read" "$tavrel" restrict "$work/r.fa" --enzyme-file "$work/missing.txt"
expect_error restrict-region-beyond "--region ends after sequence 'r'" "$tavrel" restrict "$work/r.fa" --region 5-100
expect_error restrict-region-form "--region must be A-B" "$tavrel" restrict "$work/r.fa" --region 5
expect_error restrict-region-order "1 <= A <= B" "$tavrel" restrict "$work/r.fa" --region 9-3
expect_error restrict-region-circular "cannot be combined" "$tavrel" restrict "$work/r.fa" --region 1-5 --circular
expect_error restrict-max-sites "--max-sites must be at least 1" "$tavrel" restrict "$work/r.fa" --max-sites 0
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
expect_error unknown-option "unknown option --bogus" "$tavrel" thermo ACGT --bogus

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all tool checks passed"
