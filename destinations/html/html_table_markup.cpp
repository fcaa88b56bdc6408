// Style attributes of tables and cells written as HTML attributes.
#include "destinations/html/html_table_markup.h"

#include <string>

#include "destinations/html/document.h"
#include "destinations/html/html_text.h"

namespace htmlattr {

void put(HtmlWriter& w, Object* document, const Spec& spec) {
  std::string value = html_style_value(document, spec.id);
  // An empty value leaves out the whole attribute, name included.
  if (value.empty()) return;
  if (spec.quoted) {
    // The flags write the quotes: one follows the name and one follows the value, giving class="x"
    // for a class of x.
    w.put(spec.name, hflag::conv_quote).copy(html_escape(value), hflag::quote);
  } else {
    w.put(spec.name, hflag::conv).copy(std::move(value));
  }
}

void put(HtmlWriter& w, Object* document, std::span<const Spec> specs) {
  for (const Spec& spec : specs) put(w, document, spec);
}

}  // namespace htmlattr
