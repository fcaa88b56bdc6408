// PMML.DOCUMENT, the double's document over GENIO.DOCUMENT, which opens the
// file, keeps the stream and answers put_string, flush_buf, flush, open,
// close and get_split. The double binds the other events every document
// binds, reading each event's items through its typed view, and writes texts
// as they come, a line end for a break, a paragraph or a rule.
#include "destinations/generic/include/gendoc/event_views.h"
#include "double_family.h"
#include "host/classes/methods.h"

namespace double_family {
namespace {

Status put(Object* self, std::string_view text, bool line_end) {
  return send(self, sel::put_string, item_text(0, text), item_i32(attr::keep_blanks, 1),
              item_i32(attr::end_line, line_end ? 1 : 0));
}

// Records the event; a view that answers a fault is counted and its status answered.
template <class E>
E view(int32_t selector, int32_t count, AttributeItem* items) {
  record(received().document_events, selector);
  E in = ev::read<E>(count, items);
  if (failed(in.status)) ++received().faults;
  return in;
}

YOL_METHOD(format_text) {
  TraceGuard trace(self, context, selector);
  const auto in = view<ev::format_text>(selector, count, items);
  if (failed(in.status)) return in.status;
  return put(self, in.text.text(), false);
}

YOL_METHOD(href) {
  TraceGuard trace(self, context, selector);
  const auto in = view<ev::href>(selector, count, items);
  if (failed(in.status)) return in.status;
  return put(self, in.label.text(), false);
}

YOL_METHOD(line) {
  TraceGuard trace(self, context, selector);
  const auto in = view<ev::line>(selector, count, items);
  if (failed(in.status)) return in.status;
  return put(self, "----", true);
}

// break_line and paragraph: a line end.
YOL_METHOD(line_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  record(received().document_events, selector);
  return put(self, "", true);
}

YOL_METHOD(image) {
  TraceGuard trace(self, context, selector);
  const auto in = view<ev::image>(selector, count, items);
  if (failed(in.status)) return in.status;
  return put(self, in.url.text(), false);
}

YOL_METHOD(document_ref) {
  TraceGuard trace(self, context, selector);
  return view<ev::document_ref>(selector, count, items).status;
}

// pre_start and pre_end: a text file keeps blanks anyway.
YOL_METHOD(recorded) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)count, (void)items;
  record(received().document_events, selector);
  return 0;
}

YOL_METHOD(get_space) {
  TraceGuard trace(self, context, selector);
  const auto in = view<ev::get_space>(selector, count, items);
  if (failed(in.status)) return in.status;
  if (in.out) *in.out.item() = item_text(in.out.item()->id, " ");
  return 0;
}
// The text-output level asks a document of a markup package (MARKUP, PMML,
// MEASURED) the kind of its file as it opens it: the double writes plain
// text, the kind a markup document gives a tagset of no known output type.
YOL_METHOD(get_file_code) {
  TraceGuard trace(self, context, selector);
  constexpr int32_t kPlainText = 9;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::file_code) items[i] = item_i32(attr::file_code, kPlainText);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::break_line, line_end, Bind::instance}, {sel::document_ref, document_ref, Bind::instance},
    {sel::image, image, Bind::instance},         {sel::href, href, Bind::instance},
    {sel::line, line, Bind::instance},           {sel::paragraph, line_end, Bind::instance},
    {sel::format_text, format_text, Bind::instance}, {sel::get_space, get_space, Bind::instance},
    {sel::pre_start, recorded, Bind::instance},  {sel::pre_end, recorded, Bind::instance},
    {sel::get_file_code, get_file_code, Bind::instance},
};
}  // namespace

Status dbldoc(ClassRequest* request) { return over_parent(request, "genio", "DOCUMENT", kMethods); }

}  // namespace double_family
