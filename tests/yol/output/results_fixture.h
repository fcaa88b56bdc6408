// A session that runs with a results window (run mode 2): the real server
// with its results store, recording destinations (packages HTML, PDF, MONO,
// DOCUMENT, see routing_fixture.h), output levels made by hand, and readers
// of the notices the server queued and of the store's directories.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/services/results.h"
#include "support/temp_libraries.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/include/output_interface.h"
#include "yol/output/results/results_tree.h"

namespace testing_support::results {

using routing::recorder;

// A notice's own words are in the machine's order; the directory information
// block it carries is stored data, big-endian.
template <typename T>
T native_at(const std::vector<uint8_t>& r, size_t at) {
  T v{};
  std::memcpy(&v, r.data() + at, sizeof v);
  return v;
}
inline int64_t n64(const std::vector<uint8_t>& r, size_t at) { return native_at<int64_t>(r, at); }
inline int32_t n32(const std::vector<uint8_t>& r, size_t at) { return native_at<int32_t>(r, at); }
inline int16_t n16(const std::vector<uint8_t>& r, size_t at) { return native_at<int16_t>(r, at); }
inline int64_t block64(const std::vector<uint8_t>& r, size_t at) { return static_cast<int64_t>(be::load64(r.data() + at)); }
inline int32_t block32(const std::vector<uint8_t>& r, size_t at) { return static_cast<int32_t>(be::load32(r.data() + at)); }
inline std::string text_at(const std::vector<uint8_t>& r, size_t at) {
  return at < r.size() ? std::string(reinterpret_cast<const char*>(r.data() + at)) : std::string("<past the end>");
}

class ResultsSession : public YolSession {
 protected:
  // run_mode: 2 a results window with its store; 0x10 notices without a store.
  void start(int64_t run_mode) {
    routing::recorder() = routing::Recorder{};
    add_double("STATEMENT");
    for (const char* p : {"HTML", "PDF", "MONO", "DOCUMENT"}) routing::add_recording_adapter(p);
    host_set_executive_value(session_, "__EXECUTIVE_RUNMODE", "", run_mode);
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    server_ = block_->server.object;
    ASSERT_NE(server_, nullptr);
    pool_ = wmrpc(0, 1024, 0, nullptr);
    host_log_capture(&log_);
    host_results_take();
  }
  void SetUp() override {
    YolSession::SetUp();
    start(2);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    if (pool_) xmpoold(pool_);
    YolSession::TearDown();
  }

  ServerData* data() { return server_data(server_); }

  int64_t open(std::string_view keyword) {
    AttributeItem items[] = {item_text(attr::keyword, keyword), item_i64(attr::dest_id, 0)};
    EXPECT_EQ(send(server_, sel::presentation, std::span<AttributeItem>(items)), 0);
    return items[1].v.i64;
  }

  // A level under `parent` (null: a top level); leaf levels are an output's own.
  OutputPathNode* level(OutputPathNode* parent, const char* name, uint32_t flags = 0, const char* label = nullptr) {
    OutputPathNode* node = parent;
    const int32_t label_length = label ? static_cast<int32_t>(std::strlen(label)) : 0;
    EXPECT_EQ(yoladdp(&node, pool_, 0, name, static_cast<int32_t>(std::strlen(name)), 0, label, label_length, 0, flags),
              0);
    node->level_id = ++ids_;
    return node;
  }
  // Directory start for the output whose level is `output`, from a destination of `kind`.
  void start_output(OutputPathNode* output, int64_t kind, Object* view = nullptr) {
    interfaces_.push_back(std::make_unique<OutputInterface>());
    interfaces_.back()->path_node = output;
    EXPECT_EQ(send(server_, sel::dirf_open, item_ptr(0, interfaces_.back().get()), item_obj(0, view),
                   item_i64(0, kind), item_obj(0, nullptr)),
              0);
  }
  void end_level(OutputPathNode* level) { EXPECT_EQ(send(server_, sel::dirf, item_ptr(0, level)), 0); }
  void event(int32_t kind, OutputPathNode* node, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), {item_i32(0, kind), item_ptr(0, node)});
    EXPECT_EQ(send(server_, sel::event, std::span<AttributeItem>(more)), 0);
  }
  void page(OutputPathNode* node, int64_t start, int64_t end) {
    event(3, node, {item_i64(0, start), item_i64(0, end)});
  }

  // The directories below a store path, "name#n" each, in order.
  std::vector<std::string> entries(const std::string& path = "\\") {
    IsHandle dir = 0;
    std::vector<std::string> out;
    if (failed(xysopen(data()->results_store, &dir, path.data(), size32(path.size()), nullptr,
                       is_kind::directory, is_access::read, nullptr)))
      return {"<no directory " + path + ">"};
    DirectoryRecord r{};
    while (itemstore_next_entry(dir, &r) == 0)
      out.push_back(std::string(r.name, r.name_length) + (r.kind == is_kind::directory ? "#" + std::to_string(r.number) : ""));
    xysclos(dir, 1);
    return out;
  }
  DirectoryInfo info(const std::string& path, std::string* label = nullptr) {
    IsHandle dir = 0;
    DirectoryInfo i;
    EXPECT_EQ(xysopen(data()->results_store, &dir, path.data(), size32(path.size()), nullptr,
                      is_kind::directory, is_access::read, nullptr),
              0)
        << path;
    bool has = false;
    StoreInfo where{};
    EXPECT_EQ(read_directory_info(dir, &i, &has, &where), 0);
    EXPECT_TRUE(has) << path;
    if (label) *label = std::string(where.label ? where.label : "", static_cast<size_t>(where.label_length));
    xysclos(dir, 1);
    return i;
  }
  // The texts of a member ("i" length, "*c" text, repeated).
  std::vector<std::string> member(const std::string& path) {
    IsHandle h = 0;
    std::vector<std::string> out;
    if (failed(xysopen(data()->results_store, &h, path.data(), size32(path.size()), nullptr,
                       is_kind::member, is_access::read, nullptr)))
      return {"<no member " + path + ">"};
    int32_t n = 0;
    while (xysread(h, "i", &n) == 0) {
      std::string t(static_cast<size_t>(n), '\0');
      if (n > 0) xysread(h, "*c", n, t.data());
      out.push_back(t);
    }
    xysclos(h, 1);
    return out;
  }
  // The page table's first entries, stored copies first then the current array.
  std::vector<int64_t> pages() {
    std::vector<int64_t> out;
    for (int64_t i = 0; i < data()->page_entries; ++i) {
      int64_t* copy = results_getpage(data(), static_cast<int32_t>(i / kPageEntries + 1));
      out.push_back(copy ? copy[i % kPageEntries] : -12345);
    }
    return out;
  }
  std::string store_file() {
    StoreInfo i{};
    EXPECT_EQ(xysinfo(data()->results_store, &i, nullptr, -1, 0, 0), 0);
    std::string library(i.library, 8);
    library.erase(library.find_last_not_of(' ') + 1);
    const std::string file = libname::member_file(
        host_library_path(library), std::string(i.store_name, static_cast<size_t>(i.store_name_length)),
        libname::type_extension("ITEMSTOR"));
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    return file;
  }

  TempLibraries libraries_{"results"};
  SessionControlBlock* block_ = nullptr;
  Object* server_ = nullptr;
  Pool* pool_ = nullptr;
  std::string log_;
  int32_t ids_ = 100;
  std::vector<std::unique_ptr<OutputInterface>> interfaces_;
};

}  // namespace testing_support::results
