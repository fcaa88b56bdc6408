// A recording markup document for the adapter and view tests: each event
// it is sent is kept as the event's name and the items a tagset reads (by
// short names), and it answers the attributes a test gives it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "support/class_builder.h"
#include "yol/include/tagset_vocabulary.h"

namespace testing_support {
// An inline namespace, so one using-directive for testing_support brings these names in. The
// handlers share one Body: on_event and on_put append to its events, and on_set fills the maps
// that on_get answers from.
inline namespace event_recorder {

// Nothing in this header empties it, so the events and attributes of one case stay for the next
// until a test clears them.
struct Body {
  std::vector<std::string> events;
  std::map<int16_t, std::string> texts;
  std::map<int16_t, int32_t> numbers;
};
// A static inside an inline function is one object for the whole program, so each source file that
// includes this header sees the same record.
inline Body& body() {
  static Body b;
  return b;
}

// The width test comes first; a null width pointer falls through to the integer line at the end. A
// width is cut to a whole number, not rounded.
inline std::string rendered(const AttributeItem& it) {
  if (it.id == attr::style_width && it.type == ty::pointer && it.v.ptr)
    return std::to_string(static_cast<int>(static_cast<const SizeRecord*>(it.v.ptr)->value)) + "%";
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type == ty::object) return it.v.obj ? "obj" : "none";
  if (it.type == ty::byte) return std::string(1, static_cast<char>(it.v.b));
  return std::to_string(item_int(it));
}

// The items a case looks at, by id, with their short names.
inline const std::map<int16_t, std::string>& shown() {
  // Items with other ids are left out of the line, so a new entry here changes the expected lines
  // of tests that send such an item.
  static const std::map<int16_t, std::string> m = {
      {attr::first_span_column, "from"}, {attr::last_span_column, "to"}, {attr::cell_row_span, "rows"},
      {attr::column_position, "col"},   {attr::decimals_code, "prec"},  {attr::format_name_text, "fmt"},
      {attr::is_stacked, "stacked"},
      {attr::style, "s"},           {attr::scalar_value, "t"},   {attr::cell_col_span, "span"},
      {attr::style_width, "w"},     {attr::column_width, "cw"},  {attr::slot23_alias, "href"},
      {attr::contents_depth, "d"},  {attr::name, "n"},           {attr::horizontal_justify, "j"},
      {attr::printit, "mark"},      {attr::leaf, "listed"}};
  return m;
}

// A nested list is written where its continuation item stands, so a split list reads like a flat
// one. A text style "Body" followed by finish 1 gives " s=Body /"; finish 0 leaves no mark.
inline void render_items(std::string* line, int32_t count, const AttributeItem* items) {
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::continuation && it.type == ty::list) {
      render_items(line, it.v.counted.len, it.p.items);
    } else if (it.id == attr::finish) {
      if (item_int(it)) *line += " /";
    } else if (auto f = shown().find(it.id); f != shown().end()) {
      *line += " " + f->second + "=" + rendered(it);
    }
  }
}

inline Status on_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The first item carries the event's number. A call without items gives -1 and is recorded as
  // "?", like a number past the table.
  const int32_t number = count > 0 ? items[0].v.i32 : -1;
  std::string line = number >= 0 && number < kTagsetEventCount ? std::string(yolevtlist[number]) : "?";
  render_items(&line, count - 1, items + 1);
  body().events.push_back(line);
  return 0;
}

inline Status on_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    // An id found in both maps is answered as text.
    if (auto t = body().texts.find(it.id); t != body().texts.end()) {
      it = item_text(it.id, t->second);
    } else if (auto n = body().numbers.find(it.id); n != body().numbers.end()) {
      it = item_i32(it.id, n->second);
    } else {
      // The miss is told in the item while the call still returns 0, so the other items are
      // answered too.
      it.status = st::attr_not_set;
    }
  }
  return 0;
}

inline Status on_set(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].type == ty::text) body().texts[items[i].id] = std::string(items[i].text_view());
    else if (items[i].type == ty::i32) body().numbers[items[i].id] = items[i].v.i32;
  return 0;
}

inline Status on_put(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  body().events.push_back("put " + (count > 0 ? std::string(items[0].text_view()) : std::string()));
  return 0;
}

// Accepts the environment and column calls that come around events, so they succeed and leave no
// line in the record.
inline Status quiet(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// The class "TREC"."DOC" that records: events, attributes, strings put.
inline void add_recording_document() {
  add_test_class({"TREC", "DOC", "BASE.OBJECT", 0,
                  {{sel::event_out, on_event},
                   {sel::get_attrs, on_get},
                   {sel::set_attrs, on_set},
                   {sel::put_string, on_put},
                   {sel::env_start, quiet},
                   {sel::env_end, quiet},
                   {sel::yol_tag, quiet},
                   {sel::flush_buf, quiet},
                   {sel::colspec_start, quiet},
                   {sel::colspec, quiet},
                   {sel::colspec_end, quiet}},
                  {}});
}

}  // namespace event_recorder
}  // namespace testing_support
