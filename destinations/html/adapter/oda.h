// HTML.ODA: the HTML destination's adapter. It takes the HTML options, chooses
// the style, opens the body, style-sheet, contents, pages, code and frame
// files (one HTML.DOCUMENT each), names anchors and builds links to them.
//
// Its fields follow the generic adapter's (`GenOdaData`) in the block every
// level shares. `presentation` never passes the call on, so it sets what the
// generic adapter's would: the selection record, the style, the ready flag,
// the new-file mode and the document (the body, which 765 answers).
// Source files: oda.cpp (the class, new, delete, attributes, closing files and
// notices), oda_closing.cpp (ending the output and the run),
// oda_presentation.cpp (the options and files), oda_refs.cpp (anchor names,
// links, the on-load count), oda_switching.cpp (body files switched by the
// new-file mode), oda_pages.cpp (pages, titles and contents entries).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/generic/include/text/visited_levels.h"
#include "host/classes/methods.h"

// The adapter's owned texts, by attribute.
enum class OdaText : int32_t {
  anchor,          // 555
  pending_anchor,  // 2024
  code_file,       // 2139
  code_url,        // 2651
  body_base,       // 1008
  body_extension,  // 1009
  body_url_base,   // 1010
  body_url_ext,    // 1011
  sheet_file,      // 2047
  sheet_url,       // 2048
  archive,         // 1645
  codebase,        // 1030
  path,            // 1870
  path_url,        // 1881
  gpath,           // 1012
  gpath_url,       // 1014
  folder_text,     // 1017
  href,            // the last link full_href built (any length)
  count
};

constexpr int32_t kDeviceMax = 30;

struct HtmlOdaData : GenOdaData {
  Object* body;
  Object* contents;  // 295
  Object* pages;     // 1007
  Object* style;     // the current style
  Object* previous_style;
  Object* string_manager;  // for looking styles up by name
  Object* saved_styles;    // collection.list of replaced styles
  textout::OwnedText texts[static_cast<int32_t>(OdaText::count)];
  int64_t attribute_list;
  int64_t parameter_list;
  int64_t anchor_counter;
  int64_t body_counter;  // -1 when the body name had no number
  int32_t path_kind;     // 1880
  int32_t gpath_kind;    // 1882
  int32_t page_has_output;  // 1016
  int32_t style_sheet;      // 1879
  int32_t new_file_mode;    // kept with the generic adapter's 559
  int32_t companion;        // 2327
  int32_t default_name;
  int32_t frame_mode;
  int32_t anchor_set;
  int32_t title_anchor;
  int32_t output_since_switch;
  int32_t path_once;
  int32_t presented;
  // The on-load count of this adapter's body page: one body's doc_end cannot
  // reset another destination's count.
  int32_t onload;
  int32_t device_length;  // 771; 0: the host's device option
  char device[kDeviceMax];
  int32_t new_output;         // an output object started and its anchor is still to be placed
  int32_t byline_anchor;      // the pending anchor belongs to a by-group view
  int32_t contents_depth;     // levels of the contents list below the file's own
  int32_t footnotes_written;  // the page's footnotes are out
  int32_t pages_list_open;    // the pages file's list of the current step's pages is open
  // The output-path levels that got their contents entry, by level number,
  // with whether the server heard of them (pool memory, grown by doubling).
  textout::VisitedLevels visited;
};

// The adapter level of an HTML.ODA object (or of a subclass).
inline HtmlOdaData* html_oda(Object* self) {
  return reinterpret_cast<HtmlOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}
// Makes the body the document the generic adapter hands events to (765).
void oda_set_body(HtmlOdaData* h, Object* body);
std::string_view oda_text(const HtmlOdaData* h, OdaText t);
Status oda_set_text(Object* self, OdaText t, std::string_view text);

// Sets an attribute of the generic adapter that HTML.ODA passes on unchanged;
// a parent without it is no failure.
Status oda_pass_on(Object* self, const AttributeItem& item);
// The session's counter of default-named body files.
int64_t oda_default_name_counter();
void oda_set_default_name_counter(int64_t value);

// Splits a file name (yolext mode 0, 1 or 3) into base, trailing number (-1
// when none) and extension, applying the default-name rule of bases that end
// in "quvhtm".
struct NameParts {
  std::string base;
  int64_t number = -1;
  std::string extension;
  bool default_name = false;
};
Status oda_break_name(int32_t mode, std::string_view name, NameParts* out);

// The notice of one file to the results window, when the session has one.
void oda_announce(Object* document, int32_t kind, int32_t sub_kind);
void oda_announce_line(std::string_view text);
// Closes one of the adapter's documents (kind 1 body, 2 contents, 3 pages).
Status oda_close_document(Object* document, int32_t kind);
// The destination's label for messages ("HTML" when it has none).
std::string oda_label(Object* self);
// A document's file-name kind (527 physical, 526 fileref, 1866 catalog), 0 when unknown.
int32_t oda_file_kind(Object* document);
// Logs a failure that was not reported yet.
void oda_log_failure(Status s);
// Creates an HTML.DOCUMENT in the adapter's task with the given items.
Status oda_new_document(Object* self, std::span<AttributeItem> items, Object** out);

YOL_METHOD(htmoda_presentation);
YOL_METHOD(htmoda_make_ref);
YOL_METHOD(htmoda_set_anchor);
YOL_METHOD(htmoda_full_href);
YOL_METHOD(htmoda_set_onload);
YOL_METHOD(htmoda_get_onload);
YOL_METHOD(htmoda_end_output);
YOL_METHOD(htmoda_end_run);
YOL_METHOD(htmoda_term);
// oda_switching.cpp
YOL_METHOD(htmoda_new_body);
YOL_METHOD(htmoda_init);
YOL_METHOD(htmoda_add_output);
YOL_METHOD(htmoda_directory_start);
// oda_pages.cpp
YOL_METHOD(htmoda_setup);
YOL_METHOD(htmoda_title);
YOL_METHOD(htmoda_make_dir);
YOL_METHOD(htmoda_end_dir);
YOL_METHOD(htmoda_add_object);
YOL_METHOD(htmoda_end_object);
YOL_METHOD(htmoda_new_page);
YOL_METHOD(htmoda_new_title);
YOL_METHOD(htmoda_byline);
YOL_METHOD(htmoda_bygroup);
YOL_METHOD(htmoda_system_titles);
