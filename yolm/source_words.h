// The words of a source listing: an `add` (164) of one element at a time to the
// list that collects them, stopping at the first failure; and how texts,
// names, variable bindings and attribute names are written.
#pragma once
#include <string>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"

namespace yolm {

class SourceWriter {
 public:
  explicit SourceWriter(Object* list) : list_(list) {}
  Status word(std::string_view text);
  Status code(int32_t layout);
  Status status() const { return status_; }
  Object* list() const { return list_; }

 private:
  Object* list_;
  Status status_ = 0;
};

enum class Quote { double_quoted = 1, single_quoted = 2, name_literal = 3 };
// A text in quotes, inner quotes doubled. A text asked for in double quotes
// that holds "&" is put in single quotes, so that a program that holds the
// listing reads it back as it stands.
std::string quote_text(std::string_view text, Quote how);
// A name bare when it is one (letter or "_" first, then letters, digits and
// "_"), else as a name literal.
std::string name_text(std::string_view text);
std::string lower(std::string_view text);
// The listed name of an attribute id: its keyword, else its system name, in lower case.
std::string attribute_word(int32_t id);
// The variable a binding (type 28 with one item) names, or "_undef_".
std::string binding_name(Object* element, const AttributeItem& binding);

}  // namespace yolm
