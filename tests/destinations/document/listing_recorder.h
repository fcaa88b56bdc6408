// A recording output manager for the listings tests: it writes down each
// listing it is given (its template, name, label, scalars and columns) and
// reads the listing's rows as a reader of its data object.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/formats/formats.h"
#include "host/classes/methods.h"
#include "support/class_builder.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace document_test {

// Filled in three steps: manager_add_output sets the texts, columns and layout, reader_rows
// appends the rows, and manager_end_output sets ended and the footnote. The layout pointers belong
// to the data object's column list, while widths and row_length are copies.
struct ByListing {
  std::string template_name, name, label;
  std::vector<std::pair<std::string, std::string>> scalars;
  std::vector<std::string> columns;    // name/template
  std::vector<std::string> rows;       // values joined by "|", texts without their trailing blanks
  bool ended = false;
  std::string footnote;  // given with the end of the output
  std::vector<const ColumnRecord*> layout;  // valid while the listing is open
  std::vector<int32_t> widths;
  int32_t row_length = 0;
};
// State shared by the manager and reader methods. The strings object must be set before a handle
// is turned into text. Run release_listing_recorder before replacing the recording, or the
// pointers in made are lost undeleted.
struct ByRecording {
  Object* strings = nullptr;
  std::vector<ByListing> listings;
  std::vector<Object*> made;  // readers and outputs, deleted by the test
  std::vector<std::string> notes;  // notes written through a manager
};
inline ByRecording& by_recording() {
  static ByRecording r;
  return r;
}

// A null handle gives an empty text, an i32 its decimal digits, and other types are read as plain
// text.
inline std::string by_text(const AttributeItem& it) {
  if (it.type == ty::handle) return it.v.ptr ? yolgstr_copy(by_recording().strings, StringHandle(it.v.ptr)) : "";
  if (it.type == ty::i32) return std::to_string(it.v.i32);
  return std::string(it.text_view());
}
inline std::string column_text(StringHandleRecord* h) { return h ? yolgstr_copy(by_recording().strings, h) : ""; }

// Each value lies at its column's row_offset: the number 1.5 followed by the text "Ab" padded to
// width 4 gives 1.5|Ab.
inline std::string row_text(const ByListing& l, const uint8_t* row) {
  std::string out;
  for (const ColumnRecord* c : l.layout) {
    if (!out.empty()) out += "|";
    const uint8_t* value = row + c->row_offset;
    if (c->type == coltype::number) {
      double v = 0;
      // An 8-byte number is copied as it stands; another width goes through wzrftrc to become a
      // double.
      if (c->width == 8) std::memcpy(&v, value, sizeof v);
      else v = wzrftrc(value, c->width);
      char text[32];
      std::snprintf(text, sizeof text, "%g", v);
      out += text;
      continue;
    }
    int32_t length = 0;
    // Columns other than numbers have a 4-byte length just before the value, so their row_offset
    // must leave room for it.
    std::memcpy(&length, value - 4, 4);
    if (c->type == coltype::i32) {
      int32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      out += std::to_string(v);
      continue;
    }
    // The clamp keeps the read inside the column: with width 4, a length of 6 takes 4 characters
    // and a negative one takes none.
    std::string t(reinterpret_cast<const char*>(value), size_t(std::clamp(length, 0, c->width)));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    out += t;
  }
  return out;
}

// Items 0 and 1 are the row block and its row count. A null block adds nothing and still succeeds.
inline Status reader_rows(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 3 || by_recording().listings.empty()) return st::bad_item;
  ByListing& l = by_recording().listings.back();
  const auto* rows = static_cast<const uint8_t*>(items[0].v.ptr);
  // Row 2 of 24-byte rows starts at byte 48; the 64-bit product avoids overflow in a large block.
  for (int32_t r = 0; rows && r < items[1].v.i32; ++r) l.rows.push_back(row_text(l, rows + int64_t{r} * l.row_length));
  return 0;
}

inline Status manager_page(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// Item 1 is the data object and item 0 receives the output, so the descriptive items start at 2.
inline Status manager_add_output(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  ByRecording& rec = by_recording();
  ByListing l;
  std::string key;
  for (int32_t i = 2; i < n; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::template_name) l.template_name = by_text(it);
    if (it.id == attr::name) l.name = by_text(it);
    if (it.id == attr::label) l.label = by_text(it);
    // Kept until the next name, so a scalar's name has to come before its value.
    if (it.id == attr::scalar_name) key = by_text(it);
    if (it.id == attr::scalar_value) l.scalars.push_back({key, by_text(it)});
  }
  Object* data = items[1].v.obj;
  // A data object may carry its name and label itself.
  for (auto [id, text] : {std::pair{attr::name, &l.name}, std::pair{attr::label, &l.label}}) {
    AttributeItem own = item_of(id, ty::handle);
    // Asked only while the text is still empty, so an item passed by the caller wins; a failed
    // query leaves it empty.
    if (text->empty() && !failed(send(data, sel::get_attrs, own))) *text = by_text(own);
  }
  AttributeItem first = item_of(attr::first_column, ty::pointer);
  AttributeItem length = item_of(attr::row_length, ty::i32);
  if (failed(send(data, sel::get_attrs, first)) || failed(send(data, sel::get_attrs, length))) return st::bad_item;
  for (auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next) {
    l.columns.push_back(column_text(c->name) + "/" + column_text(c->template_name));
    l.layout.push_back(c);
    l.widths.push_back(c->width);
  }
  l.row_length = item_int(length);
  // Must come before init_transfer, because reader_rows appends to the last listing recorded.
  rec.listings.push_back(l);
  Object* reader = nullptr;
  Object* output = nullptr;
  if (failed(host_new_inst("test", "byreader", &reader, nullptr)) ||
      failed(host_new_inst("test", "byreader", &output, nullptr)))
    return st::bad_item;
  rec.made.push_back(reader);
  rec.made.push_back(output);
  AttributeItem transfer[] = {item_of(attr::transfer, ty::pointer), item_obj(attr::reader, reader),
                              item_i32(attr::callback, sel::process_data)};
  Status s = send(data, sel::init_transfer, std::span<AttributeItem>(transfer));
  // The item keeps its id, and the output is handed back even when the transfer fails.
  items[0] = item_obj(items[0].id, output);
  return s;
}

inline Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (by_recording().listings.empty()) return st::bad_item;
  // The newest listing is the one ended, so a listing must end before the next is added.
  ByListing& l = by_recording().listings.back();
  l.ended = true;
  for (int32_t i = 1; i < n; ++i)
    if (items[i].id == attr::second_notes) l.footnote = by_text(items[i]);
  return 0;
}

inline Status manager_note(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i)
    if (items[i].id == attr::text) by_recording().notes.push_back(by_text(items[i]));
  return 0;
}

// Needed before an output is added: manager_add_output creates both its reader and its output from
// TEST.BYREADER.
inline void install_listing_recorder() {
  testing_support::add_test_class({"TEST", "BYREADER", "BASE.OBJECT", 16, {{sel::process_data, reader_rows, 1}}, {}});
  testing_support::add_test_class({"YOL", "MANAGER", "BASE.OBJECT", 16,
                                   {{sel::page, manager_page, 1},
                                    {sel::add_output, manager_add_output, 1},
                                    {sel::end_output, manager_end_output, 1},
                                    {sel::note, manager_note, 1}},
                                   {}});
}

inline void release_listing_recorder() {
  for (Object* o : by_recording().made) host_delete(o);
  // Emptied so that a second call does not delete the same objects again.
  by_recording().made.clear();
}

}  // namespace document_test
