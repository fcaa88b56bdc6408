// TEMPLATE.TITLE, `source` (1810): the TEXT, TEXT2 and TEXT3 statements, then
// the base listing. Part 577 lists the TEXT line's pieces alone (a table or a
// column lists its implicit header that way).
#include <string>

#include "host/classes/methods.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yol/include/source_codes.h"
#include "yolm/class_compile.h"
#include "yolm/quvyolm.h"
#include "yolm/source_words.h"

namespace {
constexpr int32_t kTextOnly = attr::text;  // the part that lists the TEXT line alone
constexpr int16_t kListedTexts[3] = {attr::text, attr::text2, attr::text3};
constexpr const char* kWords[3] = {"text", "text2", "text3"};

// One stored text as source words: each literal run quoted ("%%" listed as
// one "%"), each reference as its bare name (its "&", "*" or "#" marker
// dropped: the declaration says the kind), then its format.
Status spew_text(yolm::SourceWriter& out, std::string_view text) {
  std::string literal;
  size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (ch != '%' || (next != '(' && next != '{')) {
      literal += ch;
      i += ch == '%' && next == '%' ? 2 : 1;
      continue;
    }
    std::string format;
    size_t at = i + 1;
    if (next == '{') {
      const size_t close = text.find('}', at);
      if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '(') break;
      format = text.substr(at + 1, close - at - 1);
      at = close + 1;
    }
    const size_t end = text.find(')', at);
    if (end == std::string_view::npos) break;
    std::string_view name = text.substr(at + 1, end - at - 1);
    if (!name.empty() && (name[0] == '&' || name[0] == '*' || name[0] == '#')) name.remove_prefix(1);
    if (!literal.empty()) out.word(yolm::quote_text(literal, yolm::Quote::double_quoted));
    literal.clear();
    out.word(name);
    if (!format.empty()) out.word(format);
    i = end + 1;
  }
  // An unclosed reference is listed as the literal text it is.
  if (i < text.size()) literal += text.substr(i);
  if (!literal.empty()) out.word(yolm::quote_text(literal, yolm::Quote::double_quoted));
  return out.status();
}

// The text as stored: a text holding "%" is read without expanding it.
std::string raw_text(Object* self, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolsraw(template_data(self)->string_manager, handle, &text, &length)) || !text ||
      length <= 0)
    return {};
  return std::string(text, static_cast<size_t>(length));
}

Status list_text(Object* self, yolm::SourceWriter& out, const ElementEntry& e) {
  const std::string text = raw_text(self, static_cast<StringHandle>(e.item.v.ptr));
  if (text.empty()) return out.word("_label_");
  return spew_text(out, text);
}

const ElementEntry* text_entry(Object* self, int16_t id) {
  for (const ElementEntry* e = template_data(self)->attribute_list; e; e = e->next)
    if (e->item.id == id && e->item.type == ty::handle) return e;
  return nullptr;
}

// In list order: the reader puts each text it reads first, so listing them
// this way compiles back to the stored order.
Status list_texts(Object* self, yolm::SourceWriter& out) {
  for (const ElementEntry* e = template_data(self)->attribute_list; e; e = e->next) {
    for (int32_t i = 0; i < 3; ++i) {
      if (e->item.id != kListedTexts[i] || e->item.type != ty::handle) continue;
      out.word(kWords[i]);
      list_text(self, out, *e);
      out.code(srcctl::end_statement);
    }
  }
  if (flag_bit(template_data(self)->flags, tflag::output_label)) {
    out.word("text");
    out.word("_label_");
    out.code(srcctl::end_statement);
  }
  return out.status();
}

Status title_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  const int32_t part = item_int(items[2]);
  if (part == srcpart::heading) return wobmth(self, context->parent, sel::source, count, items);
  yolm::SourceWriter out(items[0].v.obj);
  if (part == kTextOnly) {
    const ElementEntry* text = text_entry(self, attr::text);
    return text ? list_text(self, out, *text) : 0;
  }
  if (Status s = list_texts(self, out); failed(s)) return s;
  return yolm::parent_source(self, context, count, items,
                             {attr::alias, attr::text, attr::text2, attr::text3, attr::output_label});
}
}  // namespace

Status yoltit2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::source, title_source, Bind::instance}};
  bind_methods(request, kMethods);
  return 0;
}
