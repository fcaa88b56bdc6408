// DATASTEP.YOLOUT: its instance data and the routines its request handlers
// share (the files of the class: yolout.cpp the class itself and its life,
// yolout_requests.cpp titles, notes, outputs and groups, yolout_tables.cpp
// the table structure sent as data events, yolout_broadcasts.cpp paragraphs,
// texts, images and layouts broadcast to the destinations, yolout_styles.cpp
// inline styles).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "yol/include/string_manager.h"
#include "yol/include/yol_object.h"

// Section states.
namespace section {
constexpr int32_t unopened = 0, open = 1, closed = -1;
}

struct YoloutData {
  YolData base;              // session block, option flags, session block
  Object* manager;           // the task's output manager
  Object* next;              // the next data-step output object in the manager's chain
  Object* data;              // the YOL.DSUPER named "NULL"
  Object* output;            // the open output object, or null
  Object* strings;           // the task's string manager
  std::vector<Object*>* groups;  // the open groups, innermost last
  Object* style_list;        // the styles made by `parse` since the last table end
  int32_t sized_layout_started;
  int32_t layout_started;
  int32_t table_open;
  int32_t row_open;
  int32_t cell_open;
  int32_t head;
  int32_t body;
  int32_t foot;
  int32_t paragraph_open;
  int32_t group_depth;
  int32_t section_length;
  int32_t output_explicit;   // the output was opened by add_output, not by table_start
  char section_name[16];
};

// The object's data (the class's own record).
YoloutData* yolout_data(Object* self);
// The class record, once the class is set up.
ClassRecord* yolout_class();

// The one method of every request: the handler of the selector's kind; a
// selector no handler serves writes "Unknown method" and answers 0.
Status yolout_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*);

// The request handlers; each answers the status of the request.
using YoloutHandler = Status (*)(Object* self, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items);
Status yolout_title(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_note(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_add_output(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_end_output(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_open_dir(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_close_dir(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_element(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_table_start(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_table_end(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_section(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_row(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_cell(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_paragraph(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_wrapped(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_format_text(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_image(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_plain_broadcast(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_layout_sized(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_layout_plain(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);
Status yolout_region(Object*, YoloutData*, int32_t, int32_t, AttributeItem*);

// Sends a request to the object itself (an open table ended by add_output ...).
Status yolout_self(Object* self, int32_t selector);
// Closes what is open below a level (819 paragraph, 847 cell, 837 row, any
// other: the first open section too), each step a data event.
Status yolout_closeup(YoloutData* d, int32_t level);
// One data event: method 128 on the data object under the value 765.
Status yolout_data_event(YoloutData* d, int32_t event, std::span<AttributeItem> items);
// A broadcast to every open destination; its answer is not looked at.
void yolout_broadcast(YoloutData* d, int32_t selector, std::span<AttributeItem> items);
// The style object an inline style text makes (null: none, or a text that
// does not parse, which is reported); kept in the style list.
Object* yolout_parse(YoloutData* d, std::string_view text);
// Deletes every style of the list and empties it.
Status yolout_drop_styles(YoloutData* d);
// A string handle of a text in the task's string manager (null for an empty text).
StringHandle yolout_handle(YoloutData* d, std::string_view text);
// Opens an output object through the manager for the data object.
Status yolout_open_output(YoloutData* d, std::string_view name, std::string_view label);
