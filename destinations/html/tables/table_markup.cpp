// Style attributes of tables and cells written as HTML attributes.
#include "destinations/html/tables/table_markup.h"

#include <string>

#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"

namespace htmlattr {

void put(HtmlWriter& w, Object* document, const Spec& spec) {
  StyleRoom room;
  // The view may lie in `room`, which ends with this call, so both branches below queue a copy.
  const std::string_view value = html_style_view(document, spec.id, room);
  if (value.empty()) return;
  if (spec.quoted) {
    // The flags add the quotes, one after the name and one after the value: a value of x under "
    // class=" gives class="x".
    w.put(spec.name, hflag::conv_quote).copy_escaped(value, hflag::quote);
  } else {
    w.put(spec.name, hflag::conv).copy(value);
  }
}

void put(HtmlWriter& w, Object* document, std::span<const Spec> specs) {
  for (const Spec& spec : specs) put(w, document, spec);
}

}  // namespace htmlattr
