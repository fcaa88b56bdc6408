// The instance data of the root tree view YOL.TREE_VIEW, which the
// destinations' tree views extend: after its `process_data` the tree is laid
// out as lines of a left text (the line's name) and a right text (the
// equation or expression), with the widest of each.
#pragma once
#include <cstdint>

#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"
#include "yol/include/string_manager.h"

// One line. Texts are not terminated; their lengths count.
struct TreeLine {
  TreeLine* next;
  TreeLine* continuation;  // the next part of a wrapped equation
  int32_t left_length;
  int32_t left_capacity;
  char* left;
  int32_t right_length;
  int32_t right_capacity;
  char* right;
};

namespace treekind {
constexpr int32_t equation = 'E';
constexpr int32_t function = 'F';
}  // namespace treekind

struct TreeViewData {
  ViewData view;
  char heading[256];            // the root node's text
  int32_t heading_length;
  int64_t left_width;           // widest left text of all lines
  int64_t right_width;          // widest right text
  StringHandle tree_name;       // template 138
  StringHandle tree_label;      // template 296
  Object* tree_style;           // the style element (default "Table")
  Object* tree_object;          // template 1824
  int32_t tree_kind;            // treekind
  int32_t terms_per_line;       // template 576; 0 no wrapping
  StringHandle name_suffix;     // template 363: appended to every left text
  StringHandle times_text;      // template 635: between a coefficient and its variable
  uint64_t output_options;      // filled by the template; 0x8 of its last byte: blank compression
  TreeLine* first_line;
  TreeLine* last_line;
  StringHandle format_name;     // template 269
  char split_name[33];          // the number format split into name, width, decimals
  int64_t format_handle;
  int32_t number_width;
  int32_t number_decimals;
  int32_t has_number_format;
  int32_t compress;             // 8 when blanks are compressed
  uint8_t refused;              // the destination failed a delivery: it takes no more of them
};

// `pre_table` of a destination's tree view whose document counts its tables
// (attribute 886): the tree is one more table of the adapter's document.
inline Status tree_view_count_table(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*,
                                    Callable*) {
  TraceGuard trace(self, context, selector);
  Object* adapter = data_of<TreeViewData>(self, context)->view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem document = item_obj_out(attr::document_object);
  Status s = send(adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  if (!document.v.obj) return st::bad_item;
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  if (failed(s = send(document.v.obj, sel::get_attrs, counter))) return s;
  return send(document.v.obj, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1));
}
