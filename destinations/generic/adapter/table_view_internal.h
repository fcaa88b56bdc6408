// What the files of GENDOC.TABLE_VIEW share: the instance data, the method
// signature and small item helpers.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/gen_table.h"
#include "destinations/generic/include/adapter/table_view_data.h"
#include "destinations/generic/adapter/table_view_source.h"
#include "host/classes/methods.h"

namespace tview {

inline AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

// An object item under 1830, or 2348 when the object's selector flag is set.
AttributeItem style_object_item(Object* object, int32_t flag);

// The text of a string handle ("" for none or when the store has none).
std::string handle_text(Object* strings, StringHandle handle);
// The same, copied into the view's pool so that it lasts as long as the view;
// 0x80000803 when the pool has no room.
Status pool_text(Object* view, Object* strings, StringHandle handle, std::string_view* out);

// The texts 2982 to 2985 of a heading or spanning cell, alive for one event.
using CellTexts = std::array<std::string, 4>;
// Appends them under their ids.
void push_texts(std::vector<AttributeItem>& items, const CellTexts& texts);

// The export of a heading or spanning template: its 274 character and the
// handles of its texts 2982 to 2985.
struct TemplateTexts {
  char vertical = 0;
  StringHandle texts[4] = {};
};
TemplateTexts template_texts(Object* templ);

// The "HeaderEmpty" element of the view's style source.
Object* header_empty_style(GenTable* t);

}  // namespace tview

YOL_METHOD(tv_colspecs);
YOL_METHOD(tv_stack_titles);
YOL_METHOD(tv_stack_col_titles);
YOL_METHOD(tv_stack_span_text);
YOL_METHOD(tv_print_titles);
YOL_METHOD(tv_fill_holes);
YOL_METHOD(tv_span_text);
YOL_METHOD(tv_column_titles);
YOL_METHOD(tv_format_row);

// The format items of a column's decimals code (2713 and 3359): none, one or
// two, written into `out`; answers how many.
constexpr int32_t kFormatItems = 2;
int32_t tv_format_items(const GenColumn* c, AttributeItem (&out)[kFormatItems]);
// The descriptive texts of a column, fetched on first use into the view's pool.
Status tv_column_texts(Object* view, GenTable* t, GenColumn* c, const ColumnTextCache** out);
