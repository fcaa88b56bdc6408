// GENDOC.TREE_VIEW: an equation or function tree, laid out by the root tree
// view as lines of a label and a value (a wrapped value goes on in
// continuation lines), written as a two-column table: the label as a
// right-justified heading cell, the value and its continuations in one data
// cell separated by line breaks. An output without data writes no table, but
// the destination's `pre_table` hook still runs.
#include <algorithm>
#include <string_view>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/views/views.h"
#include "destinations/oda/include/tree_view.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {

constexpr int32_t kColspecLast = 20;

TreeViewData* data(Object* self, const ClassRecord* context) { return data_of<TreeViewData>(self, context); }

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

std::string_view left_of(const TreeLine* l) {
  return l->left ? std::string_view(l->left, static_cast<size_t>(l->left_length)) : std::string_view();
}
std::string_view right_of(const TreeLine* l) {
  return l->right ? std::string_view(l->right, static_cast<size_t>(l->right_length)) : std::string_view();
}

// What the table is written with.
struct TreeTable {
  Object* self;
  Object* document;
  TreeViewData* d;
  Object* header;  // style element "Header"
  Object* data;    // style element "Data"
};

Object* style_element(TreeViewData* d, std::string_view name) {
  return genoda_style_element(d->view.adapter, d->view.interface_copy.string_manager, name);
}

Status columns(const TreeTable& t) {
  Status s = send(t.document, sel::colspec_start);
  for (int64_t width : {t.d->left_width, t.d->right_width})
    if (!failed(s))
      s = send(t.document, sel::colspec, item_i32(attr::positional, static_cast<int32_t>(width)),
               byte_item(attr::positional, 'l'), item_i32(attr::positional, kColspecLast), item_i32(attr::positional, 0));
  return failed(s) ? s : send(t.document, sel::colspec_end);
}

Status heading(const TreeTable& t) {
  const std::string_view label(t.d->heading, static_cast<size_t>(std::max(t.d->heading_length, 0)));
  if (label.empty()) return 0;
  Status s = send(t.document, sel::head_start);
  if (!failed(s)) s = send(t.document, sel::row_start);
  if (!failed(s))
    s = send(t.document, sel::format_cell, item_text(attr::into_set, label), item_i32(attr::first_span_column, 1),
             item_i32(attr::last_span_column, 2), byte_item(attr::text_align, 'C'), item_obj(attr::style, t.header),
             item_obj(attr::override_style, t.d->tree_object));
  if (!failed(s)) s = send(t.document, sel::row_end);
  return failed(s) ? s : send(t.document, sel::head_end);
}

Status line(const TreeTable& t, const TreeLine* l) {
  Object* env = t.d->tree_object;
  Status s = send(t.document, sel::row_start);
  if (!failed(s))
    s = send(t.document, sel::format_cell, item_text(attr::into_set, left_of(l)), byte_item(attr::text_align, 'R'),
             byte_item(attr::vertical_align, 'T'), item_obj(attr::style, t.header), item_obj(attr::override_style, env));
  if (!failed(s))
    s = send(t.document, sel::cell_start, item_text(attr::into_set, right_of(l)), byte_item(attr::text_align, 'L'),
             item_obj(attr::style, t.data), item_obj(attr::override_style, env));
  for (const TreeLine* more = l->continuation; more && !failed(s); more = more->continuation) {
    s = send(t.document, sel::break_line);
    if (!failed(s))
      s = send(t.document, sel::put_string, item_text(attr::into_set, right_of(more)), byte_item(attr::text_align, 'L'));
  }
  if (!failed(s)) s = send(t.document, sel::cell_end);
  return failed(s) ? s : send(t.document, sel::row_end);
}

Status table(const TreeTable& t) {
  Status s = send(t.document, sel::table_start, item_obj(attr::style, t.d->tree_style),
                  item_obj(attr::override_style, t.d->tree_object));
  if (!failed(s)) s = send(t.self, sel::header_specs);
  if (!failed(s)) s = columns(t);
  if (!failed(s)) s = heading(t);
  if (!failed(s)) s = send(t.document, sel::body_start);
  for (const TreeLine* l = t.d->first_line; l && !failed(s); l = l->next) s = line(t, l);
  for (int32_t event : {sel::body_end, sel::foot_start, sel::foot_end, sel::table_end})
    if (!failed(s)) s = send(t.document, event);
  return s;
}

// A destination that failed (and said so) takes no more trees; the tree goes
// on to the other destinations, and the server drops this one at its next
// call. Any other failure is the tree's.
Status quiet_when_reported(TreeViewData* d, Status s) {
  if (!status_is(s, st::reported)) return s;
  d->refused = 1;
  return 0;
}

Status tree_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s)) return s;
  TreeViewData* d = data(self, context);
  if (d->refused) return 0;
  Object* document = view_document(d->view.adapter);
  if (failed(s = send(self, sel::pre_table))) return quiet_when_reported(d, s);
  const bool has_data = count > 0 && items[0].v.ptr;
  if (!has_data || !document) return 0;
  return quiet_when_reported(d, table({self, document, d, style_element(d, "Header"), style_element(d, "Data")}));
}

constexpr Method kMethods[] = {
    {sel::process_data, tree_process, Bind::instance},
    {sel::pre_table, nullptr, Bind::declared},
    {sel::header_specs, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrktrev(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "TREE_VIEW", "YOL.TREE_VIEW", kModules, {}, sizeof(TreeViewData), 3},
                     kMethods);
}
