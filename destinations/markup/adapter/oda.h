// MARKUP.ODA: the adapter of a tagset-driven destination. It derives from
// GENDOC.ODA and owns what every document of the destination shares: the
// tagset and its strings, the event table (lent as a pointer), the
// dictionaries, the style list and the two host sub-contexts. It owns one
// markup document per output file; the body is the generic level's document.
//
// Files: oda.cpp (the class, new, delete, the attributes, the device
// accessor), oda_procedure.cpp (init, term, end_run), oda_files.cpp
// (close_files, the closing of one document, dirf).
#pragma once
#include <cstdint>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/markup/document/event_table.h"
#include "host/methods.h"

struct TaskContext;
struct Submission;

constexpr int32_t kMarkupDeviceMax = 30;

// The file kinds of a destination's documents, as notices and documents
// (3324) number them.
enum class MarkupFile : int32_t { body = 1, contents, pages, frame, stylesheet, code, data };

struct MarkupOdaData : GenOdaData {
  // The documents other than the body (the body is GenOdaData::document),
  // by file kind - 2: contents, pages, frame, style sheet, code, data.
  Object* files[6];
  Object* style_list;   // styles replaced while documents still used them
  Object* memory;       // 3028: holds "options" and "byvars"
  Object* byvars;
  Object* iterations;   // 3785
  Object* streams;      // 3227
  Object* options;      // 3885
  Object* tagset;       // 3136
  Object* strings;      // 3698
  EventTable* events;   // 2718: lent to every document
  TaskContext* tag_context;         // "_O_TAGS"
  TaskContext* expression_context;  // "_O_TRWH"
  Submission* submission;           // the tag context's statement submission
  int32_t contents_depth;
  int32_t page_open;
  int32_t title_started_page;
  int32_t output_on_page;
  int32_t in_procedure;
  int32_t options_pending;  // options_set waits for the body document
  int64_t notice_kind;      // 103: the body's content kind
  int32_t device_length;    // 771; 0: the host's device option
  char device[kMarkupDeviceMax];
};

inline MarkupOdaData* markup_oda(Object* self) {
  return reinterpret_cast<MarkupOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}
// The document of a file kind (the body included), or null.
Object* markup_oda_file(MarkupOdaData* d, MarkupFile kind);

// Ends and closes one document when it is open: its end is written only while
// the tagsets' context lives (else message 743 names the destination).
Status markup_close_document(Object* self, Object* document);

#define MARKUP_ODA_METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)
MARKUP_ODA_METHOD(mupoda_init);
MARKUP_ODA_METHOD(mupoda_term);
MARKUP_ODA_METHOD(mupoda_end_run);
MARKUP_ODA_METHOD(mupoda_close_files);
MARKUP_ODA_METHOD(mupoda_dirf);
