// WORK.CARS, a small data set to import (Make labelled "Maker", Price
// unlabelled, two observations), and readers of what an import stores: the
// stored table's column headers and templates, and its rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/stores/datasets.h"
#include "host/stores/itemstore.h"
#include "host/classes/methods.h"
#include "yol/include/data_records.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"

namespace document_test {

// Writes a two-row data set to import and reads back, as plain strings, what the import stored.
// kCars feeds write_cars, and kCarRows holds the same rows in the text form stored_cars produces,
// so the two must change together. Both readers work on a store the caller has already opened and
// leaves open, and delete the objects they create themselves.
struct Car {
  const char* make;
  double price;
};
inline const Car kCars[] = {{"Ford", 10}, {"Audi", 20.5}};

// Blank-pads to a fixed width with no terminator: "Ford" in 8 bytes is followed by four spaces.
// The text must fit in width, since the copy is bounded only by the text's own length.
inline void put_text(char* slot, size_t width, const char* text) {
  std::memset(slot, ' ', width);
  std::memcpy(slot, text, std::strlen(text));
}

// WORK.CARS: Make (labelled "Maker", 8 characters) and Price (no label).
inline void write_cars() {
  // A failed ASSERT returns from this function only, so a caller that depends on the data set has
  // to check for fatal failures itself.
  MemberDescriptor name{};
  ASSERT_EQ(host_member_descriptor("WORK", "CARS", "DATA", &name), 0);
  DsHandle ds = 0, t = 0;
  ASSERT_EQ(xoopen(&ds, &name, ds_open::output), 0);
  ASSERT_EQ(host_dataset_label(ds, "Cars sold"), 0);
  char make[8];
  double price = 0;
  ASSERT_EQ(xvputi(ds, 2, 0, &t), 0);
  VariableDescriptor d;
  xvnamei(&d);
  d.type = ds_type::character, d.length = 8, d.name = "Make", d.name_length = 4, d.label = "Maker", d.label_length = 5;
  // The address of make is registered here and that of price below. The row loop only changes
  // these buffers, so both must live until the data set is closed.
  ASSERT_EQ(xvputd(t, &d, 0, make, 8), 0);
  // The descriptor is reused, so it is reset first; otherwise Price would carry over the label
  // "Maker".
  xvnamei(&d);
  d.type = ds_type::numeric, d.length = 8, d.name = "Price", d.name_length = 5;
  ASSERT_EQ(xvputd(t, &d, 0, &price, 8), 0);
  ASSERT_EQ(xvpute(t), 0);
  for (const Car& c : kCars) {
    put_text(make, sizeof make, c.make);
    price = c.price;
    ASSERT_EQ(xyvput(t, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xvputt(t), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
}

inline const std::vector<std::string> kCarRows = {"Ford 10", "Audi 20.5"};

inline std::string handle_text(Object* strings, const void* h) {
  const char* t = nullptr;
  int32_t n = 0;
  // A null handle or a failed lookup gives empty text, so a column without a label comes out as
  // "/template".
  if (!h || failed(yolgstr(strings, static_cast<StringHandle>(const_cast<void*>(h)), &t, &n))) return {};
  return std::string(t, size_t(n));
}

// The stored table's columns ("header/template" each), read back from the data
// description (copy `meta` of the data pool) the output keeps.
inline std::vector<std::string> stored_columns(IsHandle store, int32_t meta, Object* strings) {
  Object* o = nullptr;
  EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
  std::vector<std::string> got;
  if (!o) return got;
  Status s = send(o, sel::data_source, item_stream(attr::stored_store, store), item_i32(attr::stored_copy, meta));
  EXPECT_EQ(s, 0);
  AttributeItem count = item_of(attr::column_count, ty::i32);
  if (!failed(s)) send(o, sel::get_attrs, count);
  // Columns are numbered from 1. A failure ends the loop and returns the columns read so far,
  // which a comparison shows as a short list.
  for (int32_t n = 1; !failed(s) && n <= item_int(count); ++n) {
    AttributeItem info[3] = {item_i32(attr::column_number, n), item_of(attr::label, ty::handle),
                             item_of(attr::template_name, ty::handle)};
    if (failed(send(o, sel::col_info, std::span<AttributeItem>(info)))) break;
    got.push_back(handle_text(strings, info[1].v.ptr) + "/" + handle_text(strings, info[2].v.ptr));
  }
  host_delete(o);
  return got;
}

// The rows stored under a pooled directory, as "make price" (Obs counts the
// rows as they are read: it is not stored).
inline std::vector<std::string> stored_cars(IsHandle store, const std::string& dir, Object* strings) {
  // Failures come back as rows in angle brackets, so a comparison with the expected rows prints
  // the reason.
  IsHandle h = 0;
  if (failed(xysopen(store, &h, dir.data(), int32_t(dir.size()), nullptr, is_kind::directory, is_access::read,
                     nullptr)))
    return {"<no " + dir + ">"};
  char make[8];
  double price = 0;
  Object* reader = nullptr;
  EXPECT_EQ(host_new_inst("yol", "data", &reader, nullptr), 0);
  auto col = [&](const char* n, std::vector<AttributeItem> more) {
    AttributeItem name = item_of(attr::name, ty::handle);
    name.v.ptr = yolstxt(strings, n, int32_t(std::strlen(n)));
    more.insert(more.begin(), name);
    EXPECT_EQ(send(reader, sel::new_col, std::span<AttributeItem>(more)), 0);
  };
  col("Obs", {item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 1)});
  // Make and Price point at the local buffers, so each successful sel::next leaves one row's
  // values there.
  col("Make", {item_i32(attr::value_type, coltype::text), item_i32(attr::length, 8), item_ptr(attr::source, make)});
  col("Price", {item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &price)});
  EXPECT_EQ(send(reader, sel::odo_init), 0);
  Object* helper = nullptr;
  EXPECT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
  std::vector<std::string> got;
  Status s = send(helper, sel::attach, item_obj(0, reader), item_obj(0, strings), item_stream(0, h));
  // The guard ends the loop after 100 calls if the end is never reported.
  for (int guard = 0; !failed(s) && guard < 100; ++guard) {
    AttributeItem at_end = item_of(attr::at_end, ty::i32);
    s = wobmth(helper, nullptr, sel::next, 1, &at_end);
    // The end is checked before the buffers are used, so the call that reports it adds no row.
    if (failed(s) || at_end.v.i32 != 0) break;
    std::string m(make, sizeof make);
    // For an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    m.erase(m.find_last_not_of(' ') + 1);
    char line[64];
    std::snprintf(line, sizeof line, "%s %g", m.c_str(), price);
    got.push_back(line);
  }
  if (failed(s)) got.push_back("<failed " + std::to_string(s) + ">");
  // The helper goes before the reader and the directory handle it was attached to.
  host_delete(helper);
  host_delete(reader);
  xysclos(h, 0);
  return got;
}

}  // namespace document_test
