// PRINTER.ODA: the adapter of the printer destination. It derives from
// GENDOC.ODA, which reads the options, creates the printer document and
// writes the titles; this level adds the file kind reported for each output,
// the new-body rules and the title cache of the page starts.
//
// Files: oda.cpp (the class, new, delete, presentation, renew,
// has_after_notes), oda_body.cpp (init, setup, new_body).
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/classes/methods.h"

constexpr int32_t kPsoTitleCache = 25;

// Kinds of file reported for each output object.
namespace psofile {
constexpr int32_t postscript = 0x2000;
constexpr int32_t pcl = 0x20000;
constexpr int32_t pdf = 0x40000;
}  // namespace psofile

// New-body modes (GenOdaData::newfile): where a new document body begins.
namespace psobody {
constexpr int32_t init = 1;
constexpr int32_t setup = 2;
constexpr int32_t page = 3;
constexpr int32_t by_group = 5;
}  // namespace psobody

// One title written at a page start, kept to be written again on the next.
struct PsoCachedTitle {
  GenString text;
  int32_t justification;
  uint8_t title_data[14];
  int32_t space_before, space_after, lines_needed;  // 371, 280, 619
};

struct PsoOdaData : GenOdaData {
  int32_t file_kind;           // psofile, reported for each output object
  int32_t contents_directories;
  int32_t no_file;
  int32_t initialised;
  int32_t cached_at_page_start;
  PsoCachedTitle titles[kPsoTitleCache];
  GenString byline;
  uint32_t messages_once;      // bit 0: message 717
  GenString last_reference;
  int32_t reference_made;      // the first make_ref asked for a reference number
  int32_t pending_kind;        // a page-now kind asked with a begin-only request, and the page it was asked at
  int32_t pending_kind_page;
  int32_t* visited;            // the path levels that got their contents entry (pool memory)
  int32_t visited_count;
  int32_t visited_capacity;
};

inline PsoOdaData* pso_oda(Object* self) {
  return reinterpret_cast<PsoOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

// The guard of the adapter's operations: 0x8012213F once the document failed
// (logged here only when reading the document's state fails).
Status psooda_guard(PsoOdaData* d);
// The end of an operation: a failure other than 0x8012213F logged once;
// negative statuses become 0x8012213F.
Status psooda_tail(Status s);
// The destination label of a new body in pdfmark output (oda_label.cpp):
// the last destination's name kept as the body's reference label before its
// page starts, and after it a destination named by the document's reference
// label at the top of the output (a new reference when the label named the
// last destination already).
void psooda_keep_label(Object* self, PsoOdaData* d);
Status psooda_label_step(Object* self, PsoOdaData* d);
// Clears the title cache.
void psooda_clear_titles(Object* self, PsoOdaData* d);

// The style of a title paragraph: "NoteContent" for a note directive (the
// first '%' followed by "z", a digit and "z", or "-", a digit and "z", with
// at least three characters after the '%'), "ProcTitleFixed" when the title's
// data asks for a fixed font, else "ProcTitle".
std::string_view pso_title_style(std::string_view text, const uint8_t* title_data);
// The title cache entry of title `index` of `count` (at `position` when not
// 0); -1 outside the cache: such a title is written but not kept.
int32_t pso_title_cache_entry(int32_t index, int32_t count, int32_t position);

YOL_METHOD(psooda_add_dir);
YOL_METHOD(psooda_title);
YOL_METHOD(psooda_new_title);
YOL_METHOD(psooda_system_titles);
YOL_METHOD(psooda_byline);
// Whether the page just begun (numbered `page`) is left blank for the
// page-now kind: always for one blank page, for the even or odd kinds by the
// number, for any other kind when the request gave no new number.
bool pso_leave_blank(int32_t kind, int32_t page, int32_t remembered);
YOL_METHOD(psooda_new_page);
YOL_METHOD(psooda_make_dir);
YOL_METHOD(psooda_end_dir);
YOL_METHOD(psooda_add_object);
YOL_METHOD(psooda_end_object);
YOL_METHOD(psooda_init);
YOL_METHOD(psooda_setup);
YOL_METHOD(psooda_new_body);
