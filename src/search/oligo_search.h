// The oligo search of one strand: scan every start and length of the strand's window and keep
// the candidates that pass the enabled tests (select mode), or re-examine the oligos already
// in the strand's lists; then the passes over other files and consensus alignments, the
// per-mille scores and the per-method retention rules (one oligo per start, no overlaps, a
// result limit in background mode).
//
// TaqMan and beacon searches judge every candidate as a primer and as a probe at once and
// fill both lists of the strand; every other method fills one list: the probe list for the
// probe-side methods, the primer list otherwise.
#pragma once

#include "search/records.h"
#include "search/search_expert.h"
#include "search/search_progress.h"
#include "template/reader.h"
#include "util/progress.h"

namespace tavrel {

// Searches one strand. `sink` receives the progress (may be null); readerA serves the
// other-file pass, readerB the consensus pass (either may be null). Returns whether the
// strand now has results: its probe list for the probe-only methods, else its primer list
// (and for TaqMan and beacons its probe list as well).
bool searchForOligonucleotides(SearchExpert& e, bool upper, ProgressSink* sink, Reader* readerA, Reader* readerB);

// The list the general methods fill: the probe list for the probe-side methods and for TaqMan
// probes between selected primers, the primer list otherwise.
OwnedList<Oligo*>& resultList(SearchExpert& e, bool upper);

// Retention rules, exposed for the tests.
void admitCandidate(SearchExpert& e, List<Oligo*>& list, Oligo* x);
void addResult(SearchExpert& e, List<Oligo*>& list, Oligo* x);
// Unlinks the worst oligo and returns it (null for an empty list; the caller owns it): walking
// the list with a running minimum m (from 32767, the integer part of each new candidate's
// score), the last oligo whose score is at most m.
Oligo* takeWorst(List<Oligo*>& list);
// The same, deleting the oligo.
void removeWorst(List<Oligo*>& list);
// The oligos it drops go to the engine's `dropOligo` when an owner is given, else are deleted.
void keepNonOverlapping(List<Oligo*>& list, SearchExpert* owner = nullptr);

}  // namespace tavrel
