// MARKUP.DOCUMENT: one output file written by a tagset. The text-output
// document below it owns the stream, the buffers and the cleaning; this level
// binds the tagset (given, or found by name), copies its settings, answers
// the text-output level's questions (the file code, the special characters)
// and runs the tagset's events (`event_out`).
//
// A document made by the markup adapter borrows the adapter's tagset, string
// manager, event table and dictionaries; a document made without one (a graph
// description, a test) makes and owns its own, and its delete frees exactly
// what it owns.
//
// Files: document.cpp (the class, attributes, delete), document_new.cpp
// (new and open), document_tagset.cpp (the tagset: lookup, settings,
// get_file_code, reset_tagset, get_special_chars), document_events.cpp
// (event_out over the document).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/text/document.h"
#include "destinations/markup/document/byte_rule.h"
#include "destinations/markup/document/document_stamps.h"
#include "destinations/markup/document/event_call.h"
#include "destinations/markup/document/event_send.h"
#include "destinations/markup/include/tagset_lookup.h"
#include "host/classes/methods.h"

struct TaskContext;
struct TagsetState;
struct Submission;

// What the document owns itself (a document made without an adapter).
namespace markup_owns {
constexpr int32_t tagset = 0x01;
constexpr int32_t strings = 0x02;
constexpr int32_t dictionaries = 0x04;
constexpr int32_t tag_context = 0x08;  // counted as one of its users
constexpr int32_t expression_context = 0x10;
}  // namespace markup_owns

// The texts the document keeps, each under its attribute.
enum class MarkupText : int32_t {
  base_name,    // 1023
  url,          // 551
  title,        // 292
  split,        // 396
  space,        // 1780
  empty,        // 653
  release,      // 613
  long_release, // 2739
  date,         // 1338
  time,         // 2738
  creator,      // 2768
  creator_user, // 3244
  creator_host, // 2774
  output_name,  // 2942
  output_label, // 2943
  colcount,     // 2542
  procedure,    // 946
  note,         // 3064
  tagset_name,  // 3103
  zoned_date,   // 3637
  zoned_time,   // 3638
  raw_open,     // 3748
  raw_close,    // 3749
  count
};

struct MarkupDocData : GenioDocData {
  textout::OwnedText texts[static_cast<int32_t>(MarkupText::count)];
  Object* tagset;          // 3136
  Object* strings;         // the string manager of the tagset's texts
  Object* default_event;
  Object* cellspec_event;  // "cellspec", or the default event
  Object* memory;          // the tagset's memory variables ("options" holds the options)
  Object* iterations;
  Object* streams;         // 4048
  Object* options;
  void* resolver;          // 764: the dynamic-variable resolver
  int64_t resolver_data;   // 2485
  EventCallState* calls;   // the event table (own or the adapter's), flag stack, blocked events
  TagsetState* statements; // the statements' memory variables and streams (made at the first run)
  int32_t owns;            // markup_owns bits
  int32_t kind;            // 3324: 1 body ... 7 data
  int32_t indentation;
  int32_t indent_step;     // 954
  int32_t started;
  int32_t event_count;
  int32_t stacked_columns_field;          // 2753
  int32_t file_code;       // 2751
  int32_t embedded_stylesheet;
  int32_t hierarchical_data_field;          // 3047
  int32_t ext_graph_instance;         // 3695
  int32_t html4;           // the tagset's name asks for HTML 4
  ByteRule byte_rule;      // what bytes the output type's format can hold (byte_rule.h)
  int32_t markup_graphics; // graphs are described as markup even with a drawing device
  std::vector<EventSend>* graph_events;  // what begin_create_graph left open (graph_kinds.h)
  int64_t content_flags;   // 3323
  void* format_list;       // 630
  TaskContext* expression_context;  // "_S_TRWH" (own documents)
  Submission* submission;
  TaskContext* tag_context;         // where tagsets are looked up
};

inline MarkupDocData* markup_doc(Object* document) {
  return reinterpret_cast<MarkupDocData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}
inline std::string_view markup_text(const MarkupDocData* d, MarkupText t) {
  return textout::owned_view(d->texts[static_cast<int32_t>(t)]);
}
Status markup_set_text(Object* doc, MarkupText t, std::string_view text);
// The text of a string handle of the tagset's string manager ("" for none).
std::string markup_handle_text(Object* strings, void* handle);


// What runs one list of an event's statements (the tagset interpreter,
// markup_run_statements), and what writes output pieces still pending at the
// end of a call (the interpreter writes its own: none). Tests may put their
// own in; an empty runner puts the interpreter back.
using MarkupEventRunner = std::function<Status(Object* document, const EventRun& run)>;
using MarkupPieceWriter = std::function<Status(Object* document)>;
void markup_set_event_runner(MarkupEventRunner runner, MarkupPieceWriter writer = {});
// The tagset interpreter run for the document, with the document's tagset
// state (made at its first run), and the end of that state (its streams
// deleted) when the document goes.
Status markup_run_statements(Object* document, const EventRun& run);
void markup_end_tagset_state(Object* document);
// The document of file kind `file` (1 body ... 7 data) of the document's
// adapter, or null (no adapter, or the adapter has none).
Status markup_file_document(Object* document, int32_t file, Object** found);
// Whether the document's event `number` would run statements (or record
// anything) for a start or a finish: a table's cell finishes mostly have
// nothing to run, and the caller then skips building the call.
bool markup_event_would_run(Object* document, int32_t number, bool finish);
// Whether the document's event `number` has statements for a finish (or a
// start) at all, blocked or not (see event_has_list).
bool markup_event_has_list(Object* document, int32_t number, bool finish);
// The variables the document's event `number` can read (see event_reads):
// a caller builds only the items that set those.
VariablesRead markup_event_reads(Object* document, int32_t number);

// The clock the date and time texts come from (tests choose theirs).
void markup_set_clock(const StampClock* clock);  // null: the machine's
const StampClock& markup_clock();

// The tagset of a document binds by name (get_file_code's lookup), with the
// fall-back to the default tagset; 507 and st::reported without one.
Status markup_bind_tagset(Object* self, std::string_view name);
// Reads the tagset's settings into the document (indent, flags, break-text
// settings, output type): `full` also sets the texts `new` sets.
Status markup_export_settings(Object* self, bool with_file_code);
// The event table, dictionaries and contexts of a document without adapter.
Status markup_own_stores(Object* self);
Status markup_borrow_stores(Object* self);
void markup_free_stores(Object* self);

YOL_METHOD(mupdoc_new);
YOL_METHOD(mupdoc_open);
YOL_METHOD(mupdoc_get_file_code);
YOL_METHOD(mupdoc_reset_tagset);
YOL_METHOD(mupdoc_get_special_chars);
YOL_METHOD(mupdoc_event_out);
// The file selectors (document_files.cpp), the text selectors
// (document_texts.cpp) and the inline ones (document_inline.cpp).
YOL_METHOD(mupdoc_doc_start);
YOL_METHOD(mupdoc_doc_end);
YOL_METHOD(mupdoc_contents_start);
YOL_METHOD(mupdoc_code_start);
YOL_METHOD(mupdoc_data_start);
YOL_METHOD(mupdoc_stylesheet_start);
YOL_METHOD(mupdoc_top_page);
YOL_METHOD(mupdoc_write_styles);
YOL_METHOD(mupdoc_write_style);
YOL_METHOD(mupdoc_yol_tag);
YOL_METHOD(mupdoc_put_string);
YOL_METHOD(mupdoc_no_clean);
YOL_METHOD(mupdoc_format_text);
YOL_METHOD(mupdoc_get_split);
YOL_METHOD(mupdoc_get_space);
YOL_METHOD(mupdoc_format_function);
YOL_METHOD(mupdoc_plain_inline);  // break_line, line, paragraph, map, pre and center
YOL_METHOD(mupdoc_list_start);
YOL_METHOD(mupdoc_list_end);
YOL_METHOD(mupdoc_list_entry);
YOL_METHOD(mupdoc_document_ref);
YOL_METHOD(mupdoc_area);
YOL_METHOD(mupdoc_image);
YOL_METHOD(mupdoc_href);
YOL_METHOD(mupdoc_onload_start);
YOL_METHOD(mupdoc_onload_end);
YOL_METHOD(mupdoc_onload_block);
YOL_METHOD(mupdoc_association_start);
YOL_METHOD(mupdoc_association_end);
YOL_METHOD(mupdoc_caption_start);
YOL_METHOD(mupdoc_caption_end);
YOL_METHOD(mupdoc_stacked_value_start);
YOL_METHOD(mupdoc_stacked_value_end);
YOL_METHOD(mupdoc_stacked_cell_start);
YOL_METHOD(mupdoc_stacked_cell_end);
// Graphs (document_graph.cpp, document_applet.cpp).
YOL_METHOD(mupdoc_grseg);
YOL_METHOD(mupdoc_begin_create_graph);
YOL_METHOD(mupdoc_end_create_graph);
