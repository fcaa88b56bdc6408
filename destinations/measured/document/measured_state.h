// The measured document's state record and its own data. MeasuredState holds
// what the tagset is told besides the style attributes of an event: which
// moment fires the event (mode), the colour or font being announced, and the
// values of a table's side-by-side, border, decimal, head/foot and span
// events. Every field is 0 outside the moment that sets it, the presentation
// value excepted. The tagset reads the fields as the read-only dynamic
// variables that meas_state_names lists ("@meas_mode" ...), filled only
// when an event's statements read them.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/measured/document/event_items.h"
#include "host/core/attribute.h"
#include "host/classes/classes.h"

struct MeasuredState {
  int32_t mode;
  int32_t red, blue, green;  // the colour being announced
  int32_t font_index;        // the font being announced or used
  int32_t side_by_side;
  int32_t borders[4];        // top, bottom, left, right
  int32_t decimal_indent;
  int32_t head_foot;
  int32_t span;
  int32_t presentation;
};
static_assert(sizeof(MeasuredState) == 14 * sizeof(int32_t));

// The moments of MeasuredState::mode.
namespace measmode {
constexpr int32_t idle = 0;
constexpr int32_t page = 1;
constexpr int32_t side_by_side = 2;
constexpr int32_t colour = 3;
constexpr int32_t font = 4;
constexpr int32_t cell = 5;
constexpr int32_t style_run = 7;
}  // namespace measmode

// The names the tagset reads the fields by (after "@"), in field order.
constexpr std::array<std::string_view, 14> kMeasStateNames = {
    "meas_mode",   "meas_red",    "meas_blue",    "meas_green",  "meas_font",    "meas_side_by_side", "meas_border_top",
    "meas_border_bottom", "meas_border_left", "meas_border_right", "meas_decimal", "meas_head_foot", "meas_span",
    "meas_presentation"};

// What MEASURED.DOC keeps beyond the markup document.
struct MeasuredDocData {
  MeasuredState* state;               // from the document's pool; null after doc_end
  AttributeItem overrides[kEnvSlots];  // the style override block, item 852 of table and cell starts
  Object* document;                   // the document itself (its events)
  Object* adapter;                    // item 284 of new
  Object* cell_receiver;              // the current cell while text goes to it
  struct MeasTables* tables;          // colour and font numbers, images, references (measured_tables.h)
  int32_t landscape;
  int32_t last_colour;  // the last colour and font index given (the first is 1)
  int32_t last_font;
  int32_t graphs;       // graphs written
  char text_buffer[16];  // the text of the last field the tagset read
};

// The measured data of a document, or null when it is no MEASURED.DOC.
MeasuredDocData* meas_doc(Object* document);
// The offset of the document's own data, set when its class is made.
int32_t& meas_doc_offset();

// The resolver the markup document calls for a dynamic variable.
Status meas_state_resolver(void* data, const char* name, int32_t length, const char** text, int32_t* text_length);

// The style override block: the slot of one of the fourteen measured ids,
// -1 for any other id.
int32_t meas_override_slot(int32_t id);

// Fires an event on the document: its name, then the given items (start: 2712
// = 1, finish: 458 = 1).
enum class Fire { plain, start, finish };
Status meas_fire(Object* document, std::string_view event, Fire how, std::span<AttributeItem> more = {});
inline Status meas_fire(Object* document, std::string_view event, Fire how, AttributeItem one) {
  return meas_fire(document, event, how, std::span<AttributeItem>(&one, 1));
}
