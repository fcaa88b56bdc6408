// DS.TREE_VIEW: equations and function trees written as data sets, one
// observation per line of the tree. An equation gives its leading value with
// a blank term, then one observation per term (LeftHandSide, Coefficient,
// Term); a function tree gives one observation per node below its root, in
// depth-first order, with the node's depth (LeftHandSide, Level, Value, Text).
// The values are bound by address to a row record of the view's own.
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/views/ds_view.h"
#include "destinations/oda/include/tree_view.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/data_tree.h"

namespace {
constexpr int32_t kLeftWidth = 50;
constexpr int32_t kTermWidth = 80;
constexpr int32_t kTreeVariables = 4;

// Equations use `number` as Coefficient; function trees as Level, with Value.
struct TreeRow {
  char left[kLeftWidth];
  double number;
  double value;
  char text[kTermWidth];
};

struct DsTreeViewData : TreeViewData {
  DsViewState ds;
  TreeRow* row;
  int32_t written_kind;  // the kind the variables were defined for; 0 none
};

DsTreeViewData* view_data(Object* self, const ClassRecord* context) {
  return data_of<DsTreeViewData>(self, context);
}

// The root view's number format, when it has one.
DsVariable with_number_format(DsVariable v, const TreeViewData* d) {
  if (!d->has_number_format) return v;
  std::string_view name(d->split_name, strnlen(d->split_name, sizeof d->split_name));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  v.format = name;
  v.format_width = static_cast<int16_t>(std::clamp(d->number_width, 0, 32767));
  v.format_decimals = static_cast<int16_t>(d->number_decimals > 0 ? std::min(d->number_decimals, 32767) : 0);
  return v;
}

uintptr_t at(const void* p) { return reinterpret_cast<uintptr_t>(p); }

Status define_variables(DsTreeViewData* v) {
  DsViewState* st = &v->ds;
  TreeRow* row = v->row;
  const int32_t kind = v->tree_kind == treekind::equation ? treekind::equation : treekind::function;
  const DsVariable left{"LeftHandSide", false, kLeftWidth};
  Status s = ds_view_define(st, left, dsface::bind_address, at(row->left));
  if (kind == treekind::equation) {
    if (!failed(s)) s = ds_view_define(st, with_number_format({"Coefficient", true}, v), dsface::bind_address, at(&row->number));
    if (!failed(s)) s = ds_view_define(st, {"Term", false, kTermWidth}, dsface::bind_address, at(row->text));
  } else {
    if (!failed(s)) s = ds_view_define(st, {"Level", true}, dsface::bind_address, at(&row->number));
    if (!failed(s)) s = ds_view_define(st, with_number_format({"Value", true}, v), dsface::bind_address, at(&row->value));
    if (!failed(s)) s = ds_view_define(st, {"Text", false, kTermWidth}, dsface::bind_address, at(row->text));
  }
  if (!failed(s)) v->written_kind = kind;
  return s;
}

Status bind_data_set(Object* self, DsTreeViewData* v) {
  const OutputInterface& out = v->view.interface_copy;
  Status s = ds_view_open(self, v->view.adapter, &v->ds, ds_handle_text(out.string_manager, v->tree_label, 256),
                          kTreeVariables);
  if (!failed(s)) s = define_variables(v);
  if (failed(s)) return s;
  ds_view_used_handle(&v->ds);
  return 0;
}

Status ds_tree_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DsTreeViewData* v = view_data(self, context);
  ds_view_take_request(&v->ds, count, items);
  if (!v->ds.request) return 0;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || v->ds.defined) return s;
  // Without its row record the view has nothing to write from: it answers so
  // before the data set is touched, and the request stays as it was.
  if (!v->row) v->row = static_cast<TreeRow*>(pool_alloc(self->pool, sizeof(TreeRow)));
  if (!v->row) return st::out_of_memory;
  if (s = bind_data_set(self, v); failed(s)) {
    // Reported once; the output goes on to the other destinations.
    ds_view_refuse(&v->ds, s);
  }
  return 0;
}

// ---- Writing ----

struct Writer {
  DsTreeViewData* v;
  Object* strings;
  Status status = 0;

  std::string text_of(const DataTreeNode* n, size_t limit) const {
    if (n->value.type == ty::text) return std::string(n->value.text_view().substr(0, limit));
    if (n->value.type == ty::handle) return ds_handle_text(strings, static_cast<StringHandle>(n->value.v.ptr), limit);
    return {};
  }
  bool is_text(const DataTreeNode* n) const { return n->value.type == ty::text || n->value.type == ty::handle; }
  void write() {
    if (!failed(status)) status = ds_view_write(&v->ds, nullptr);
  }
};

void equation(Writer& w, const DataTreeNode* eq) {
  TreeRow* row = w.v->row;
  ds_fill_text(row->left, kLeftWidth, w.text_of(eq, kLeftWidth));
  const DataTreeNode* lead = eq->first_child;
  double value = 0;
  row->number = lead && tree_node_number(lead, &value) ? value : host_missing_value('.');
  ds_fill_text(row->text, kTermWidth, {});
  w.write();
  const DataTreeNode* terms = lead ? lead->next_sibling : nullptr;
  for (const DataTreeNode* t = terms ? terms->first_child : nullptr; t && !failed(w.status);
       t = t->next_sibling ? t->next_sibling->next_sibling : nullptr) {
    row->number = tree_node_number(t, &value) ? value : host_missing_value('.');
    ds_fill_text(row->text, kTermWidth, t->next_sibling ? w.text_of(t->next_sibling, kTermWidth) : std::string());
    w.write();
  }
}

// A node and its subtree, depth first: the node at `level`, its children one deeper.
void subtree(Writer& w, const DataTreeNode* node, int32_t level) {
  TreeRow* row = w.v->row;
  for (const DataTreeNode* n = node; n && !failed(w.status); n = n->next_sibling) {
    row->number = level;
    double value = 0;
    if (w.is_text(n)) {
      row->value = host_missing_value('.');
      ds_fill_text(row->text, kTermWidth, w.text_of(n, kTermWidth));
    } else {
      row->value = tree_node_number(n, &value) ? value : host_missing_value('.');
      ds_fill_text(row->text, kTermWidth, {});
    }
    w.write();
    if (n->first_child) subtree(w, n->first_child, level + 1);
  }
}

Status ds_tree_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  DsTreeViewData* v = view_data(self, context);
  if (count < 1 || !v->written_kind || !v->row || v->ds.failed_bind) return 0;
  const auto* root = static_cast<const DataTreeNode*>(items[treeitem::root].v.ptr);
  Writer w{v, v->view.interface_copy.string_manager};
  for (const DataTreeNode* top = root; top && !failed(w.status); top = top->next_sibling) {
    if (v->written_kind == treekind::equation) {
      for (const DataTreeNode* eq = top->first_child; eq && !failed(w.status); eq = eq->next_sibling) equation(w, eq);
      continue;
    }
    ds_fill_text(v->row->left, kLeftWidth, w.is_text(top) ? w.text_of(top, kLeftWidth) : std::string());
    if (top->first_child) subtree(w, top->first_child, 2);
  }
  if (failed(w.status)) ds_view_stop(&v->ds, w.status);
  return w.status;
}

Status ds_tree_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsTreeViewData* v = view_data(self, context);
  return ds_view_delete(self, context, &v->ds, v->view.adapter);
}

constexpr Method kMethods[] = {
    {sel::process_data, ds_tree_process, Bind::instance},
    {sel::setup, ds_tree_setup, Bind::instance},
    {sel::delete_, ds_tree_delete, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status dattrev(ClassRequest* request) {
  return setup_class(request,
                     {"DS", "TREE_VIEW", "YOL.TREE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsTreeViewData)), 3},
                     kMethods);
}
