// The table the end-to-end table benchmarks write: batches of rows of eight
// columns (two texts, an integer, four doubles and a date) that a procedure
// puts into a data object bound to "common.basic_table", through the output
// manager; and what their plain writers and checks share.
#pragma once
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/methods.h"
#include "host/tasks.h"
#include "yol/include/yol_services.h"

namespace table_bench_rows {
constexpr int32_t kRows = 100000;
constexpr int32_t kBatch = 1000;  // rows put at a time: the procedure's buffers stay this size
constexpr int32_t kText = 8;

// One batch of rows as the procedure keeps them, column by column.
struct Batch {
  std::array<char, kBatch * kText> name{}, city{};
  std::array<int32_t, kBatch> count{};
  std::array<std::array<double, 4>, kBatch> values{};
  std::array<double, kBatch> date{};

  void fill(int64_t first) {
    for (int32_t i = 0; i < kBatch; ++i) {
      const int64_t r = first + i;
      char text[16];
      std::snprintf(text, sizeof text, "n%07d", static_cast<int>(r % 10000000));
      std::memcpy(&name[size_t(i) * kText], text, kText);
      std::memcpy(&city[size_t(i) * kText], (r % 3 == 0) ? "Oslo<&> " : "Rome    ", kText);
      count[size_t(i)] = static_cast<int32_t>(r);
      for (int c = 0; c < 4; ++c) values[size_t(i)][size_t(c)] = double(r) * (c + 1) / 7.0;
      date[size_t(i)] = double(20000 + r % 3000);
    }
  }
};

inline AttributeItem handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), static_cast<int32_t>(text.size()));
  return it;
}

inline Status new_object(Object* on, std::string_view package, std::string_view cls, Object** out) {
  AttributeItem items[] = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                           item_obj_out(attr::result_object)};
  Status s = send(on, sel::new_inst, std::span(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

// The procedure: one table of `rows` rows through the manager.
inline Status put_table(int64_t rows) {
  Object* factory = xobinit(host_current_context());
  Object* manager = nullptr;
  Object* data = nullptr;
  Status s = new_object(factory, "yol", "manager", &manager);
  if (!failed(s)) s = new_object(manager, "yol", "data", &data);
  if (!failed(s)) s = send(data, sel::set_attrs, handle(attr::name, "Bench"));  // the output is named after it
  if (failed(s)) return s;
  auto batch = std::make_unique<Batch>();
  const auto column = [&](std::string_view name, std::vector<AttributeItem> items) {
    items.insert(items.begin(), handle(attr::name, name));
    return failed(s) ? s : (s = send(data, sel::new_col, std::span<AttributeItem>(items)));
  };
  const AttributeItem character = handle(attr::template_name, "character");
  const AttributeItem numeric = handle(attr::template_name, "numeric");
  column("name", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->name.data()),
                  character});
  column("city", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->city.data()),
                  character});
  column("count", {item_i32(attr::value_type, 3), item_ptr(attr::source, batch->count.data()), numeric});
  for (int c = 0; c < 4; ++c)
    column("v" + std::to_string(c + 1),
           {item_i32(attr::value_type, 5), item_i32(attr::decimals, 2), item_ptr(attr::source, &batch->values[0][c]),
            item_i32(attr::stride, static_cast<int32_t>(sizeof batch->values[0])), numeric});
  // The date goes as its day number: the host's formats do not read date formats by name yet.
  column("when", {item_i32(attr::value_type, 5), item_ptr(attr::source, batch->date.data()), numeric});
  if (!failed(s)) s = send(data, sel::dsup_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data),
                         item_text(attr::template_name, "common.basic_table")};
  if (!failed(s)) s = send(manager, sel::add_output, std::span<AttributeItem>(add));
  for (int64_t first = 0; first < rows && !failed(s); first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    s = send(data, sel::put, item_i32(attr::row_count, n));
  }
  if (!failed(s)) s = send(data, sel::term);
  if (add[0].v.obj) {
    const Status e = send(manager, sel::end_output, item_obj(0, add[0].v.obj));
    if (!failed(s)) s = e;
  }
  return s;
}

// A number in at most twelve places: as many decimals as fit beside the
// digits of its rounded whole part, trailing zeros and a bare point dropped.
inline void append_number(std::string& out, double v) {
  constexpr int kWidth = 12;
  char buffer[48];
  const double whole = v < 0 ? -v : v;
  const auto fixed = [&](int places) {
    return std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, places).ptr;
  };
  const int digits = int(fixed(0) - buffer);
  int decimals = std::max(0, std::min(kWidth - digits - 1, 15 - digits));
  char* end = fixed(decimals);
  while (decimals > 0 && end - buffer > kWidth) end = fixed(--decimals);
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (v < 0) out += '-';
  out.append(buffer, end);
}

inline std::string file_text(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Whether the destination's file holds the plain writer's bytes as they
// stand: the ratio compares like with like only then.
inline bool same_table(const std::filesystem::path& body, const std::filesystem::path& plain) {
  const std::string page = file_text(body);
  const std::string table = file_text(plain);
  return !table.empty() && page.find(table) != std::string::npos;
}

inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace table_bench_rows
