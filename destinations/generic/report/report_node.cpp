// GENDOC.REPORT_NODE: see report_node.h.
#include "destinations/generic/report/report_node.h"

#include <cstring>

#include "destinations/generic/report/report_view_internal.h"
#include "host/collections/collection_tree.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
// Every level of an instance shares one block: the tree's links come first.
struct ReportNodeData {
  TreeData tree;  // kept by COLLECTION.TREE
  HeadingRecord* record;
  uint8_t updated;
  uint8_t reserved[7];
};

ReportNodeData* node_data(Object* node) {
  for (ClassRecord* c = node ? node->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "GENDOC.REPORT_NODE") return data_of<ReportNodeData>(node, c);
  return nullptr;
}

Status node_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Items in(count, items);
  HeadingRecord* record = static_cast<HeadingRecord*>(in.ptr(attr::node_value));
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  data_of<ReportNodeData>(items[0].v.obj, context)->record = record;
  return s;
}

Status node_record(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  answer_ptr(items[0], data_of<ReportNodeData>(self, context)->record);
  return 0;
}

// The style a node takes from the writer: the writer's name with the node's
// flags (without the heading-merge bit), and the style object that results:
// the duplicates of the present styles, the node's merged over the writer's.
Status node_update(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ReportNodeData* d = data_of<ReportNodeData>(self, context);
  if (d->updated || !d->record) return 0;
  Items in(count, items);
  const AttributeItem* nested = in.find(attr::reader_items);
  if (!nested || nested->type != ty::list || nested->v.counted.len < 3 || !nested->p.items) return st::bad_item;
  // A writer without a style record gives an empty name.
  static const StyleRecord kNone{};
  const auto* writer = static_cast<const StyleRecord*>(nested->p.items[2].v.ptr);
  if (!writer) writer = &kNone;
  const StyleRecord* own = d->record->style;
  Object* view = nested->p.items[0].type == ty::object ? nested->p.items[0].v.obj : nullptr;
  auto* fresh = static_cast<StyleRecord*>(pool_alloc(self->pool, sizeof(StyleRecord)));
  if (!fresh && view && !failed(send(view, sel::make_room)))
    fresh = static_cast<StyleRecord*>(pool_alloc(self->pool, sizeof(StyleRecord)));
  if (!fresh) return st::out_of_memory;
  *fresh = *writer;
  fresh->flags = static_cast<uint8_t>((own ? own->flags : 0) & ~style_flag::from_heading);
  fresh->style = nullptr;
  Object* mine = nullptr;
  Object* theirs = nullptr;
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  // A duplicate goes on the view's list, which deletes it when the page ends.
  auto duplicate = [&](Object* style, Object** copy) -> Status {
    AttributeItem out = item_obj_out(attr::positional);
    if (Status s = send(style, sel::duplicate, out, placement); failed(s)) return s;
    *copy = out.v.obj;
    return view && *copy ? report_keep_duplicate(view, *copy) : 0;
  };
  if (own && own->style) {
    if (Status s = duplicate(own->style, &mine); failed(s)) return s;
  }
  if (writer->style) {
    if (Status s = duplicate(writer->style, &theirs); failed(s)) return s;
  }
  if (mine && theirs) {
    if (Status s = send(mine, sel::merge, item_i32(attr::flags, 1), item_obj(attr::positional, theirs)); failed(s))
      return s;
  }
  fresh->style = mine ? mine : theirs;
  d->record->style = fresh;
  d->updated = 1;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, node_new, Bind::class_method},
    {sel::update, node_update, Bind::instance},
    {attr::node_value, node_record, Bind::accessor},
};
const AttributeDeclaration kAttributes[] = {{attr::node_value, -1, attraccess::read_only, ty::pointer, 0, 0, 0}};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkrptn(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "REPORT_NODE", "COLLECTION.TREE", kModules, kAttributes, sizeof(ReportNodeData), 8},
                     kMethods);
}

HeadingRecord* report_node_record(Object* node) {
  ReportNodeData* d = node_data(node);
  return d ? d->record : nullptr;
}
