// Marker comments for a remote client that reads the body while it is
// written ("<!-- YOLTAG TYPE=... -->"), and the named anchors the contents and
// pages entries link to.
#include <string>

#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"

namespace {
// The scanned items of a marker, following continuations.
struct MarkerItems {
  // Any value but 0 makes the marker method ask for the reference name and write it as the ID.
  int32_t with_id = 0;
  std::string path, load, unload;
};

// Null items are accepted, and a later item with the same id replaces an earlier one, also across
// nested lists.
void scan(int32_t count, AttributeItem* items, MarkerItems& m) {
  for (int32_t i = 0; items && i < count; ++i) {
    const AttributeItem& it = items[i];
    // A list that points back at the array being scanned is not followed, which would otherwise
    // recurse without end.
    if (it.id == kContinueList && it.type == ty::list && it.p.items != items) scan(it.v.counted.len, it.p.items, m);
    else if (it.id == attr::transfer) m.with_id = item_int(it);
    else if (it.id == attr::document_path) m.path = it.text_view();
    else if (it.id == attr::function_name) m.load = it.text_view();
    else if (it.id == attr::unload_function) m.unload = it.text_view();
  }
}

// An empty value drops its label as well, so the marker has no dangling names.
void part(HtmlWriter& w, std::string_view label, const std::string& value) {
  if (!value.empty()) w.put(label, hflag::conv).copy(html_comment_text(value));
}
}  // namespace

Status htmdoc_yol_tag(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  MarkerItems m;
  scan(count, items, m);
  std::string name;
  if (m.with_id) {
    AttributeItem ref = item_of(attr::reference_name, ty::text);
    Status s = send(self, sel::get_attrs, ref);
    if (failed(s)) return s;
    // The name is taken only when the item came back with status 0; otherwise the ID is left out.
    if (ref.status == 0) name = ref.text_view();
  }
  // Without an object server the call succeeds and writes nothing, though the reference name has
  // already been asked for.
  if (!html_doc(self)->object_server) return 0;
  // Only a text in first place counts as the type; anything else leaves it empty.
  const std::string type(count > 0 && items[0].type == ty::text ? items[0].text_view() : std::string_view{});
  HtmlWriter w(self);
  w.put("", hflag::line).put("<!-- YOLTAG TYPE=", hflag::conv).copy(html_comment_text(type));
  part(w, " ID=", name);
  part(w, " PATH=", m.path);
  part(w, " FUNCTION=", m.load);
  part(w, " SHUTDOWN=", m.unload);
  return w.put(" -->", hflag::line).write();
}

Status htmdoc_document_ref(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  // The transfer value 1 ends up as the ID switch in the scan above, so the marker carries the
  // reference name. The anchor below is written whether or not a marker came out.
  Status s = send(self, sel::yol_tag, item_text(0, "ANCHOR"), item_i32(attr::transfer, 1));
  if (failed(s)) return s;
  const std::string_view name = count > 0 ? items[0].text_view() : std::string_view{};
  HtmlWriter w(self);
  return w.put("<A NAME=\"", hflag::conv).copy(html_escape(name)).put("\">&nbsp;</A>", hflag::line).write();
}
