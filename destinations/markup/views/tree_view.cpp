// MARKUP.TREE_VIEW: the generic two-column tree table, counted among the
// document's tables, with its columns described to the tagset in the
// heading events the table view uses: a `header_spec` over both columns when
// the tree has a title, and one `sub_header_colspec` per column.
#include <algorithm>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/markup/classes.h"
#include "destinations/oda/include/tree_view.h"
#include "host/classes/methods.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTextType = 20;

// The character is stored through uint8_t, so a code above 127 stays positive in the item.
AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<uint8_t>(value);
  return it;
}

Object* style_element(TreeViewData* d, std::string_view name) {
  return genoda_style_element(d->view.adapter, d->view.interface_copy.string_manager, name);
}

// The widest formatted line.
int32_t text_width(const TreeViewData* d) {
  // Left and right lengths compete for one maximum: lines of 4/9 and 12/3 give 12, which both
  // columns then use. A tree without lines gives 0.
  int32_t width = 0;
  for (const TreeLine* l = d->first_line; l; l = l->next)
    width = std::max({width, l->left_length, l->right_length});
  return width;
}

// The vector is held by value, so the items the span points to live until the send returns. By
// convention here the first item has id 0 and carries the event number.
Status event(Object* document, std::vector<AttributeItem> items) {
  return send(document, sel::event_out, std::span(items));
}

// Each column is a single event marked empty, so no finish event follows it. The width goes out
// twice, as the column width and as the format's maximum length.
Status column(Object* document, int32_t number, Object* style, int32_t width) {
  return event(document, {item_i32(0, tev::sub_header_colspec), item_i32(attr::column_position, number),
                          item_i32(attr::event_current_style, 1), item_i32(attr::empty, 1),
                          item_i32(attr::colwidth, width), byte_item(attr::horizontal_justify, 'l'),
                          item_i32(attr::value_type, kTextType), item_obj(attr::style, style),
                          item_i32(attr::fmt_max_length, width), item_i32(attr::control, 0)});
}

// Sends the heading events in nesting order: table_headers opens, header_spec opens if there is a
// title, columns 1 and 2 follow, then header_spec and table_headers finish. The first failing
// status is returned at once, so no later event, finishing ones included, is sent. The parent's
// method is not called.
Status header_specs(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  TreeViewData* d = data_of<TreeViewData>(self, context);
  if (!d->view.adapter) return st::bad_item;
  AttributeItem document = item_obj_out(attr::document_object);
  Status s = send(d->view.adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  Object* doc = document.v.obj;
  if (!doc) return st::bad_item;
  const int32_t width = text_width(d);
  // A negative heading length counts as 0, since the cast to size_t would otherwise make it
  // enormous. An empty title drops the spanning heading and leaves just the two columns.
  const std::string_view title(d->heading, static_cast<size_t>(std::max(d->heading_length, 0)));
  Object* header = style_element(d, "Header");
  if (failed(s = event(doc, {item_i32(0, tev::table_headers)}))) return s;
  if (!title.empty() &&
      failed(s = event(doc, {item_i32(0, tev::header_spec), item_text(attr::scalar_value, title),
                             item_i32(attr::first_span_column, 1), item_i32(attr::last_span_column, 2),
                             byte_item(attr::text_align, 'C'), item_obj(attr::style, header),
                             item_obj(attr::override_style, d->tree_object)})))
    return s;
  // Column 1 takes the Header style and column 2 the Data style. The || keeps column 2 from being
  // sent once column 1 has failed.
  if (failed(s = column(doc, 1, header, width)) || failed(s = column(doc, 2, style_element(d, "Data"), width)))
    return s;
  // Must test the same condition as the opening header_spec, or the start and finish events would
  // no longer pair up.
  if (!title.empty() && failed(s = event(doc, {item_i32(0, tev::header_spec), item_i32(attr::finish, 1)}))) return s;
  return event(doc, {item_i32(0, tev::table_headers), item_i32(attr::finish, 1)});
}

constexpr Method kMethods[] = {
    {sel::pre_table, tree_view_count_table, Bind::instance},
    {sel::header_specs, header_specs, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status muptrel(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "TREE_VIEW", "GENDOC.TREE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(TreeViewData)), 3},
                     kMethods);
}
