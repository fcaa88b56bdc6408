// A destination that reads its outputs' rows, for tests that look at what an
// output manager hands the destinations rather than at how a destination
// draws it: made by the real server for its package (it registers and logs
// its other calls as the recording adapters do), it starts a transfer on each
// output's data object and keeps every row delivered as texts ("%g" for
// numbers, "." for a missing value, string handles as their texts, trailing
// blanks cut), with the output's name and its columns' names.
#pragma once
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/yol/output/routing_fixture.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"

namespace testing_support::routing {

struct ReadOutput {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  bool ended = false;
};

struct ReadingState {
  std::vector<ReadOutput> outputs;
  // destination → (data object, transfer, string manager, output number)
  struct Open {
    Object* data;
    void* transfer;
    Object* strings;
    size_t output;
  };
  std::map<Object*, Open> open;
};
inline ReadingState& reading() {
  static ReadingState r;
  return r;
}

inline std::string handle_copy(Object* strings, StringHandle h) { return h && strings ? yolgstr_copy(strings, h) : ""; }

inline std::string read_cell(const ColumnRecord* c, const uint8_t* v, Object* strings) {
  if (c->type == coltype::handle) {
    StringHandle h = nullptr;
    std::memcpy(&h, v, sizeof h);
    return handle_copy(strings, h);
  }
  if (c->type != coltype::number) {
    std::string s(reinterpret_cast<const char*>(v), static_cast<size_t>(c->width));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, v, 8);
  if (bits > 0xFFFEFFFFFFFFFFFFull) return ".";
  double d = 0;
  std::memcpy(&d, v, 8);
  char text[32];
  std::snprintf(text, sizeof text, "%g", d);
  return text;
}

inline const ColumnRecord* first_column_of(Object* data, int32_t* row_length) {
  AttributeItem layout[] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  send(data, sel::get_attrs, std::span<AttributeItem>(layout));
  if (row_length) *row_length = layout[1].v.i32;
  return static_cast<const ColumnRecord*>(layout[0].v.ptr);
}

inline Status reading_add(Object* self, const OutputInterface* out) {
  if (!out || !out->data) return 0;
  ReadOutput o;
  o.name = handle_copy(out->string_manager, out->name);
  for (const ColumnRecord* c = first_column_of(out->data, nullptr); c; c = c->next)
    o.columns.push_back(handle_copy(out->string_manager, c->name));
  reading().outputs.push_back(o);
  AttributeItem transfer = item_of(attr::transfer, ty::pointer);
  Status s = send(out->data, sel::init_transfer, transfer, item_obj(attr::reader, self),
                  item_i32(attr::callback, sel::process_data));
  reading().open[self] = {out->data, transfer.v.ptr, out->string_manager, reading().outputs.size() - 1};
  return s;
}

inline void reading_rows(const ReadingState::Open& o, AttributeItem* items) {
  int32_t length = 0;
  const ColumnRecord* first = first_column_of(o.data, &length);
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  for (int32_t r = 0; row && r < items[1].v.i32; ++r) {
    std::vector<std::string> texts;
    for (const ColumnRecord* c = first; c; c = c->next)
      texts.push_back(read_cell(c, row + int64_t{r} * length + c->row_offset, o.strings));
    reading().outputs[o.output].rows.push_back(std::move(texts));
  }
}

inline Status reading_call(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  auto& open = reading().open;
  if (selector == sel::add_output && count > 0) return reading_add(self, static_cast<const OutputInterface*>(items[0].v.ptr));
  auto it = open.find(self);
  if (it == open.end()) return 0;
  if (selector == sel::end_output) {
    if (it->second.transfer) send(it->second.data, sel::term_transfer, item_ptr(0, it->second.transfer));
    reading().outputs[it->second.output].ended = true;
    open.erase(it);
  } else if (selector == sel::process_data && count >= 6) {
    reading_rows(it->second, items);
  }
  return 0;
}

// The destination class of `package`: reads its outputs, records its other calls.
inline void add_reading_adapter(const std::string& package) {
  std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                     {sel::set_attrs, adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::directory_start, sel::dirf, sel::presentation, sel::sel, sel::dataset,
                    sel::end_run, sel::refresh, sel::release_context, sel::page, sel::title, sel::event})
    methods.push_back({s, adapter_call, 1});
  for (int32_t s : {sel::add_output, sel::end_output, sel::process_data}) methods.push_back({s, reading_call, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
}

}  // namespace testing_support::routing
