// Anchor names and links of the HTML adapter: `make_ref` and `set_anchor`
// name the anchor of the coming output, `full_href` builds a link (base URL,
// location, file name, anchor), and the on-load count of the body page.
#include <span>
#include <string>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/html/adapter/oda.h"
#include "destinations/html/adapter/oda_requests.h"

namespace {
// The base when neither a pending nor a stored anchor exists: the first name is then IDX, the next
// advanced one IDX1.
constexpr std::string_view kDefaultAnchor = "IDX";

struct Split {
  std::string base;
  int64_t number = 0;
};

// A name split at its trailing digits; a name made only of digits stays whole.
Split split_digits(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  // Number 0 stands for no number and is not written by make_ref: intro gives intro and 0, 2024
  // gives 2024 and 0.
  if (end == 0 || end == name.size()) return {std::string(name), 0};
  Split s{std::string(name.substr(0, end)), 0};
  // Once another digit could overflow, the number stays as it is and the remaining digits are
  // dropped.
  for (char c : name.substr(end)) s.number = s.number > (INT64_MAX - 9) / 10 ? s.number : s.number * 10 + (c - '0');
  return s;
}

// A null object, a failed send and a nonzero item status all give an empty text, which full_href
// takes as not there.
std::string text_of(Object* o, int16_t id) {
  if (!o) return {};
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

int32_t int_of(Object* o, int16_t id) {
  if (!o) return 0;
  AttributeItem it = item_of(id, ty::i32);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0) return 0;
  return item_int(it);
}

std::string join_path(const std::string& location, const std::string& name) {
  if (location.empty() || location.back() == '/') return location + name;
  return location + "/" + name;
}
}  // namespace

// The name is kept in two halves, the base in the anchor text and the number in anchor_counter,
// and joined only for the body. A pending name wins over the stored base and the advance flag:
// pending fig3 gives fig3 even with advance set, and the next advancing call gives fig4.
Status htmoda_make_ref(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  const auto in = ev::read_request<odareq::kMakeRef>(count, items);
  if (failed(in.status)) return in.status;
  const bool advance = in.get<attr::advance_number>().flag();
  const bool keep = static_cast<bool>(in.get<attr::keep_anchor>());
  const std::string pending(oda_text(h, OdaText::pending_anchor));
  std::string base(oda_text(h, OdaText::anchor));
  Status s = 0;
  if (!pending.empty()) {
    const Split p = split_digits(pending);
    base = p.base;
    h->anchor_counter = p.number;
    // With keep_anchor the pending name stays and the next call starts from it again; otherwise it
    // is used up here.
    s = oda_set_text(self, OdaText::pending_anchor, keep ? pending : std::string());
  } else if (base.empty()) {
    base = kDefaultAnchor;
    h->anchor_counter = 0;
  } else if (advance) {
    ++h->anchor_counter;
  }
  if (!failed(s)) s = oda_set_text(self, OdaText::anchor, base);
  if (failed(s)) return s;
  const std::string name = h->anchor_counter ? base + std::to_string(h->anchor_counter) : base;
  return h->body ? send(h->body, sel::set_attrs, item_text(attr::reference_name, name)) : 0;
}

// Leaves a pending name alone, and that one still goes first in make_ref. With none pending, fig3
// set here is followed by fig4 if the next call advances, else by fig3.
Status htmoda_set_anchor(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  const Split p = split_digits(items[0].text_view());
  html_oda(self)->anchor_counter = p.number;
  return oda_set_text(self, OdaText::anchor, p.base);
}

Status htmoda_full_href(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  HtmlOdaData* h = html_oda(self);
  const auto in = ev::read_request<odareq::kFullHref>(count, items);
  if (failed(in.status)) return in.status;
  Object* given_doc = in.get<attr::document>().obj();
  Object* doc = given_doc ? given_doc : h->body;
  const std::string base = in.get<attr::no_base_url>().flag() ? std::string() : text_of(doc, attr::base_url);
  const auto file = in.get<attr::file_path>();
  std::string name(file.text());
  std::string doc_url;
  int32_t kind = 0;
  if (!file) {
    doc_url = text_of(doc, attr::url);
    name = doc_url.empty() ? text_of(doc, attr::file_path) : doc_url;
    kind = int_of(doc, attr::file_kind);
  }
  const bool fileref_doc = kind == attr::file_fileref && !int_of(doc, attr::object_server);
  std::string location;
  bool location_is_url = false;
  int32_t location_kind = 0;
  if (!in.get<attr::href_no_path>().flag() && !fileref_doc) {
    const bool graphics = in.get<attr::use_graphics_path>().flag() && h->gpath_kind;
    const std::string url(oda_text(h, graphics ? OdaText::gpath_url : OdaText::path_url));
    location_kind = graphics ? h->gpath_kind : h->path_kind;
    // A URL that starts with a blank counts as none. The path then serves as location, except for
    // a fileref, which leaves the location empty.
    if (!url.empty() && url[0] != ' ') {
      location = url;
      location_is_url = true;
    } else if (location_kind != attr::file_fileref) {
      location = oda_text(h, graphics ? OdaText::gpath : OdaText::path);
    }
  }
  const bool file_label = in.get<attr::file_label>().flag();
  // The document's own label replaces the name only where the link would otherwise be a bare file
  // name, with no base, location or document URL before it.
  if (file_label && base.empty() && location.empty() && doc_url.empty()) {
    const std::string resolved = text_of(doc, attr::file_label);
    if (!resolved.empty()) name = resolved;
  }
  std::string anchor;
  const bool with_anchor = in.get<attr::lookup_id>().flag(true);
  if (with_anchor) {
    if (const AttributeItem* a = in.get<attr::transfer>().item(); a && a->type == ty::text) {
      anchor = a->text_view();
    } else {
      const int64_t fresh = in.get<attr::anchor>().i64();
      // A label link that asks for no new anchor only looks ahead: keep_anchor leaves the pending
      // name for the output that is still to come.
      Status s = file_label && !fresh
                     ? send(self, sel::make_ref, item_i32(attr::advance_number, 0), item_i32(attr::keep_anchor, 1))
                     : send(self, sel::make_ref, item_i32(attr::advance_number, static_cast<int32_t>(fresh)));
      if (failed(s)) return s;
      anchor = text_of(h->body, attr::reference_name);
      // A new anchor is written into the body at once. Clearing anchor_set makes the next reopened
      // body file advance to another name instead of repeating this one.
      if (fresh) {
        h->anchor_set = 0;
        if (h->body && failed(s = send(h->body, sel::document_ref, item_text(attr::ref_name, anchor)))) return s;
      }
    }
  }
  std::string href = base;
  // A catalog location is joined by a dot, a plain path by a slash unless it ends in one (out and
  // a.html give out/a.html). A URL gets no separator, so it must bring its own.
  if (location_kind == attr::file_catalog && !location.empty() && !location_is_url) href += location + "." + name;
  else if (kind == attr::file_fileref || location.empty() || location_is_url) href += location + name;
  else href += join_path(location, name);
  if (with_anchor) href += "#" + anchor;
  Status s = oda_set_text(self, OdaText::href, href);
  if (failed(s)) return s;
  // The answer is taken from the adapter's stored text, since the local string ends with this
  // call.
  const std::string_view kept = oda_text(h, OdaText::href);
  items[0] = item_text(attr::href_text, kept);
  return 0;
}

Status htmoda_set_onload(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  // A call without items leaves the count unchanged and still succeeds.
  if (count > 0) html_oda(self)->onload = item_int(items[0]);
  return 0;
}

Status htmoda_get_onload(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (count > 0) answer_i32(items[0], html_oda(self)->onload);
  return 0;
}
