// MEASURED.DOC's class, creation, start and end, and the event call that
// carries the state record to the tagset.
#include "destinations/measured/document/document.h"

#include <cstdio>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/measured_tables.h"
#include "host/core/encodings.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kTwips = 1440;
constexpr int32_t kLandscapeLength = 9;  // "LANDSCAPE"
constexpr int32_t kDefaultLanguage = 1033;
constexpr int32_t kDefaultCodePage = 1252;

// The sixteen base colours, announced in this order at the document's start.
constexpr uint8_t kRgbVector[16][3] = {
    {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};

// The parent makes the object from a copy of the items with the resolution added; items[0] alone
// is handed back, as it carries the new object. From there on a failure deletes the document, so
// the caller gets a whole one or a null.
YOL_METHOD(doc_new) {
  (void)selector;
  if (count < 1 || !items) return st::bad_item;
  std::vector<AttributeItem> in(items, items + count);
  in.push_back(item_i32(attr::resolution, kTwips));
  Status s = call_fixed(self, context->parent, sel::new_, size32(in.size()), in.data());
  items[0] = in[0];
  if (failed(s) || !items[0].v.obj) return s;
  Object* doc = items[0].v.obj;
  MeasuredDocData* d = meas_doc(doc);
  d->document = doc;
  char orientation[32] = {};
  int32_t length = 0;
  // The length alone decides: "LANDSCAPE" has 9 characters, "PORTRAIT" 8. When the option can't be
  // read, landscape keeps the value it had.
  if (!failed(xyrcgef(option::orientation, orientation, sizeof orientation, &length)))
    d->landscape = length == kLandscapeLength ? 1 : 0;
  std::string_view dest_name, entry_destination;
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    if (it.id == attr::string_manager && it.type == ty::object) d->adapter = it.v.obj;
    if (it.id == attr::dest_name && it.type == ty::text) dest_name = it.text_view();
    if (it.id == attr::entry_destination && it.type == ty::text) entry_destination = it.text_view();
  });
  AttributeItem make[5] = {item_i32(attr::device_record, 1), item_i32(attr::resolution, kTwips),
                           item_text(attr::entry_destination, entry_destination),
                           item_i32(attr::option_mask, pgopt::rtf_measure), item_text(attr::dest_name, dest_name)};
  s = send(doc, sel::create_global, std::span(make));
  // Allocated once the page globals exist and left null if they failed; doc_start and
  // measoda_new_page refuse a document whose state is null.
  d->state = failed(s) ? nullptr : static_cast<MeasuredState*>(pool_alloc(doc->pool, sizeof(MeasuredState)));
  if (!failed(s) && !d->state) s = st::out_of_memory;
  if (!failed(s)) return s;
  // A document that could not be made whole is not handed out.
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  return s;
}

YOL_METHOD(doc_delete) {
  // The tables go first: they are reached through d, which lies in the instance the parent is
  // about to delete.
  if (MeasuredDocData* d = meas_doc(self)) meas_drop_tables(d);
  return call_fixed(self, context->parent, selector, count, items);
}

// The base colours, each announced with its components in the state record
// and numbered in announcing order.
void announce_base_colours(Object* self, MeasuredDocData* d) {
  // The tagset takes the colour from the state record while "addcolor" runs, so the mode and the
  // components must be set before the event.
  d->state->mode = measmode::colour;
  for (const auto& rgb : kRgbVector) {
    d->state->red = rgb[0];
    d->state->green = rgb[1];
    d->state->blue = rgb[2];
    meas_fire(self, "addcolor", Fire::start);
    // Numbers go up by one from last_colour: if it starts at 0, black is 1, blue 2 and the last
    // grey 16. A colour already in the table keeps its old number, though the count still moves
    // on.
    meas_tables(d).colours.emplace(meas_rgb_key(rgb[0], rgb[1], rgb[2]), ++d->last_colour);
  }
  d->state->mode = d->state->red = d->state->green = d->state->blue = 0;
}

// Language and colours are set before the parent's start, and the measured "doc_start" event with
// the paper size follows it. Once the state is found, failures of these steps do not come back;
// the returned status tells of the page number option.
YOL_METHOD(doc_start) {
  TraceGuard trace(self, context, selector);
  MeasuredDocData* d = meas_doc(self);
  if (!d || !d->state) return st::bad_item;
  int32_t language = kDefaultLanguage, charset = 0, code_page = kDefaultCodePage;
  // A failed call may have left values half written, so both defaults are put back. charset is not
  // used further.
  if (failed(wztxgmsc(0, &language, &charset, &code_page))) {
    language = kDefaultLanguage;
    code_page = kDefaultCodePage;
  }
  const std::string page_text = std::to_string(code_page), language_text = std::to_string(language);
  // Mind the names: language_text carries the code page, 1252 by default, and message_block the
  // language number.
  send(self, sel::set_attrs, item_text(attr::language_text, page_text), item_text(attr::message_block, language_text));
  announce_base_colours(self, d);
  send_to(self, context->parent, sel::doc_start, meas_items(count, items));
  int64_t start_page = 0;
  const Status read = xyrngef(option::pageno, &start_page);
  // A start of 1 or less goes out as an empty value, a start of 5 as "5".
  const std::string start_text = !failed(read) && start_page >= 2 ? std::to_string(start_page) : std::string();
  const MeasPage p = meas_page(meas_globals(self));
  // The whole paper is the printable area plus its margins: for the letter default 12960 + 1440 +
  // 1440 = 15840 high and 9360 + 1440 + 1440 = 12240 wide.
  AttributeItem measured[2] = {item_i32(attr::height_alias, p.height + p.top + p.bottom),
                               item_i32(attr::style_width, p.width + p.left + p.right)};
  meas_page_event(self, std::span(measured), "doc_start", item_text(attr::value, start_text));
  // An option no one set is no failure of reading it.
  return failed(read) && !status_is(read, option::unknown) ? read : 0;
}

YOL_METHOD(doc_end) {
  MeasuredDocData* d = meas_doc(self);
  // The pointer is cleared along with the free, since an event sent after this still passes d to
  // the resolver.
  if (d && d->state) {
    pool_free(self->pool, d->state);
    d->state = nullptr;
  }
  send_to(self, context->parent, selector, meas_items(count, items));
  return 0;
}

// Every event of the document carries the state record's resolver, so that
// the tagset reads the record's fields as it needs them.
YOL_METHOD(doc_event_out) {
  MeasuredDocData* d = meas_doc(self);
  std::vector<AttributeItem> with(items, items + (count > 0 && items ? count : 0));
  const bool own = std::any_of(with.begin(), with.end(), [](const AttributeItem& it) {
    return it.id == attr::event_resolver || it.id == attr::event_dynamic_values;
  });
  // A caller's own resolver or dynamic values are left to work alone, and a call without items is
  // passed on as it came.
  if (d && !own && !with.empty()) {
    with.push_back(item_ptr(attr::event_resolver, reinterpret_cast<void*>(&meas_state_resolver)));
    with.push_back(item_ptr(attr::event_resolver_data, d));
  }
  const Status s = send_to(self, context->parent, selector, std::span(with));
  // The event ran on a copy, so its answers are carried back to the caller; the two added items
  // stay behind.
  if (count > 0 && items) std::copy(with.begin(), with.begin() + count, items);
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::delete_, doc_delete, Bind::instance},
    {sel::doc_start, doc_start, Bind::instance},
    {sel::doc_end, doc_end, Bind::instance},
    {sel::event_out, doc_event_out, Bind::instance},
    {sel::put_string, measdoc_put_string, Bind::instance},
    {sel::break_line, measdoc_break_line, Bind::instance},
    {sel::href, measdoc_href, Bind::instance},
    {sel::set_measured, measdoc_set_measured, Bind::instance},
    {sel::get_split, measdoc_get_split, Bind::instance},
    {sel::get_space, measdoc_get_space, Bind::instance},
    {sel::format_function, measdoc_format_function, Bind::instance},
    {sel::grseg, measdoc_grseg, Bind::instance},
    {sel::caption_start, measdoc_caption_start, Bind::instance},
    {sel::stacked_cell_start, measdoc_stacked_cell_start, Bind::instance},
    {sel::stacked_cell_end, measdoc_stacked_cell_end, Bind::instance},
    {sel::stacked_value_start, measdoc_stacked_value_start, Bind::instance},
    {sel::stacked_value_end, measdoc_stacked_value_end, Bind::instance},
};
}  // namespace

PageGlobals* meas_globals(Object* document) {
  AttributeItem it = item_of(attr::page_globals, ty::pointer);
  if (!document || failed(send(document, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<PageGlobals*>(it.v.ptr);
}

MeasPage meas_page(const PageGlobals* g) {
  // Letter paper is 12240 by 15840 twips, 8.5 by 11 inches. Globals with a printable width or
  // height of 0 or less fall back to it, as null ones do.
  constexpr MeasPage kLetter = {12240 - 2 * kTwips, 15840 - 2 * kTwips, kTwips, kTwips, kTwips, kTwips};
  if (!g || g->printable_width <= 0 || g->printable_height <= 0) return kLetter;
  auto margin = [g](int32_t side) { return g->margins[side] + g->offsets[side]; };
  return {g->printable_width, g->printable_height, margin(0), margin(2), margin(1), margin(3)};
}

// Once env_start has succeeded env_end is sent even after a failure, so that the environment is
// not left open; the earlier failure is the one returned. The margins follow the caller's own
// measured items.
Status meas_page_event(Object* document, std::span<AttributeItem> measured, std::string_view event,
                       AttributeItem value) {
  const MeasPage p = meas_page(meas_globals(document));
  Status s = send(document, sel::env_start);
  if (failed(s)) return s;
  std::vector<AttributeItem> all(measured.begin(), measured.end());
  for (AttributeItem it : {item_i32(attr::margin_top, p.top), item_i32(attr::margin_bottom, p.bottom),
                           item_i32(attr::margin_right, p.right), item_i32(attr::margin_left, p.left)})
    all.push_back(it);
  s = send(document, sel::set_measured, std::span(all));
  MeasuredDocData* d = meas_doc(document);
  AttributeItem more[2] = {value, item_ptr(attr::event_style_array, d ? d->overrides : nullptr)};
  if (!failed(s)) s = meas_fire(document, event, Fire::start, std::span(more));
  const Status end = send(document, sel::env_end);
  return failed(s) ? s : end;
}

// The document's own data lie behind the parent's, at the offset stored here, which is rounded up
// to a multiple of 8.
Status measdoc(ClassRequest* request) {
  return meas_over_as(request, "DOC", "markup", "DOCUMENT", kMethods, 0, sizeof(MeasuredDocData),
                      &meas_doc_offset());
}
