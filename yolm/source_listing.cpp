// TEMPLATE.TEMPLATE, `source` (1810): the template as definition statements,
// appended as elements to a list (its `add`, 164): a counted text is a word,
// an int32 a layout code (yol/include/source_codes.h). Part 596 is
// the heading (notes and declarations); any other part the body.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/keywords.h"
#include "host/classes/methods.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yol/include/source_codes.h"
#include "yolm/compile.h"
#include "yolm/quvyolm.h"
#include "yolm/source_words.h"

namespace {
using yolm::SourceWriter;

// The last bit `write_options` tests; bits are numbered from 1. A flag declared with a higher bit
// would be missing from the listing until this is raised.
constexpr int32_t kLastOptionBit = 107;

// What one `source` call hands to its writers. `out` refers to the writer on that call's stack, so
// a Listing must not outlive the call. `left_out` is checked for attributes, bindings and options
// but not for notes or declarations, and it is not passed on to children or to an inline style.
struct Listing {
  Object* self;
  SourceWriter& out;
  int32_t width;
  std::vector<int32_t> left_out;
  bool skipped(int32_t id) const {
    for (int32_t x : left_out)
      if (x == id) return true;
    return false;
  }
};

std::string text_of(Object* self, const AttributeItem& item) {
  return yolm::handle_text(self, static_cast<StringHandle>(item.v.ptr));
}

// ---- Heading ----
Status write_notes(Listing& l) {
  // Only the first usable entry is written. New entries go in at the front of the list, so of
  // several notes the latest is the one listed.
  for (const ElementEntry* e = template_data(l.self)->attribute_list; e; e = e->next) {
    if (e->item.id != attr::notes || e->item.type != ty::handle || !e->item.v.ptr) continue;
    l.out.word("notes");
    l.out.word(yolm::quote_text(text_of(l.self, e->item), yolm::Quote::double_quoted));
    return l.out.code(srcctl::end_statement);
  }
  return 0;
}

Status write_declarations(Listing& l) {
  const Declarations* decl = template_data(l.self)->declarations;
  static constexpr const char* kWords[3] = {"dynamic", "mvar", "nmvar"};
  for (int32_t list = 0; decl && list < 3; ++list) {
    const DeclarationCell* cell = decl->lists[list];
    if (!cell) continue;
    l.out.word(kWords[list]);
    bool after_label = false;
    for (; cell; cell = cell->next) {
      const bool labelled = cell->text != nullptr;
      // A variable with a label gets a line to itself. For a, then b labelled B, then c, the line
      // ends before b and again before c, which gives a, b 'B' and c on three lines.
      if (labelled || after_label) l.out.code(srcctl::end_line);
      l.out.word(yolm::handle_text(l.self, cell->name));
      if (labelled) l.out.word(yolm::quote_text(yolm::handle_text(l.self, cell->text), yolm::Quote::single_quoted));
      after_label = labelled;
    }
    l.out.code(srcctl::end_statement);
  }
  return l.out.status();
}

// ---- Body ----
std::string class_word(Object* child) {
  const TemplateData* d = template_data(child);
  // The word the child was made under is preferred to the name of its class; an empty one is
  // passed over and the search goes on.
  for (const ElementEntry* e = d->attribute_list; e; e = e->next) {
    if (e->item.id == attr::alias && (e->item.type == ty::handle || e->item.type == ty::text)) {
      // `new` keeps the class word it was made under as a counted text.
      std::string word = e->item.type == ty::text ? std::string(e->item.text_view()) : text_of(child, e->item);
      if (!word.empty()) return yolm::lower(word);
    }
  }
  return yolm::lower(child->cls->layout->class_name);
}

bool asks_query(Object* self) {
  // Without a scratch the answer is no: `query` is then not sent, and each child's DEFINE gives
  // the class word without the nolist option.
  const yolm::CompileScratch* scratch = yolm::find_scratch(self);
  return scratch && scratch->listing_marker == yolm::kListingAsksQuery;
}

// A child whose name one of the template's lists holds: its DEFINE needs no class word.
bool implied_class(Object* self, const AttributeItem& name) {
  if (!asks_query(self)) return false;
  // The answer comes back in the second item, which starts at 0. A failed call counts as a no, so
  // the DEFINE then spells out its class.
  AttributeItem items[2] = {name, item_i32(attr::positional, 0)};
  return !failed(send(self, sel::query, std::span(items))) && items[1].v.i32 != 0;
}

Status write_children(Listing& l, int32_t part_body) {
  for (const ElementEntry* e = template_data(l.self)->object_list; e; e = e->next) {
    Object* child = e->inline_area.reference.object;
    // Entries that are marked, or that hold no object, are passed over. The parent must be too:
    // listing it would send `source` back up the tree, and the two would list each other without
    // end.
    if (!child || e->mark == 1 || child == template_data(l.self)->parent) continue;
    l.out.word("define");
    const bool implied = implied_class(l.self, e->item);
    if (!implied) l.out.word(class_word(child));
    l.out.word(yolm::name_text(text_of(l.self, e->item)));
    if (!implied && asks_query(l.self)) {
      l.out.word("/");
      l.out.word("nolist");
    }
    l.out.code(srcctl::end_statement);
    l.out.code(srcctl::indent);
    // The child is asked twice because a template writes its notes and declarations only for the
    // heading part. It appends to the same list, so its words fall between the indent and the
    // outdent.
    for (int32_t part : {srcpart::heading, part_body}) {
      AttributeItem items[3] = {item_obj(attr::positional, l.out.list()), item_i32(attr::positional, l.width),
                                item_i32(attr::positional, part)};
      if (Status s = send(child, sel::source, std::span(items)); failed(s)) return s;
    }
    l.out.code(srcctl::outdent);
    l.out.word("end");
    l.out.code(srcctl::end_statement);
  }
  return l.out.status();
}

std::string number_text(double v) {
  char buffer[40];
  // Without a precision, `to_chars` gives the shortest text that reads back as the same double, so
  // 0.1 is written as 0.1. That form always fits in the buffer.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

bool as_name(int16_t id, int32_t kind) {
  // These ids are written through `name_text`. Id 288 is a name whatever the entry's kind; the
  // other four are names only when the kind is not plain text, and are quoted like other text when
  // it is.
  return id == 288 || (kind != tkind::plain_text && (id == 268 || id == 440 || id == 458 || id == 600));
}

std::string value_text(Listing& l, const ElementEntry* e) {
  const AttributeItem& it = e->item;
  switch (it.type) {
    case ty::byte: {
      const std::string ch = it.v.b ? std::string(1, static_cast<char>(it.v.b)) : std::string();
      return it.id == 273 || it.id == 274 ? ch : "\"" + ch + "\"";
    }
    case ty::i32: return std::to_string(it.v.i32);
    case ty::dbl: return number_text(it.v.d);
    case ty::list: return yolm::binding_name(l.self, it);
    case ty::handle: {
      const std::string text = text_of(l.self, it);
      // The order of the tests matters: a name that is no plain word must become a name literal
      // before the next line would let it through bare. What is left is written as it stands, or
      // quoted if its kind is plain text.
      if (as_name(it.id, e->inline_area.kind)) return yolm::name_text(text);
      if (e->inline_area.kind != tkind::plain_text) return text;
      return yolm::quote_text(text, it.id == attr::value_type ? yolm::Quote::single_quoted : yolm::Quote::double_quoted);
    }
    default: return "*** Unknown ***";
  }
}

// A list's entries oldest first: the compiler puts each new entry in front, so
// statements listed in this order compile back to the same list.
std::vector<const ElementEntry*> oldest_first(const ElementEntry* list) {
  std::vector<const ElementEntry*> entries;
  for (const ElementEntry* e = list; e; e = e->next) entries.push_back(e);
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// Writes the plain settings and hands the style's name and object back to the caller, since the
// two form one statement. The outputs are touched only when an entry is found, so the caller must
// set them to null first. As entries run oldest first, the newest style wins.
Status write_attributes(Listing& l, const ElementEntry** style_name, Object** style_object) {
  for (const ElementEntry* e : oldest_first(template_data(l.self)->attribute_list)) {
    const int16_t id = e->item.id;
    if (e->mark == 1 || id == attr::name || id == attr::document_path || id == attr::notes || l.skipped(id)) continue;
    if (id == attr::style_object) {
      *style_object = e->item.v.obj;
      continue;
    }
    // A style bound to a variable has a list as its value and is not held back: it is written here
    // as an ordinary setting, with the variable's name.
    if (id == attr::style && e->item.type != ty::list) {
      *style_name = e;
      continue;
    }
    l.out.word(yolm::attribute_word(id));
    l.out.word("=");
    l.out.word(value_text(l, e));
    l.out.code(srcctl::end_statement);
  }
  return l.out.status();
}

Status write_style(Listing& l, const ElementEntry* name, Object* object) {
  if (!name && !object) return 0;
  l.out.word("style");
  l.out.word("=");
  if (name) l.out.word(text_of(l.self, name->item));
  // The name and the inline part are each optional, but not both absent. A name alone gives style
  // = name; with an object the braces follow it, and the object's own `source` fills them on the
  // same list.
  if (object) {
    l.out.word("{");
    l.out.code(srcctl::end_line);
    AttributeItem items[3] = {item_obj(attr::positional, l.out.list()), item_i32(attr::positional, l.width),
                              item_i32(attr::positional, attr::style_object)};
    if (Status s = send(object, sel::source, std::span(items)); failed(s)) return s;
    l.out.code(srcctl::end_line);
    l.out.word("}");
  }
  return l.out.code(srcctl::end_statement);
}

Status write_bindings(Listing& l) {
  for (const ElementEntry* e : oldest_first(template_data(l.self)->extra_list)) {
    if (e->mark == 1 || l.skipped(e->item.id)) continue;
    l.out.word(yolm::attribute_word(e->item.id));
    l.out.word("=");
    l.out.word(yolm::binding_name(l.self, e->item));
    l.out.code(srcctl::end_statement);
  }
  return l.out.status();
}

// The flag attribute of the class chain declared with a bit number.
int32_t flag_attribute(const ClassRecord* cls, int32_t bit) {
  // The search starts at the object's own class and moves to its parents, so the nearest
  // declaration of a bit wins. 0 means that no class in the chain declares it.
  for (; cls; cls = cls->parent)
    for (const AttributeDeclaration& a : cls->attributes)
      if (a.type == ty::flag && a.extra == bit) return a.id;
  return 0;
}

Status write_options(Listing& l) {
  const TemplateData* d = template_data(l.self);
  for (int32_t bit = 1; bit <= kLastOptionBit; ++bit) {
    // `set_mask` tells whether the option was given at all and `flags` its value. A bit missing
    // from the mask writes nothing, one in both writes the bare word, and one in the mask alone
    // writes the word with = OFF.
    if (!flag_bit(d->set_mask, bit)) continue;
    const int32_t id = flag_attribute(l.self->cls, bit);
    if (id == 0 || l.skipped(id)) continue;
    l.out.word(yolm::attribute_word(id));
    if (!flag_bit(d->flags, bit)) {
      l.out.word("=");
      l.out.word("OFF");
    }
    l.out.code(srcctl::end_statement);
  }
  return l.out.status();
}

Status write_body(Listing& l, int32_t part) {
  const TemplateData* d = template_data(l.self);
  static constexpr const char* kListWords[2] = {"translate", "cellstyle"};
  const ConditionalList lists[2] = {d->first_list, d->second_list};
  for (int32_t i = 0; i < 2; ++i) {
    if (!lists[i]) continue;
    l.out.word(kListWords[i]);
    if (Status s = yolv::yolsayf(lists[i], l.out.list(), d->string_manager, l.width); failed(s)) return s;
    l.out.code(srcctl::end_statement);
  }
  // Each step runs only if the ones before it succeeded. `write_attributes` has to come before
  // `write_style`, because it finds the name and object that `write_style` puts together.
  Status s = write_children(l, part);
  const ElementEntry* style_name = nullptr;
  Object* style_object = nullptr;
  if (!failed(s)) s = write_attributes(l, &style_name, &style_object);
  if (!failed(s)) s = write_style(l, style_name, style_object);
  if (!failed(s)) s = write_bindings(l);
  if (!failed(s)) s = write_options(l);
  return s;
}

// 1810: items 0 the list, 1 the width, 2 the part, 3 on the ids to leave out.
Status source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  // The list, width and part are required; a shorter call or a null list is refused before
  // anything is appended.
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  SourceWriter out(items[0].v.obj);
  Listing l{self, out, item_int(items[1]), {}};
  for (int32_t i = 3; i < count; ++i) l.left_out.push_back(item_int(items[i]));
  const int32_t part = item_int(items[2]);
  // One call writes either the heading or the body, so a caller that wants the whole template must
  // send `source` twice, heading first, as `write_children` does.
  if (part == srcpart::heading) {
    Status s = write_notes(l);
    return failed(s) ? s : write_declarations(l);
  }
  return write_body(l, part);
}
}  // namespace

Status yoltmp2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::source, source, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
