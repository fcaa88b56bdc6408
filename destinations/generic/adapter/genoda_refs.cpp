// GENDOC.ODA references: `set_anchor` sets the anchor's base name and number,
// `make_ref` forms the next reference name ("IDX", "IDX1" ... or the anchor
// with its number) and gives it to the document.
#include <charconv>
#include <string>
#include <string_view>

#include "destinations/generic/adapter/genoda_internal.h"

namespace {

constexpr std::string_view kDefaultAnchor = "IDX";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits trailing digits off: the base before them and their number. A text
// of digits only stays whole, with number 0.
std::string_view split_number(std::string_view text, int64_t* number) {
  size_t cut = text.size();
  while (cut > 0 && is_digit(text[cut - 1])) --cut;
  *number = 0;
  if (cut == 0 || cut == text.size()) return text;
  const auto r = std::from_chars(text.data() + cut, text.data() + text.size(), *number);
  if (r.ec != std::errc()) {  // more digits than a number holds: they stay part of the name
    *number = 0;
    return text;
  }
  return text.substr(0, cut);
}

void read_flags(Items in, bool* advance, bool* keep) {
  for (AttributeItem& it : in) {
    if (it.id == attr::continuation) read_flags(Items(it.v.counted.len, it.p.items), advance, keep);
    else if (it.id == attr::advance_number) *advance = item_int(it) != 0;
    else if (it.id == attr::keep_anchor) *keep = item_int(it) != 0;
  }
}

Status make_ref(GenOdaData* d, Items in) {
  bool advance = false, keep = false;
  read_flags(in, &advance, &keep);
  std::string name;
  if (d->given_anchor.length > 0) {
    int64_t number = 0;
    const std::string base(split_number(d->given_anchor.view(), &number));
    if (!keep) d->given_anchor.set({});
    d->anchor.set(base);
    d->reference_number = number;
  } else if (d->anchor.length == 0) {
    d->anchor.set(kDefaultAnchor);
    d->reference_number = 0;
  } else if (advance) {
    d->reference_number += 1;
  }
  name = std::string(d->anchor.view());
  if (d->reference_number != 0) name += std::to_string(d->reference_number);
  AttributeItem set = item_text(attr::reference_name, name);
  d->reference_name.set(name);
  if (!d->document) return 0;
  return send(d->document, sel::set_attrs, set);
}

}  // namespace

YOL_METHOD(genoda_make_ref) {
  TraceGuard trace(self, context, selector);
  return make_ref(genoda_data(self), Items(count, items));
}

YOL_METHOD(genoda_set_anchor) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Items in(count, items);
  if (in.empty() || in[0].type != ty::text) return st::bad_item;
  int64_t number = 0;
  const std::string_view text = in[0].text_view();
  if (text.size() > static_cast<size_t>(kAnchorRoom)) return st::bad_item;
  const std::string_view base = split_number(text, &number);
  d->anchor.set(base);
  d->reference_number = number;
  return 0;
}
