/*
 * Builds the words of a source listing and appends them to a list object. The writer keeps the
 * first failure and sends nothing after it, so a caller can write a run of words and check the
 * status once at the end. The other functions only make text.
 */
#include "yolm/source_words.h"

#include <cctype>

#include "host/core/ids.h"
#include "host/core/keywords.h"
#include "host/classes/methods.h"
#include "yolm/compile.h"

namespace yolm {

Status SourceWriter::word(std::string_view text) {
  if (status_ == 0 || !failed(status_)) {
    AttributeItem item = item_text(attr::positional, text);
    const Status s = send(list_, sel::add, item);
    if (failed(s)) status_ = s;
  }
  return status_;
}

Status SourceWriter::code(int32_t layout) {
  if (!failed(status_)) {
    AttributeItem item = item_i32(attr::positional, layout);
    const Status s = send(list_, sel::add, item);
    if (failed(s)) status_ = s;
  }
  return status_;
}

std::string quote_text(std::string_view text, Quote how) {
  // A program's "&name" is replaced in double quotes, never in single ones.
  const bool single = how != Quote::double_quoted || text.find('&') != std::string_view::npos;
  const char q = single ? '\'' : '"';
  std::string out(1, q);
  for (char ch : text) {
    // The quote in use is doubled inside the text: it's becomes 'it''s' in single quotes.
    if (ch == q) out += q;
    out += ch;
  }
  out += q;
  if (how == Quote::name_literal) out += 'n';
  return out;
}

std::string name_text(std::string_view text) {
  // A bare name starts with a letter or underscore and goes on with letters, digits or
  // underscores. So my_tab stays as it is, 2nd becomes '2nd'n and empty text ''n.
  bool name = !text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_');
  for (char ch : text) name = name && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
  return name ? std::string(text) : quote_text(text, Quote::name_literal);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string attribute_word(int32_t id) {
  if (const char* keyword = keyword_name(id)) return lower(keyword);
  if (const char* name = attribute_id_name(id)) return lower(name);
  return std::to_string(id);
}

std::string binding_name(Object* element, const AttributeItem& binding) {
  // Only the first item of the list is read; an empty or unnamed binding still yields a word, so
  // the statement keeps its shape.
  if (binding.type != ty::list || binding.v.counted.len < 1 || !binding.p.items) return "_undef_";
  const AttributeItem& variable = binding.p.items[0];
  if (variable.id == 0 || !variable.v.ptr) return "_undef_";
  return handle_text(element, static_cast<StringHandle>(variable.v.ptr));
}

}  // namespace yolm
