// DOCUMENT.TREE_VIEW: renders nothing; it keeps a tree output's data (an
// equation, a function tree, a fact table of several columns) beside the
// output the adapter stored, in the pooled directory's "_data_": the member
// "_buffers_" holds the data kind and then the records the tree writes of
// itself, "_strings_" the texts its nodes name. A replay reads them back
// through the tree's own `start_source`.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/helper/helper_internal.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/tree_view.h"
#include "host/classes/methods.h"
#include "yol/include/data_tree.h"

namespace {
constexpr char kData[] = "_data_";
constexpr char kBuffers[] = "_buffers_";
constexpr int64_t kTreeKind = 4;  // the data kind written before the tree's own records
constexpr int32_t kTableWrite = 2;

struct DocTreeViewData {
  TreeViewData tree;
  DocRowStore place;        // the output's entry and pooled directory
  IsHandle data_dir;        // "_data_" in the pooled directory
  IsHandle buffers;         // "_buffers_" in it
  StringTable* table;       // "_strings_" in it
  int32_t written;          // the tree was kept: a later delivery adds nothing
};

DocTreeViewData* data(Object* self, const ClassRecord* context) { return data_of<DocTreeViewData>(self, context); }

Status open_data(DocTreeViewData* d) {
  const OutputInterface& out = d->tree.view.interface_copy;
  Status s = doc_rows_place(&d->place, d->tree.view);
  if (!failed(s)) s = make_system_item(d->place.pooled, &d->data_dir, kData, nullptr, is_kind::directory);
  if (!failed(s)) s = make_system_item(d->data_dir, &d->buffers, kBuffers, nullptr, is_kind::member);
  if (!failed(s)) s = xyswrit(d->buffers, "l", kTreeKind);
  if (!failed(s)) s = open_string_table(out.string_manager, d->data_dir, kTableWrite, &d->table);
  return s;
}

// What the view opened closes innermost first, also after a failure, so
// that what was kept stays readable; the first failure is answered.
Status close_data(DocTreeViewData* d) {
  Status s = close_string_table(d->tree.view.interface_copy.string_manager, d->table);
  d->table = nullptr;
  for (IsHandle* h : {&d->buffers, &d->data_dir}) {
    const Status c = *h ? xysclos(*h, 0) : 0;
    if (!failed(s)) s = c;
    *h = 0;
  }
  const Status c = doc_rows_end(&d->place);
  return failed(s) ? s : c;
}

Status tv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  DocTreeViewData* d = data(self, context);
  if (d->tree.tree_kind == 0) d->tree.tree_kind = treekind::function;
  return open_data(d);
}

Status tv_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  DocTreeViewData* d = data(self, context);
  const bool has_tree = count > treeitem::root && items[treeitem::root].v.ptr;
  Object* tree = d->tree.view.interface_copy.data;
  if (!has_tree || d->written || !d->buffers || !tree) return 0;
  d->written = 1;
  return send(tree, sel::persist_data, item_stream(attr::positional, d->buffers), item_ptr(attr::positional, d->table));
}

Status tv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  Status s = 0;
  {
    TraceGuard trace(self, context, selector);
    s = close_data(data(self, context));
  }
  const Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(s) ? s : parent;
}

constexpr Method kMethods[] = {
    {sel::delete_, tv_delete, Bind::instance},
    {sel::process_data, tv_process, Bind::instance},
    {sel::setup, tv_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status doctrev(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "TREE_VIEW", "YOL.TREE_VIEW", kModules, {}, sizeof(DocTreeViewData), 3},
                     kMethods);
}
