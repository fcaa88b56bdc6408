// The generic graph view GENDOC.STGGRAPHVIEW: its instance data and state,
// and the routines its files share. The view receives an output object's
// rows and writes the whole graph description (data section, style scheme,
// the template's own definition) as events to a graph document that runs
// the "statgraph" tagset; the destination's graph view decides beforehand,
// through the file attributes, whether that goes to two files, one file or
// the destination's own document.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "destinations/oda/include/view.h"
#include "destinations/statgraph/views/bound_method.h"
#include "destinations/statgraph/classes.h"
#include "host/core/status.h"
#include "yol/include/data_records.h"

// A DataTerm as the view keeps it: a copy of the template's record (the
// template may serve other outputs) with the view's match beside it. The
// variable dictionary maps names to these; the elements read the DataTerm.
struct SessionControlBlock;

struct ViewTerm {
  DataTerm term;
  StringHandle name;           // the term's name as the template knows it
  int32_t data_type;           // 1 character, 2 numeric
  const ColumnRecord* column;  // kind 5
  int32_t nobs;                // the column's "___NOBS___", 0 when none
  std::string format_name;     // the column's format name, at most 10 characters
  int64_t format_handle;
  int16_t formatted;           // 1: values are written through the format
};

// Bits of StgViewState::flags.
namespace stgview {
constexpr uint8_t first_delivery = 0x80;
constexpr uint8_t debug = 0x40;
constexpr uint8_t owns_map = 0x20;
}  // namespace stgview

// What the view keeps between calls; made on first use, freed by `delete`.
struct StgViewState {
  // The file attributes the destination's view sets before `setup`.
  std::string view_file_path;  // 527
  std::string view_file_ref;   // 3316
  std::string data_file_path;  // 3315
  std::string data_file_ref;   // 3317
  std::string graph_tagset;    // 3103
  Object* graph_document = nullptr;
  bool environment_open = false;
  int32_t row_count = 0;
  int32_t object_block_mode = 0;
  int32_t graph_width = 0;
  int32_t graph_height = 0;
  Object* term_map = nullptr;            // the variable dictionary
  std::vector<ViewTerm*> written;        // the terms each row writes, in order
  std::vector<ViewTerm*> terms;          // every copy made (freed with the view)
  Object* style = nullptr;               // the destination's style
  Object* value_stream = nullptr;        // values go straight here (two-file form)
  std::string row_text;                  // the value elements of the row being written there
  Object* event_attrs = nullptr;         // attribute pairs of the next event (item 3027)
  BoundMethod add_pair;                  // event_attrs' `add`, looked up once
  BoundMethod event_out;                 // the graph document's `event_out`, looked up per document
  std::vector<std::string> user_formats; // format names the host does not know, written before the definition
  std::vector<std::string> temp_files;   // files tempName made, removed when the view goes
  std::vector<std::string> temp_refs;    // their file references, released then
  uint8_t flags = 0;
  bool cleaned_up = false;               // the end (or the clean-up after a failure) ran
};

struct StgGraphViewData {
  ViewData view;
  StgViewState* state;
};

StgGraphViewData* stgview_data(Object* self);
// The view's state, made when missing (null when memory ran out).
StgViewState* stgview_state(Object* self);

// ---- The data section (stgdata.cpp) ----
// Writes "StatVariableList" and builds the view's own dictionary.
Status stgview_process_datatags(Object* self);
// Writes one value of one row; 0 except for a column type that holds no value.
Status stgview_process_value(Object* self, StgViewState* st, const ViewTerm* term, const uint8_t* row);
// The missing code of a double ("_", ".", "A"-"Z"), or 0 when it is a number.
char stgview_missing_code(double value);
// A number through its column's format, in the format's width (at most 300):
// false when the format cannot write it.
bool stgview_formatted_number(std::string_view format, int32_t width, int32_t decimals, double value,
                              std::string* out);
// The "format" text of a column: "name12.", "name12.2", "a.b", "name.".
std::string stgview_format_text(std::string_view name, int32_t width, int32_t decimals);

// ---- Render parameters, temporary names and image names (stgrender.cpp) ----
namespace stgrender {
constexpr int32_t applet = -1;
constexpr int32_t static_image = 7203;
}  // namespace stgrender
// The render kind and the image kind kept for a destination whose document
// accepts `option` (its kinds, comma-separated, the first the default); the
// session asks for `requested` ("STATIC" when empty).
Status stgview_render_parms(std::string_view requested, std::string_view option, int32_t* kind, std::string* kept);
// A new, empty file in the run's temporary folder, named "<unique>.<prefix>";
// its path, and a file reference of eight characters naming it.
Status stgview_temp_name(std::string_view prefix, std::string* path, std::string* fileref);
// A temporary file of the view (stgview_temp_name): it and its file
// reference go when the view goes, whatever happened.
Status stgview_make_temp(Object* view, std::string_view prefix, std::string* path, std::string* fileref);
// The folder a destination's location names for its images: a path as it
// stands; a file reference (`kind` attr::file_fileref) as the path it is
// assigned to; a catalog (attr::file_catalog), which holds no image files
// here, as none, with a note. Empty: the current folder.
std::string stgview_image_location(std::string_view location, int32_t kind);
// The full path of an image: the folder, the base name with its number kept,
// and the image type in lower case as its extension.
Status stgview_full_image_name(std::string_view folder, std::string_view base, std::string_view type,
                               std::string* path);

// "STG_TIMESTAMP: <date-time> <what>." to the log when the session times graphs.
void stgview_timestamp(const SessionControlBlock* block, std::string_view what);

// ---- Events (mrkstgv.cpp) ----
// Sends an event to the graph document through its bound `event_out`.
Status stgview_event(StgViewState* st, std::span<AttributeItem> items);
// Adds a pair to the view's attribute collection.
Status stgview_attribute(StgViewState* st, std::string_view name, std::string_view value);
// Cleans a text through the graph document (the tagset's map).
Status stgview_clean(StgViewState* st, std::string* text);
// Sends an element that carries the attribute collection, which is emptied
// after it: a start, or (`complete`) an element complete in itself.
Status stgview_attributed(StgViewState* st, std::string_view name, bool complete);
// Ends an element started earlier.
Status stgview_finish(StgViewState* st, std::string_view name);

// ---- User formats (stgformats.cpp) ----
// Writes each user format the variables named ("StatUserFormat" with its
// "StatFormatRange" elements) and forgets the names. A name that proves to
// be no user format is passed over; one that cannot be read is passed over
// with a warning: the graph goes on without it.
Status stgview_user_formats(StgViewState* st);
