// Text, line breaks and links of MEASURED.DOC: into the current cell while
// one is open, else as events of their own; the split and space sequences
// and inline functions as escapes of the cell text writer.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/document/document.h"

#include "host/core/narrowing.h"

namespace {
constexpr char kEscape = 0x03;
const std::string kSplit = {kEscape, 'n'};
const std::string kSpace = {kEscape, '_'};

Status answer_sequence(int32_t count, AttributeItem* items, const std::string& sequence) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_text(items[0].id, sequence);
  return 0;
}

struct FunctionText {
  std::string_view name;
  std::string_view before;  // the escape, before the argument
  bool with_argument;
};
// The inline functions the cell text writer knows; any other name is written
// as it stands.
constexpr FunctionText kFunctions[] = {
    {"super", "\x03" "5RSUPER", true},   {"sub", "\x03" "3RSUB", true},          {"sigma", "\x03" "3RSIGMA", false},
    {"dagger", "\x03" "4RDAGGER", false}, {"pageof", "\x03" "RPAGEOF", false},   {"lastpage", "\x03" "RLASTPAGE", false},
    {"thispage", "\x03" "RTHISPAGE", false}};
constexpr std::string_view kSuperSubOff = " \x03" "11RSUPERSUBOFF";
}  // namespace

std::string meas_function_text(std::string_view name, std::string_view argument) {
  for (const FunctionText& f : kFunctions) {
    if (f.name != name) continue;
    std::string out(f.before);
    if (f.with_argument) out.append(argument).append(kSuperSubOff);
    return out;
  }
  return std::string(name);
}

YOL_METHOD(measdoc_put_string) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  if (!d || count < 1 || !items) return st::bad_item;
  if (d->cell_receiver) {
    send(d->cell_receiver, sel::put_string, meas_items(count, items));
    return 0;
  }
  bool line = false;
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    if (it.id == attr::end_line && item_int(it) != 0) line = true;
  });
  if (line) meas_fire(self, "line", Fire::start);
  const std::string_view text = items[0].type == ty::text ? items[0].text_view() : std::string_view();
  meas_fire(self, "bodytbl", Fire::start, item_text(attr::value, text));
  return 0;
}

YOL_METHOD(measdoc_break_line) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  MeasuredDocData* d = meas_doc(self);
  if (!d) return st::bad_item;
  if (d->cell_receiver) send(d->cell_receiver, sel::put_string, item_text(0, kSplit));
  else meas_fire(self, "line", Fire::start);
  return 0;
}

// Items: 0 the link's text, 1 its address, then an optional 811 (the last one
// counts). Outside a cell a link has nowhere to go.
YOL_METHOD(measdoc_href) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  if (!d || !d->cell_receiver || count < 2 || !items) return 0;
  const AttributeItem* base = nullptr;
  for (int32_t i = 2; i < count; ++i)
    if (items[i].id == attr::no_base_url) base = &items[i];
  send(d->cell_receiver, sel::put_string, items[0]);
  AttributeItem link = items[1];
  link.id = attr::href_text;
  send(d->cell_receiver, sel::set_attrs, link);
  if (base) send(d->cell_receiver, sel::set_attrs, *base);
  return 0;
}

YOL_METHOD(measdoc_get_split) {
  (void)self, (void)context, (void)selector;
  return answer_sequence(count, items, kSplit);
}

YOL_METHOD(measdoc_get_space) {
  (void)self, (void)context, (void)selector;
  return answer_sequence(count, items, kSpace);
}

// Items: 112 the function's name, 2697 its argument, 2698 the generic string
// that receives the text.
YOL_METHOD(measdoc_format_function) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  auto* out = static_cast<GenString*>(in.ptr(attr::function_result));
  if (!out) return st::bad_item;
  const std::string text = meas_function_text(in.text(attr::function_name), in.text(attr::function_argument));
  return set_gen_string(nullptr, self->pool, out, text.data(), size32(text.size()), kNoSplit,
                        genflag::formatted);
}
