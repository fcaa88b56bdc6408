// The RTF destination under test: the generic document session (its test
// style and string store) with the root, generic and RTF modules in
// process, a private directory for the files, and helpers that make RTF
// documents and adapters there and read what they wrote.
#pragma once
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "destinations/generic/include/generic_module.h"
#include "destinations/oda/quvoda.h"
#include "destinations/rtf/adapter/oda.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/quvrtf.h"
#include "yol/include/control_blocks.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace rtf_test {

// How often the needle stands in the text.
inline int count_of(const std::string& text, std::string_view needle) {
  int n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A server for the adapters: they connect to it, it knows no styles, and it
// keeps the notices of `event`.
inline Status server_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.obj = nullptr;
  return st::entry_not_found;
}
inline Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 7;
  return 0;
}
// What the server heard of `event`: the kind and, for a level, the bookmark.
inline std::vector<std::string>& server_events() {
  static std::vector<std::string> events;
  return events;
}
inline Status server_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string heard = count > 0 ? std::to_string(item_int(items[0])) : "";
  if (count > 3 && items[3].type == ty::text) heard += " " + std::string(items[3].text_view());
  server_events().push_back(heard);
  return 0;
}

// A style the adapter can copy (it keeps its own).
inline Status style_duplicate(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* copy = nullptr;
  Status s = host_new_inst("TRTF", "STYLE", &copy, nullptr, 0, nullptr);
  if (failed(s)) return s;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == 0 || items[i].id == attr::copy_out) {
      items[i] = item_obj(items[i].id, copy);
      break;
    }
  return 0;
}
inline void add_style_class() {
  testing_support::add_test_class({"TRTF", "STYLE", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)) + 8,
                                   {{sel::export_obj, testing_support::style_export_obj},
                                    {sel::object_list, testing_support::style_object_list},
                                    {sel::duplicate, style_duplicate}},
                                   {}});
}

// Makes the fake server the session's; answers the real one.
inline Object* add_server_double() {
  testing_support::add_test_class({"TRTF", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                   {{sel::export_obj, server_export},
                                    {sel::connect_oda, server_connect},
                                    {sel::disconnect_oda, nullptr},
                                    {sel::event, server_event}},
                                   {}});
  SessionControlBlock* block = yoltini(nullptr);
  Object* server = nullptr;
  if (!block || failed(host_new_inst("trtf", "server", &server, nullptr))) return nullptr;
  Object* real = block->server.object;
  block->server.object = server;
  return real;
}
inline void remove_server_double(Object* real) {
  SessionControlBlock* block = yoltini(nullptr);
  if (!block) return;
  Object* fake = block->server.object;
  block->server.object = real;
  if (fake && fake != real) host_delete(fake);
}

class RtfTest : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    host_register_module("quvoda", quvoda);
    host_register_module("quvrtf", quvrtf);
    real_server_ = add_server_double();
    add_style_class();
    rtf_style_ = make("TRTF", "STYLE");
    dir_ = std::filesystem::temp_directory_path() /
           ("yol_rtf_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    remove_server_double(real_server_);
    if (!getenv("RTF_KEEP")) std::filesystem::remove_all(dir_);
    GendocTest::TearDown();
  }
  using GendocTest::send;

  // The file's path in the test's directory, kept for the test's life.
  std::string_view path(const std::string& name) { return paths_.emplace_back((dir_ / name).string()); }

  // A new RTF document writing the named file; the caller deletes it.
  Object* rtf_document(const std::string& name, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_obj(attr::style, style_));
    extra.push_back(item_text(attr::file_path, path(name)));
    Object* doc = nullptr;
    EXPECT_EQ(host_new_inst("rtf", "document", &doc, nullptr, size32(extra.size()), extra.data()), 0)
        << log_;
    return doc;
  }
  // A whole file: started, the text put, ended, closed and deleted.
  std::string write_file(const std::string& name, std::string_view text) {
    Object* doc = rtf_document(name);
    if (!doc) return {};
    EXPECT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
    EXPECT_EQ(send(doc, sel::put_string, {item_text(0, text)}), 0) << log_;
    EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
    EXPECT_EQ(send(doc, sel::close), 0) << log_;
    EXPECT_EQ(host_delete(doc), 0);
    return read_file(dir_ / name);
  }

  // The adapter given the options after the selection record.
  Status present(std::vector<AttributeItem> options) {
    if (!adapter_) {
      EXPECT_EQ(host_new_inst("rtf", "oda", &adapter_, nullptr, 0, nullptr), 0);
      if (!adapter_) return st::reported;
    }
    options.insert(options.begin(), item_ptr(0, &selection_));
    return wobmth(adapter_, nullptr, sel::presentation, size32(options.size()), options.data());
  }
  std::string adapter_text(int16_t id) {
    AttributeItem it = item_of(id, ty::text);
    EXPECT_EQ(wobmth(adapter_, nullptr, sel::get_attrs, 1, &it), 0);
    return std::string(it.text_view());
  }
  int count_in_log(std::string_view needle) const { return count_of(log_, needle); }

  // A file written through the adapter: presented with the options, the
  // body's events sent, the adapter deleted (the file closes) and read.
  std::string written(const std::string& name, const std::function<void()>& body,
                      std::vector<AttributeItem> options = {}) {
    options.push_back(item_obj(attr::style, rtf_style_));
    options.push_back(item_text(attr::file_path, path(name)));
    EXPECT_EQ(present(options), 0) << log_;
    body();
    EXPECT_EQ(host_delete(adapter_), 0);
    adapter_ = nullptr;
    return read_file(dir_ / name);
  }
  // A page start of the adapter.
  Status page(std::vector<AttributeItem> items) {
    return wobmth(adapter_, nullptr, sel::new_page, size32(items.size()), items.data());
  }

  std::filesystem::path dir_;
  Object* adapter_ = nullptr;
  Object* real_server_ = nullptr;
  Object* rtf_style_ = nullptr;  // a style the adapter can copy
  std::deque<std::string> paths_;
  SelectionList selection_{};
};

}  // namespace rtf_test
