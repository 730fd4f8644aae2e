// Alignment lists of consensus oligos: copying and clearing them, and the common layout in
// which the application shows all sites of one oligo.
//
// The layout has a master line (the oligo, widened with '-' wherever some site has an extra
// letter) and one line per alignment record, as long as the master, showing the complement
// of the site letter under each oligo letter it pairs with and '-' elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/list.h"
#include "search/records.h"

namespace tavrel {

// A new list with a copy of every record in the same order (texts duplicated); the caller
// owns it. Null for null.
List<TAlignment*>* copyAlignments(const List<TAlignment*>* list);

// Deletes every record and node, leaving the list empty. Null is allowed.
void clearAlignments(List<TAlignment*>* list);

struct AlignmentLayout {
  std::string master;               // the oligo's own line
  std::vector<std::string> lines;   // one per record, in list order, each as long as master
};

// The layout of the oligo of `length` letters at template index `start` on the given strand.
//
// Oligo letters: template letters start .. start + length - 1 read 5' to 3' on the oligo's
// strand (complemented and reversed when not upper); positions outside the template read as
// '*' and a negative length is 0.
// Master line: each record has a cursor into its oligo text. Until every oligo letter is
// placed: when some record has '-' at its cursor, append '-' and advance the cursor of every
// such record; otherwise append the next oligo letter and advance every cursor. A cursor past
// the end of its text counts as no gap.
// Record lines: walking the master with a cursor k into the record's texts, where the master
// character equals oligo text[k], write complementBase of the upper-case site text[k] and
// advance k; elsewhere '-'. Once k passes the end of the oligo text the rest is '-'; a site
// text shorter than the oligo text gives '-' where it has no letter.
// A null list gives the master line of the oligo letters and no record lines; a null record
// is laid out as one with empty texts.
AlignmentLayout layoutAlignments(const char* sequence, std::int32_t sequenceLength, bool rna,
                                 const List<TAlignment*>* list, std::int32_t start,
                                 std::int32_t length, bool upper);

}  // namespace tavrel
