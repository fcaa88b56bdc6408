// MARKUP.DOCUMENT's text selectors: the style sheet's styles, a text put
// through the tagset (put_string, format_text), an inline function whose
// event's output is captured (format_function), the raw-text test
// (no_clean), and the split and space texts.
#include <algorithm>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/markup/document/document_files.h"
#include "host/core/letter_case.h"

namespace {

// An inline function's state that asks for neither its start nor its finish.
constexpr int32_t kNeitherState = 69;

// The style slots whose being set makes a style worth writing, and those
// that never do.
bool written_by_slot(int32_t slot) {
  // Slots are listed here to be ignored; one that is not listed makes the style worth writing as
  // soon as it is set.
  constexpr int32_t kQuiet[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 16, 17, 18, 23, 24,  25,  26,  27, 31,
                                50, 51, 60, 61, 62, 66, 67, 89, 93, 94, 95, 96, 97, 98, 99, 100, 101, 103, 106};
  return std::find(std::begin(kQuiet), std::end(kQuiet), slot) == std::end(kQuiet);
}

bool style_worth_writing(const AttributeItem* record) {
  if (!record) return false;
  // These two slots count by the letter they hold, without asking the quiet list.
  if (gen_slot_letter(record[envslot::horizontal]) || gen_slot_letter(record[envslot::vertical])) return true;
  // Slot 0 is not tested. The record must reach slot 106, so it needs at least 107 items.
  for (int32_t slot = 1; slot <= 106; ++slot)
    if (written_by_slot(slot) && gen_slot_set(record[slot])) return true;
  return false;
}

// Strips blanks only, not tabs or line ends. For two blanks, "ab" and one blank, first is 2 and
// the last non-blank 3, giving a length of 2; a text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool starts_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         lower_case(std::string(text.substr(0, prefix.size()))) == lower_case(std::string(prefix));
}

// A view into the document's buffer, good only until that buffer is written again.
std::string_view clean_buffer(const MarkupDocData* d) {
  return d->clean.bytes ? std::string_view(d->clean.bytes, static_cast<size_t>(d->clean.fill)) : std::string_view();
}

Status answer_text(int32_t count, AttributeItem* items, std::string_view text) {
  if (count >= 1) items[0] = item_text(0, text);
  return 0;
}
}  // namespace

YOL_METHOD(mupdoc_write_styles) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  Status s = 0;
  // The dynamic event runs only when the caller passes an item whose number is 0 and the open
  // heading option is set.
  if (count >= 1 && item_int(items[0]) == 0 && d->open_heading_option)
    s = markup_event(self, {docevent::dynamic, EventMode::empty});
  if (!failed(s)) s = markup_event(self, {docevent::styles});
  // Sent between the start and the finish of the styles event, so the styles come out inside it.
  if (!failed(s) && d->env_mgr) s = send(d->env_mgr, sel::write_styles, item_obj(0, self));
  if (!failed(s)) s = markup_event(self, {docevent::styles, EventMode::finish});
  if (failed(s)) return s;
  return markup_event(self, {docevent::shortstyles, EventMode::empty},
                      {item_i32(attr::style_flag, 1), item_flag(attr::raw, 1)});
}

YOL_METHOD(mupdoc_write_style) {
  TraceGuard trace(self, context, selector);
  // The test reads the document's current record, not the caller's items, so the record must be in
  // place before this selector is sent.
  if (!style_worth_writing(markup_doc(self)->record)) return 0;
  const int32_t event = count >= 1 && item_int(items[0]) != 0 ? docevent::style_inline : docevent::style_class;
  // In event_out this item keeps an event that has no style of its own from opening an
  // environment. Start and finish get the same items, so both see the same values.
  Status s = markup_event(self, {event}, {item_i32(attr::event_own_style_only, 1)}, count, items);
  if (failed(s)) return s;
  return markup_event(self, {event, EventMode::finish}, {item_i32(attr::event_own_style_only, 1)}, count, items);
}

// The markup document writes no marker comments.
YOL_METHOD(mupdoc_yol_tag) {
  (void)self, (void)context, (void)selector, (void)count, (void)items;
  return 0;
}

YOL_METHOD(mupdoc_put_string) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return 0;
  const auto in = ev::read<ev::put_string>(count, items);
  if (failed(in.status)) return in.status;
  // The text by its place, whatever its id.
  std::string_view text = textout::item_text_of(items[0]);
  // Declared outside the block because `text` views it until the event has run.
  std::string split;
  if (in.keep_blanks.i32(0) == 0 && !text.empty()) {
    // The caller's items follow as a continuation, after the word and blank modes worked out here.
    // A blank mode the caller did not give comes from the document's style.
    AttributeItem rest[] = {
        items[0], item_i32(attr::word_mode, in.word_mode.i32(0)),
        item_i32(attr::blank_mode, in.blank_mode ? in.blank_mode.i32() : markup_style_number(self, attr::blank_mode)),
        item_list(kContinueList, items, static_cast<uint16_t>(count))};
    Status s = send(self, sel::split_string, std::span(rest));
    if (failed(s)) return s;
    // Copied out of the clean buffer, which belongs to the document and may be filled again while
    // the event runs.
    split.assign(clean_buffer(markup_doc(self)));
    text = split;
  }
  const int32_t event = in.end_line.i32(0) ? docevent::put_value_cr : docevent::put_value;
  return markup_event(self, {event, EventMode::empty}, {item_text(attr::value, text)});
}

YOL_METHOD(mupdoc_no_clean) {
  (void)context, (void)selector;
  if (count < 2) return 0;
  // The answer is set to 0 first, so the early return below leaves a definite "not raw".
  items[1] = item_i32(items[1].id, 0);
  const MarkupDocData* d = markup_doc(self);
  const std::string_view open = markup_text(d, MarkupText::raw_open), close = markup_text(d, MarkupText::raw_close);
  // Without this test two empty markers would frame every text that is not blank.
  if (open.empty() && close.empty()) return 0;
  const std::string_view t = trimmed(textout::item_text_of(items[0]));
  // The text must be longer than both markers together, so they cannot overlap and something
  // stands between them. With "<b>" and "</b>", 7 characters are too few and 8 can do; case does
  // not matter.
  const bool framed = t.size() > open.size() + close.size() && starts_folded(t, open) &&
                      lower_case(std::string(t.substr(t.size() - close.size()))) == lower_case(std::string(close));
  items[1] = item_i32(items[1].id, framed ? 1 : 0);
  return 0;
}

YOL_METHOD(mupdoc_format_text) {
  TraceGuard trace(self, context, selector);
  EventItems in(count, items);
  int32_t event = docevent::format;
  if (Object* env = markup_doc(self)->environment) {
    AttributeItem record = item_of(attr::element_record, ty::pointer);
    // The element record begins with its event number, which replaces the general format event. If
    // the environment cannot answer, the general one stays.
    if (!failed(send(env, sel::get_attrs, record)) && record.status == 0 && record.v.ptr)
      event = *static_cast<const int32_t*>(record.v.ptr);
  }
  const std::string_view text = count >= 1 ? textout::item_text_of(items[0]) : std::string_view();
  // event_clean_off stands before the value because apply_items lets it act only on the items
  // after it. It defaults to 1, so the text is cleaned only if the caller passes 0.
  return markup_event(self, {event, EventMode::empty},
                      {item_i32(attr::control_options, 1),
                       item_i32(attr::event_clean_off, in.i32(attr::event_clean_off, 1)), item_text(attr::value, text)},
                      count, items);
}

YOL_METHOD(mupdoc_get_split) {
  (void)context, (void)selector;
  return answer_text(count, items, markup_text(markup_doc(self), MarkupText::split));
}

YOL_METHOD(mupdoc_get_space) {
  (void)context, (void)selector;
  return answer_text(count, items, markup_text(markup_doc(self), MarkupText::space));
}

// The event runs as a function: its output is captured and handed to the
// caller's formatted string. A state of 0 starts the event, another state
// finishes it; no state, or the state that asks for neither, runs it whole
// (an empty element) with the argument as its value.
YOL_METHOD(mupdoc_format_function) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  EventItems in(count, items);
  const std::string_view name = in.text(attr::function_name);
  const int32_t state = in.i32(attr::function_state, kNeitherState);
  // Capturing starts with an empty buffer, so output left from an earlier function cannot reach
  // this result.
  d->capture_on = 1;
  d->capture.fill = 0;
  Status s = 0;
  if (state == kNeitherState)
    s = markup_event(self, {0, EventMode::empty, false, name},
                     {item_text(attr::value, in.text(attr::function_argument))});
  else
    s = markup_event(self, {0, state == 0 ? EventMode::start : EventMode::finish, false, name});
  if (failed(s)) return s;
  // Copied before the fill is reset. The empty literal stands in for a buffer that was never
  // allocated, because a std::string must not be built from a null pointer.
  const std::string captured(d->capture.bytes ? d->capture.bytes : "", static_cast<size_t>(d->capture.fill));
  d->capture_on = 0;
  d->capture.fill = 0;
  auto* result = static_cast<GenString*>(in.ptr(attr::function_result));
  // Without a result string the captured output is dropped and the call still succeeds.
  if (!result) return 0;
  return textout::fill_gen_string(self->pool, result, captured);
}
