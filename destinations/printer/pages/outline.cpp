// Contents destinations and the PDF outline (outline.h).
#include "destinations/printer/pages/outline.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/pages/doc_data.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "host/core/narrowing.h"
#include "host/graphics/pdfmark.h"

namespace {
constexpr std::string_view kEntryElement = "ContentItem";

std::string_view slot_text(const AttributeItem* record, int32_t id) {
  const AttributeItem* it = record ? gen_slot_item(const_cast<AttributeItem*>(record), id) : nullptr;
  return it && it->type == ty::text ? it->text_view() : std::string_view{};
}

constexpr int32_t kMarkText = 256;

PdfmarkItem keyed(std::string_view key, int32_t kind) {
  PdfmarkItem it;
  it.key = key.data();
  it.key_length = size32(key.size());
  it.value_kind = kind;
  return it;
}

// "[/XYZ x y 0]": a place on the page, the zoom left as the viewer has it.
PdfmarkItem view_point(int32_t x, int32_t y) {
  PdfmarkItem point = keyed("XYZ", markvalue::view);
  point.value.point = {x, y};
  point.extra.zoom = 0;
  return point;
}

std::string_view reference_name(Object* doc) {
  AttributeItem name = item_of(attr::reference_name, ty::text);
  if (failed(send(doc, sel::get_attrs, name)) || name.type != ty::text) return {};
  return name.text_view();
}

// One named destination for a new anchor name at the node's place.
Status dest_mark(Object* doc, PsoDocData* d, const ContentsNode& node) {
  PageGlobals* g = d->globals;
  const std::string_view name = reference_name(doc).substr(0, kMarkText);
  d->last_dest_number = node.destination;
  if (name.empty() || name == std::string_view(d->last_dest_name.text, static_cast<size_t>(d->last_dest_name.length)))
    return 0;
  const Status s = pdf_dest_mark(g, name, node.x, node.y);
  if (failed(s)) return s;
  return set_gen_string(nullptr, doc->pool, &d->last_dest_name, name.data(), size32(name.size()),
                        kNoSplit, genflag::verbatim);
}

void place_node(const PsoDocData* d, const MinipageRecord& m, ContentsNode* n, const LineBox* box, bool first_item,
                int32_t y) {
  n->destination = d->physical_page;
  n->page_number = d->next_page_number - 1;
  n->x = m.left;
  n->width = m.width;
  if (box) {
    n->y = y + m.top - box->w[lbox::ascent];
    n->height = box->w[lbox::ascent] + box->w[lbox::depth];
  } else {
    n->y = y + m.top;
    n->height = m.height;
  }
  if (first_item) {
    n->height += n->y;
    n->y = 0;
  }
}

// An entry's page: where its output went; an entry nothing was placed after
// points at the last page.
int32_t page_of(const PsoDocData* d, const ContentsNode& n) {
  return (n.destination > 0 ? n.destination : std::max(1, d->physical_page)) + d->outline_page_offset;
}

// The entry's title: its label between the texts its style element puts
// before and after a contents entry.
std::string title_of(Object* doc, const ContentsNode& n) {
  std::string title(n.label.text ? n.label.text : "", static_cast<size_t>(n.label.text ? n.label.length : 0));
  EntryTexts texts;
  if (failed(pso_entry_texts(doc, pso_node_style(n), &texts))) return title;
  return texts.before + title + (texts.have_after ? texts.after : std::string());
}

Status out_mark(Object* doc, PsoDocData* d, const ContentsNode& n) {
  PageGlobals* g = d->globals;
  const std::string title = title_of(doc, n);
  const MinipageRecord& m = *current_minipage(g);
  const PdfmarkItem point = view_point(n.x + m.left, n.y + m.top);
  PdfmarkItem items[4];
  int32_t k = 0;
  items[k] = keyed("Title", markvalue::string);
  items[k].value.text = title.data();
  items[k++].extra.length = std::min(size32(title.size()), kMarkText);
  if (n.child_count > 0) {
    items[k] = keyed("Count", markvalue::integer);
    items[k++].value.integer = n.child_count;
  }
  items[k] = keyed("Page", markvalue::integer);
  items[k++].value.integer = page_of(d, n);
  items[k] = keyed("View", markvalue::list);
  items[k].value.items = &point;
  items[k++].extra.count = 1;
  PdfmarkSpec spec;
  spec.kind = markkind::out;
  spec.items = items;
  spec.item_count = k;
  return pdf_spcl(g, spec);
}
}  // namespace

Status pso_set_toc(Object* doc, ContentsNode* node, const LineBox* box, bool first_item, int32_t y) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!g || !node || node->destination != 0) return 0;
  const MinipageRecord& m = *current_minipage(g);
  const bool marks = (g->flags & psoopt::contents_marks) && (g->flags & psoopt::pdf_marks);
  // The entries before it and the folders it opens begin where it begins.
  for (ContentsNode* n = node; n && n->destination == 0; n = n->previous_sibling ? n->previous_sibling : n->parent) {
    place_node(d, m, n, box, first_item, y);
    if (!marks) continue;
    if (Status s = dest_mark(doc, d, *n); failed(s)) return s;
  }
  return 0;
}

Status pso_place_toc(Object* doc, ContentsNode* entry, const LineBox& box, bool first_item, int32_t y) {
  PsoDocData* d = pso_doc(doc);
  // An object waits for the one after it before it is placed, and the entry
  // of the next output may have come meanwhile: the object places the entry
  // that was current when it was handed over.
  ContentsNode* node = entry ? entry : d->last_added;
  // The contents pages themselves place no entry.
  if (!d->globals || !(d->globals->flags & psoopt::contents_marks) || node == d->contents_root || d->pre_text == 2)
    return 0;
  return pso_set_toc(doc, node, &box, first_item, y);
}

Status pso_put_toc_pdfmark(Object* doc, ContentsNode* node) {
  PsoDocData* d = pso_doc(doc);
  if (!node || !d->globals) return 0;
  if (node != d->contents_root) {
    if (Status s = out_mark(doc, d, *node); failed(s)) return s;
  }
  for (ContentsNode* c = node->first_child; c; c = c->next_sibling)
    if (Status s = pso_put_toc_pdfmark(doc, c); failed(s)) return s;
  return 0;
}

std::string_view pso_node_style(const ContentsNode& node) {
  if (node.style_name && node.style_name_length > 0)
    return {node.style_name, static_cast<size_t>(node.style_name_length)};
  return kEntryElement;
}

Status pso_entry_texts(Object* doc, std::string_view element, EntryTexts* texts) {
  *texts = EntryTexts{};
  Status s = send(doc, sel::env_start, item_text(attr::style, element), item_i32(attr::element_kind, sel::toc));
  if (failed(s)) return s;
  const AttributeItem* record = pso_doc(doc)->record;
  texts->before = slot_text(record, attr::pretext);
  const AttributeItem* after = record ? gen_slot_item(const_cast<AttributeItem*>(record), attr::posttext) : nullptr;
  texts->have_after = after && after->type == ty::text && after->v.counted.len > 0;
  if (texts->have_after) texts->after = after->text_view();
  return send(doc, sel::env_end, item_i32(attr::element_kind, sel::toc));
}
