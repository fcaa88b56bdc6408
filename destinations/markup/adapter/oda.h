// MARKUP.ODA: the adapter of a tagset-driven destination. It derives from
// GENDOC.ODA and owns what every document of the destination shares: the
// tagset and its strings, the event table (lent as a pointer), the
// dictionaries, the style list and the two host sub-contexts. It owns one
// markup document per output file; the body is the generic level's document.
//
// Files: oda.cpp (the class, new, delete, the attributes, the device
// accessor), oda_texts.cpp (the file names, URLs and titles it keeps),
// oda_procedure.cpp (init, term, end_run), oda_files.cpp (close_files, the
// closing of one document, dirf), oda_presentation.cpp (the request items,
// the tagset and the style), oda_opening.cpp (the documents and the events
// that open them), oda_new_body.cpp (new_body and the client notices).
#pragma once
#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/generic/include/text/visited_levels.h"
#include "destinations/markup/document/event_table.h"
#include "host/classes/methods.h"

struct TaskContext;
struct Submission;

constexpr int32_t kMarkupDeviceMax = 30;

// Numbers of the tagset events the adapter sends by number.
namespace mupevent {
constexpr int32_t anchor = 4;
constexpr int32_t branch = 9;
constexpr int32_t byline = 11;
constexpr int32_t leaf = 54;
constexpr int32_t output = 61;
constexpr int32_t bygroup = 101;
constexpr int32_t start_generic_tag = 127;
constexpr int32_t end_generic_tag = 128;
constexpr int32_t generic_attribute = 129;
constexpr int32_t generic_data = 130;
constexpr int32_t proc = 64;
constexpr int32_t proc_branch = 177;
}  // namespace mupevent

// The file kinds of a destination's documents, as notices and documents
// (3324) number them.
enum class MarkupFile : int32_t { body = 1, contents, pages, frame, stylesheet, code, data };

// The texts the adapter keeps, each served as the attribute in the comment.
// The attributes of the adapter's texts, in the order of MupText: names,
// addresses and titles of any length, each read and set alike.
#define MUPODA_TEXT_ATTRIBUTES(X)                                                                              \
  X(body_title_text) X(body_base) X(file_label) X(body_url_text) X(body_extension) X(body_url_base)            \
  X(body_url_extension) X(contents_title_text) X(contents_file_path) X(contents_url_text) X(pages_title_text) \
  X(pages_file_path) X(pages_url_text) X(frame_title_text) X(frame_path) X(frame_url_text)                    \
  X(stylesheet_title_text) X(stylesheet_file) X(stylesheet_ref) X(code_title_text) X(code_file) X(code_url)   \
  X(data_title_text) X(data_file_path) X(data_url_text) X(path_path) X(path_url) X(gpath_path) X(gpath_url)  \
  X(element_name) X(tagset_name) X(archive) X(codebase) X(author) X(operator_name) X(alias)                   \
  X(by_output_name) X(by_output_label) X(by_output_contents_label) X(view_kind_label)

enum class MupText : int32_t {
  body_title,      // 3068
  body_base,       // 1008
  body_file,       // 2023
  body_url,        // 3325
  body_extension,  // 1009
  body_url_base,   // 1010
  body_url_ext,    // 1011
  contents_title,  // 3075
  contents_file,   // 3040
  contents_url,    // 3041
  pages_title,     // 3074
  pages_file,      // 3038
  pages_url,       // 3039
  frame_title,     // 3076
  frame_file,      // 971
  frame_url,       // 3042
  sheet_title,     // 3066
  sheet_file,      // 2047
  sheet_url,       // 2048
  code_title,      // 3070
  code_file,       // 2139
  code_url,        // 2651
  data_title,      // 3072
  data_file,       // 268
  data_url,        // 3037
  path,            // 1870
  path_url,        // 1881
  gpath,           // 1012
  gpath_url,       // 1014
  style_name,      // 880
  tagset_name,     // 3103
  archive,         // 1645
  codebase,        // 1030
  author,          // 2608
  operator_name,   // 2611
  alias,           // 1815
  by_name,         // 2986
  by_label,        // 2987
  by_contents,     // 2988
  view_label,      // 3671
  count
};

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
  int64_t body_number;      // the number of the current body file, -1 none
  textout::OwnedText texts[static_cast<int32_t>(MupText::count)];
  Object* previous_style;   // the style replaced while documents used it
  char* tagset_note;        // written to the log when presentation ends
  int32_t path_kind;        // 1880
  int32_t gpath_kind;       // 1882
  int32_t style_flag;       // 1879
  int32_t session_numbered;
  int32_t footnotes_written;  // the page's footnotes are out
  int32_t output_event_sent;
  int32_t bygroup_open;
  // Whether each open nested object made a contents entry, by object depth
  // (pool memory, grown by doubling).
  uint8_t* object_entries;
  int32_t object_capacity;
  int32_t object_depth;
  // The page state of the output flow: a page open before `init` counts
  // until presentation makes a body; the page number and counter.
  int32_t page_waiting;
  int32_t page_number;
  int32_t page_counter;
  textout::VisitedLevels visited;  // the path levels given a contents entry
  textout::OwnedText href;         // the last reference `full_href` built
  int32_t device_length;    // 771; 0: the host's device option
  char device[kMarkupDeviceMax];
};

inline MarkupOdaData* markup_oda(Object* self) {
  return reinterpret_cast<MarkupOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}
// The document of a file kind (the body included), or null.
Object* markup_oda_file(MarkupOdaData* d, MarkupFile kind);

std::string_view markup_oda_text(const MarkupOdaData* d, MupText t);
Status markup_oda_set_text(Object* self, MupText t, std::string_view text);
void markup_oda_free_texts(Object* self);
// The id a text is served under, and the text of an id (count when none).
int16_t markup_oda_text_id(MupText t);
MupText markup_oda_text_of(int16_t id);

// Client notices: whether the session asks for them, a file opened (16) or
// closed (32), a line of text.
bool markup_notices_on();
Status markup_send_file_notice(Object* document, int32_t file_kind, int64_t default_kind, int32_t argument);
Status markup_send_line_notice(Object* document, std::string_view line, int64_t default_kind, int32_t argument);

// Ends and closes one document when it is open: its end (doc_end with the end
// flag) is written only while the tagsets' context lives (else message 743
// names the destination); a file its stream announces gets its closed notice.
Status markup_close_document(Object* self, Object* document, int32_t file_kind, int32_t end_flag);

YOL_METHOD(mupoda_init);
YOL_METHOD(mupoda_term);
YOL_METHOD(mupoda_end_run);
YOL_METHOD(mupoda_close_files);
YOL_METHOD(mupoda_dirf);
YOL_METHOD(mupoda_presentation);
YOL_METHOD(mupoda_new_body);
YOL_METHOD(mupoda_text);
YOL_METHOD(mupoda_add_output);
YOL_METHOD(mupoda_add_output_event);
YOL_METHOD(mupoda_end_output);
YOL_METHOD(mupoda_add_object);
YOL_METHOD(mupoda_end_object);
YOL_METHOD(mupoda_element);
YOL_METHOD(mupoda_byline);
YOL_METHOD(mupoda_byvars);
YOL_METHOD(mupoda_full_href);
YOL_METHOD(mupoda_make_dir);
YOL_METHOD(mupoda_end_dir);
YOL_METHOD(mupoda_setup);
YOL_METHOD(mupoda_new_page);
YOL_METHOD(mupoda_bygroup);
YOL_METHOD(mupoda_system_titles);
YOL_METHOD(mupoda_new_title);
YOL_METHOD(mupoda_title);
YOL_METHOD(mupoda_graph_titles);

// The tagsets' sub-contexts are named, and a context of a name already made
// under the same parent is the one there: the destinations of one keyword
// share them. Each destination counts itself in when it takes one, and the
// last one to leave ends it.
Status markup_join_context(TaskContext* parent, std::string_view name, int32_t size, TaskContext** out);
void markup_leave_context(TaskContext** context);

// Helpers the output-flow files share.
// A reference built by `full_href` (sent to the adapter) with the given items.
Status markup_reference(Object* self, std::vector<AttributeItem> items, std::string* out);
// An item's value as an integer (following continuations), else `fallback`.
int64_t markup_number(int32_t count, AttributeItem* items, int16_t id, int64_t fallback = 0);
// The text of a string handle through a string manager, as it was written
// (empty for none).
std::string markup_string(Object* strings, const void* handle);
// A text or int32 attribute of a document (empty or 0 when it has none).
std::string markup_doc_text(Object* document, int16_t id);
int32_t markup_doc_int(Object* document, int16_t id);
// Sends an event to the body document (nothing without a body).
Status markup_body_event(MarkupOdaData* d, std::vector<AttributeItem> items);
// The anchor event for the body's current anchor name.
Status markup_anchor_event(MarkupOdaData* d);
// The link text of a style's environment ("body" when it has none).
Status markup_link_text(MarkupOdaData* d, std::string_view style, std::string* out);
