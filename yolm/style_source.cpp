// TEMPLATE.STYLE, `source` (1810): a style template as its PARENT and NOTES
// statements and one STYLE (or REPLACE) statement per element, each element
// with its FROM name, its label and one setting a line, in a form the style
// compiler reads again. Under the diagnostic keyword YOL_INHERIT an element
// lists what it holds after inheritance instead of what it sets.
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "yol/include/style_element.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"
#include "yolm/source_words.h"
#include "yolm/style_compile.h"
#include "yolm/style_writer.h"

namespace yolm {
namespace {

// The listing's controls.
constexpr int32_t kEndStatement = -1;
constexpr int32_t kEndLine = -2;
constexpr int32_t kJoin = -5;
constexpr int32_t kHeadingPart = 596;
constexpr int32_t kLongestList = 1 << 20;

constexpr const char* kWeights[] = {"Medium", "Extra_Light", "Light", "Demi_Light",
                                    "Demi_Bold", "Bold", "Extra_Bold", "Black"};
constexpr const char* kStyles[] = {"Roman", "Italic", "Slant"};
constexpr const char* kWidths[] = {"Normal", "Extra_Compressed", "Compressed", "Narrow", "Wide", "Expanded"};
constexpr const char* kUnits[] = {"", "pt", "in", "cm", "px", "%", "mm", "spx", "ex", "em", "pc"};

template <size_t N>
const char* name_in(const char* const (&names)[N], int32_t n) {
  return n >= 0 && static_cast<size_t>(n) < N ? names[n] : "";
}

const char* function_word(int32_t sub_kind) {
  switch (sub_kind) {
    case stysub::symget: return "symget";
    case stysub::registry: return "registry";
    case stysub::resolve: return "resolve";
    case stysub::expression: return "expression";
    case stysub::dynamic: return "dynamic";
    default: return nullptr;
  }
}

struct Lister {
  Object* self;
  SourceWriter& out;
  bool override_only = false;  // the caller lists an inline override: its settings alone

  std::string text(StringHandle h) const { return handle_text(self, h); }

  void function(const StyleFunction& f) {
    if (const char* word = function_word(f.sub_kind)) {
      out.word(std::string(word) + "(" + quote_text(text(f.value), Quote::single_quoted) + ")");
      return;
    }
    std::string ref = text(f.value);
    if (f.ref_id) ref += "(" + attribute_word(f.ref_id) + ")";
    else if (f.ref_name) ref += "(" + quote_text(text(f.ref_name), Quote::single_quoted) + ")";
    out.word(ref);
  }

  void font(const StyleFont& f) {
    out.word("(");
    if (f.face) {
      out.code(kJoin);
      out.word(quote_text(text(f.face), Quote::double_quoted));
    }
    const bool words = f.weight || f.style || f.width;
    if (f.second || words) {
      out.code(kJoin);
      out.word(",");
    }
    if (f.second) {
      out.code(kJoin);
      out.word(text(f.second));
      if (f.unit) {
        out.code(kJoin);
        out.word(name_in(kUnits, f.unit));
      }
    }
    if (words) {
      if (f.second) {
        out.code(kJoin);
        out.word(",");
      }
      bool first = true;
      auto name = [&](int32_t value, const char* word) {
        if (!value) return;
        if (first) out.code(kJoin);
        first = false;
        out.word(word);
      };
      name(f.weight, name_in(kWeights, f.weight));
      name(f.style, name_in(kStyles, f.style));
      name(f.width, name_in(kWidths, f.width));
    }
    out.code(kJoin);
    out.word(")");
  }

  void dimension(const StyleDimension& d) {
    out.word(d.value == kDimensionStar ? std::string("*") : text(d.number));
    if (d.unit) {
      out.code(kJoin);
      out.word(name_in(kUnits, d.unit));
    }
  }

  void colour(const StyleColour& c) {
    std::string name = text(c.name);
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    out.word(name);
  }

  void value(const StyleAttribute& r) {
    const StyleValue& v = r.value;
    switch (r.type) {
      case stytype::function: return function(v.function);
      case stytype::colour: return colour(v.colour);
      case stytype::font: return font(v.font);
      case stytype::dimension: return dimension(v.dimension);
      case stytype::text: {
        const std::string t = text(v.text.text);
        out.word(v.text.flag ? t : quote_text(t, Quote::double_quoted));
        return;
      }
      case stytype::weight: out.word(name_in(kWeights, v.font.weight)); return;
      case stytype::style: out.word(name_in(kStyles, v.font.style)); return;
      case stytype::width: out.word(name_in(kWidths, v.font.width)); return;
      case stytype::formatted: out.word(text(v.format)); return;
      case stytype::none: out.word("_undef_"); return;
      default:
        out.word(v.number == -1 ? std::string("auto") : v.number == 0 ? std::string("off")
                 : v.number == 1 ? std::string("on") : std::string(1, static_cast<char>(v.number)));
    }
  }

  // One setting (prtNode).
  Status node(const StyleAttribute& r, bool end_line) {
    out.word(r.id ? attribute_word(r.id) : quote_text(text(r.name), Quote::single_quoted));
    out.word(r.local ? "=|" : "=");
    value(r);
    if (end_line) out.code(kEndLine);
    return out.status();
  }

  // A list in the order it was set (the lists keep the newest first).
  Status list(const StyleAttribute* head, bool last_list) {
    std::vector<const StyleAttribute*> records;
    for (int32_t i = 0; head && i < kLongestList; head = head->next, ++i) records.push_back(head);
    for (size_t i = records.size(); i-- > 0;)
      if (Status s = node(*records[i], i > 0 || !last_list); failed(s)) return s;
    return out.status();
  }

  // An attribute tree children first (srcInherit).
  Status tree(const TreeNode* n, bool root) {
    if (!n) return 0;
    if (Status s = tree(n->left, false); failed(s)) return s;
    if (Status s = tree(n->right, false); failed(s)) return s;
    const auto* index = reinterpret_cast<const StyleIndexNode*>(n);
    return index->record ? node(*index->record, !root) : out.status();
  }

  const StyleAttribute* own_static(const StyleData* d) const { return d->saved_own ? d->saved_own : d->static_list; }

  Status element() {
    const StyleData* d = style_fields(self);
    if (d->from_name) {
      out.word("from");
      out.word(name_text(text(d->from_name)));
    }
    if (const ElementEntry* label = own_entry(attr::notes)) {
      out.code(kEndLine);
      out.word(quote_text(text(static_cast<StringHandle>(label->item.v.ptr)), Quote::double_quoted));
    }
    const bool inherited = yolv::zbugi("YOL_INHERIT") != 0 && (d->id_index || d->name_index);
    if (!(inherited || own_static(d) || d->dynamic_list)) return out.status();
    // An inline override ("{ ... }" after a style name) is its settings alone.
    if (!override_only && !inline_override()) {
      out.word("/");
      out.code(kEndLine);
    }
    if (inherited) {
      Status s = tree(d->id_index, d->name_index == nullptr);
      return failed(s) ? s : tree(d->name_index, true);
    }
    Status s = list(own_static(d), d->dynamic_list == nullptr);
    return failed(s) ? s : list(d->dynamic_list, true);
  }

  bool inline_override() const {
    AttributeItem it = item_of(attr::self_inherit, ty::flag);
    return !failed(send(self, sel::get_attrs, it)) && it.status == 0 && item_int(it) != 0;
  }

  const ElementEntry* own_entry(int16_t id) const {
    for (const ElementEntry* e = template_data(self)->attribute_list; e; e = e->next)
      if (e->item.id == id && e->item.type == ty::handle && e->item.v.ptr) return e;
    return nullptr;
  }

  Status templ(int32_t width) {
    if (const ElementEntry* parent = own_entry(attr::parent)) {
      out.word("parent");
      out.word("=");
      out.word(text(static_cast<StringHandle>(parent->item.v.ptr)));
      out.code(kEndStatement);
    }
    if (const ElementEntry* notes = own_entry(attr::notes)) {
      out.word("notes");
      out.word(quote_text(text(static_cast<StringHandle>(notes->item.v.ptr)), Quote::double_quoted));
      out.code(kEndStatement);
    }
    // In list order, as the base lists a template's children: a restored
    // style's list is the reverse of the one its definition built, and the
    // listing compiles back to the list it was stored from.
    for (const ElementEntry* e = template_data(self)->object_list; e; e = e->next) {
      if (!e->inline_area.reference.object || e->mark == 1) continue;
      Object* child = e->inline_area.reference.object;
      out.word(style_fields(child)->replacement ? "replace" : "style");
      out.word(name_text(text(static_cast<StringHandle>(e->item.v.ptr))));
      AttributeItem items[3] = {item_obj(attr::positional, out.list()), item_i32(attr::positional, width),
                                item_i32(attr::positional, 0)};
      if (Status s = send(child, sel::source, std::span(items)); failed(s)) return s;
      out.code(kEndStatement);
    }
    return out.status();
  }
};

// 1810: items 0 the list, 1 the width, 2 the part (596 the heading: nothing;
// 1824 an inline override; any other the body).
Status source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  if (item_int(items[2]) == kHeadingPart) return 0;
  SourceWriter out(items[0].v.obj);
  // The part 1824 asks for an inline override's settings, as they stand
  // between the braces after a style name.
  Lister l{self, out, item_int(items[2]) == attr::style_object};
  const bool templ = template_data(self)->object_list || l.own_entry(attr::parent);
  return templ ? l.templ(item_int(items[1])) : l.element();
}
}  // namespace
}  // namespace yolm

Status yoltyl2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::source, yolm::source, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
