// FORMAT.QUVREPORT: writes the user formats that output uses into a
// report-model document (a markup document written through tagset events),
// whose reader cannot reach the host's format catalogs.
//
// Methods (besides those of YOL.FORMAT):
//   899  write            1776 the target document (type 12; without it, the
//                         first item's value), 269 the format (counted text,
//                         or int64 reference; without it, the format loaded),
//                         any number of items 138 out: each receives, as a
//                         counted text, the name the format is written under.
//                         The formats that its labels refer to are written
//                         first; then the mapping events 167 to 174 go to the
//                         target's `event_out` 2535. 0 also when the document
//                         held the format already.
//   3031 is_duplicate     [0] target, [1] format (text or reference), [2] out:
//                         the name to use (counted text). 0 when the document
//                         holds this very format under that name; 0x80008026
//                         when it is new there (now recorded under the name).
//   3548 compute_interval [0] a FormatRange; [1], [2], [3] out: counted texts
//                         closure, start and end (valid until the next range)
//
// The document keeps its record of written formats as its attribute 630: an
// associative array from the written name to where the format came from
// (library, catalog and the catalog entry's stamp); two formats are the same
// when all three are. A name taken by another format gets the suffix _A, _B,
// ... _Z, _BA ... (`singularize`). The array keeps its own copies of the
// records, so `yoldfmt` only deletes it.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/status.h"

// The events of the mapping of one format.
namespace map_event {
constexpr int32_t mapping = 167;
constexpr int32_t map_body = 169;
constexpr int32_t map_display_value = 170;
constexpr int32_t map_head = 171;
constexpr int32_t map_interval = 172;
constexpr int32_t map_options = 173;
constexpr int32_t map_relation = 174;
}  // namespace map_event

// Appends the n-th suffix (n >= 1: "_" and n - 1 in base 26 written with A to
// Z) to the name in its 32-character field; when name and suffix exceed 31
// characters the suffix takes the field's last places and the length is 32.
// Answers the new length.
int32_t singularize(char name[32], int32_t length, int32_t n);

// Frees a document's record of written formats: deletes the array. The pool is
// the document's; the array's records are its own. 0 for no array.
Status yoldfmt(Pool* pool, Object* written_formats);
