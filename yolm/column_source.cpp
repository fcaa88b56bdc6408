// TEMPLATE.COLUMN, `source` (1810): the header, the COMPUTE statement, then
// the base listing.
#include <string>

#include "host/parsing/expressions.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/template_column.h"
#include "yol/include/source_codes.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"
#include "yolm/source_words.h"

namespace {
constexpr int32_t kTextPart = attr::text;  // a title's source part that lists its TEXT line alone

// Walks the template's own attribute list and returns the first entry with this id, or null when
// there is none; the entry still belongs to the template.
const ElementEntry* own_entry(Object* self, int16_t id) {
  for (const ElementEntry* e = template_data(self)->attribute_list; e; e = e->next)
    if (e->item.id == id) return e;
  return nullptr;
}

// The implicit header the column made, when attribute 267 names it.
Object* implicit_header(Object* self) {
  const ElementEntry* name = own_entry(self, attr::header_text);
  if (!name || name->item.type != ty::handle || !name->item.v.ptr) return nullptr;
  // The attribute holds the name of a child, not the heading's text, so the child is looked up by
  // that name.
  const ElementEntry* e =
      yolm::own_child_entry(self, yolm::handle_text(self, static_cast<StringHandle>(name->item.v.ptr)));
  // Only a child entry with mark 1 counts; for any other the caller goes on to the label flag and
  // the text.
  return e && e->mark == 1 ? e->inline_area.reference.object : nullptr;
}

// "header = ..." when the column has a header; true when 267 was listed.
Status list_header(Object* self, yolm::SourceWriter& out, int32_t width, bool* named) {
  *named = false;
  if (Object* header = implicit_header(self)) {
    *named = true;
    out.word("header");
    out.word("=");
    const ElementEntry* parent = own_entry(header, attr::parent);
    // A header with a parent is listed by the parent's name alone, and its own text is not asked
    // for.
    if (parent && parent->item.type == ty::handle && parent->item.v.ptr) {
      out.word(yolm::handle_text(header, static_cast<StringHandle>(parent->item.v.ptr)));
    } else {
      // The header writes into the same list as the column, so its text lands between "=" and the
      // end of the statement.
      AttributeItem items[3] = {item_obj(attr::positional, out.list()), item_i32(attr::positional, width),
                                item_i32(attr::positional, kTextPart)};
      if (Status s = send(header, sel::source, std::span(items)); failed(s)) return s;
    }
    return out.code(srcctl::end_statement);
  }
  // The flag is tested before the text: a column with both gives "header = _label_" and its text
  // is not listed.
  if (flag_bit(template_data(self)->flags, tflag::output_label)) {
    out.word("header");
    out.word("=");
    out.word("_label_");
    return out.code(srcctl::end_statement);
  }
  const ElementEntry* text = own_entry(self, tag::text);
  // Without a header, flag or text nothing is written, and the writer's status so far is the
  // answer.
  if (!text || text->item.type != ty::handle || !text->item.v.ptr) return out.status();
  out.word("header");
  out.word("=");
  out.word(yolm::quote_text(yolm::handle_text(self, static_cast<StringHandle>(text->item.v.ptr)),
                            yolm::Quote::single_quoted));
  return out.code(srcctl::end_statement);
}

Status list_compute(Object* self, yolm::SourceWriter& out) {
  const ExprNode* tree = column_data(self)->expression;
  if (!tree) return 0;
  Pool* work = wmrpc(1024, 1024, 0, nullptr);
  if (!work) return st::out_of_memory;
  ExprText* pieces = nullptr;
  // The pieces are made with the work pool, so it is released only after the loop has read them,
  // and also when this call fails.
  Status s = xowrsod(work, tree, 0, 0, &pieces);
  if (!failed(s)) {
    out.word("compute");
    out.word("as");
    for (const ExprText* p = pieces; p; p = p->next) out.word(std::string_view(p->text, static_cast<size_t>(p->length)));
    s = out.code(srcctl::end_statement);
  }
  xmpoold(work);
  return s;
}

Status column_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  // A heading request goes to the parent class with its items unchanged, before anything is
  // written here.
  if (item_int(items[2]) == srcpart::heading) return wobmth(self, context->parent, sel::source, count, items);
  yolm::SourceWriter out(items[0].v.obj);
  bool named = false;
  Status s = list_header(self, out, item_int(items[1]), &named);
  if (!failed(s)) s = list_compute(self, out);
  if (failed(s)) return s;
  // The ids in braces are those list_header has dealt with; 267 joins them only when an implicit
  // header was listed.
  if (named) return yolm::parent_source(self, context, count, items, {tag::text, attr::output_label, attr::header_text});
  return yolm::parent_source(self, context, count, items, {tag::text, attr::output_label});
}
}  // namespace

Status yolcol2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::source, column_source, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
