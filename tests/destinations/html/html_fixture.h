// HTML destination under test: the generic document session (real string
// store, the generic module in process, the test style of gendoc_fixture.h)
// with the HTML module registered in process, a stand-in generic adapter
// (GENDOC.ODA) that keeps the attributes the HTML adapter passes on, a style
// class that can be duplicated, and helpers that open an adapter on a body
// file in a private directory and read the files back.
#pragma once
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "destinations/generic/include/generic_module.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/oda/quvoda.h"
#include "yol/include/control_blocks.h"
#include "destinations/html/document/document.h"
#include "destinations/html/adapter/oda.h"
#include "destinations/html/quvhtm.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace html_test {
using testing_support::add_test_class;

// ---- a style that can be duplicated (the adapter keeps its own copy) ----
inline Status style_duplicate(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* copy = nullptr;
  Status s = host_new_inst("THTM", "STYLE", &copy, nullptr, 0, nullptr);
  if (failed(s)) return s;
  (void)self;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == 0 || items[i].id == attr::copy_out) {
      items[i] = item_obj(items[i].id, copy);
      break;
    }
  return 0;
}

// ---- a fake server: adapters connect to it, and it knows a few styles ----
inline std::vector<std::string>& known_styles() {
  static std::vector<std::string> s;
  return s;
}
inline Status server_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  items[1].v.obj = nullptr;
  const std::string name(items[0].text_view());
  if (std::find(known_styles().begin(), known_styles().end(), name) == known_styles().end())
    return st::entry_not_found;
  return host_new_inst("THTM", "STYLE", &items[1].v.obj, nullptr, 0, nullptr);
}
inline Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 7;
  return 0;
}

// What the fake server heard through `event`: the href of each level reported.
inline std::vector<std::string>& server_events() {
  static std::vector<std::string> e;
  return e;
}
inline Status server_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  server_events().emplace_back(items[2].text_view());
  return 0;
}

// Registers the fake server and the style class (the generic and root
// adapter modules in process), and makes the fake server the session's.
inline Object* add_html_doubles() {
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvhtm", quvhtm);
  known_styles() = {"Styles.Default"};
  server_events().clear();
  add_test_class({"THTM", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                  {{sel::export_obj, server_export},
                   {sel::connect_oda, server_connect},
                   {sel::disconnect_oda, nullptr},
                   {sel::event, server_event}},
                  {}});
  SessionControlBlock* block = yoltini(nullptr);
  Object* server = nullptr;
  if (!block || failed(host_new_inst("thtm", "server", &server, nullptr))) return nullptr;
  Object* real = block->server.object;
  block->server.object = server;
  return real;
}
inline void remove_html_doubles(Object* real_server) {
  SessionControlBlock* block = yoltini(nullptr);
  if (!block) return;
  Object* fake = block->server.object;
  block->server.object = real_server;
  if (fake && fake != real_server) host_delete(fake);
}

inline void add_style_class() {
  add_test_class({"THTM", "STYLE", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)) + 8,
                  {{sel::export_obj, testing_support::style_export_obj},
                   {sel::object_list, testing_support::style_object_list},
                   {sel::duplicate, style_duplicate}},
                  {}});
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::filesystem::path golden_dir() {
  return std::filesystem::path(YOL_SOURCE_DIR) / "tests" / "destinations" / "html" / "golden";
}

class HtmlTest : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    add_style_class();
    real_server_ = add_html_doubles();
    style_elements().clear();
    element_values().clear();
    dir_ = std::filesystem::temp_directory_path() /
           ("yol_html_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    remove_html_doubles(real_server_);
    std::filesystem::remove_all(dir_);
    GendocTest::TearDown();
  }
  using GendocTest::element;
  using GendocTest::send;
  static std::map<std::string, Object*>& style_elements() { return testing_support::style_elements(); }
  static std::map<Object*, std::vector<AttributeItem>>& element_values() { return testing_support::element_values(); }

  Object* style() {
    if (!html_style_) html_style_ = make("THTM", "STYLE");
    return html_style_;
  }
  // The file's path in the test's directory, kept for the test's life (items hold views).
  std::string_view path(const std::string& name) { return paths_.emplace_back((dir_ / name).string()); }

  // A new adapter given the options after the selection record.
  Status present(std::vector<AttributeItem> options) {
    if (!adapter_) {
      EXPECT_EQ(host_new_inst("html", "oda", &adapter_, nullptr, 0, nullptr), 0);
      if (!adapter_) return st::reported;
    }
    options.insert(options.begin(), item_ptr(0, &selection_));
    return wobmth(adapter_, nullptr, sel::presentation, size32(options.size()), options.data());
  }
  Object* body() { return html_oda(adapter_)->body; }
  int count_in_log(std::string_view needle) const {
    int n = 0;
    for (size_t p = log_.find(needle); p != std::string::npos; p = log_.find(needle, p + 1)) ++n;
    return n;
  }
  // Deletes the adapter (closing its files) and reads a file.
  std::string finish_and_read(const std::string& name) {
    if (adapter_) {
      EXPECT_EQ(host_delete(adapter_), 0);
    }
    adapter_ = nullptr;
    return read_file(dir_ / name);
  }
  static std::string golden(const std::string& name) { return read_file(golden_dir() / name); }

  // A document of its own over a memory stream (no adapter), for the writers.
  Object* document(std::vector<AttributeItem> extra = {}) {
    stream_ = make("yol", "stream_memory");
    taken_ = 0;
    extra.push_back(item_obj(attr::style, style()));
    extra.push_back(item_obj(attr::stream, stream_));
    Object* doc = nullptr;
    EXPECT_EQ(host_new_inst("html", "document", &doc, nullptr, size32(extra.size()), extra.data()), 0)
        << log_;
    return doc;
  }
  // What the document wrote since the last call (its buffer flushed).
  std::string written(Object* doc) {
    EXPECT_EQ(send(doc, sel::flush_buf, {item_i32(attr::everything, 1)}), 0);
    std::string all = take(stream_);
    std::string fresh = all.size() >= taken_ ? all.substr(taken_) : all;
    taken_ = all.size();
    return fresh;
  }
  static std::string take(Object* stream) {
    wobmth(stream, nullptr, sel::close, 0, nullptr);
    AttributeItem size = item_of(attr::stream_size, ty::dbl);
    wobmth(stream, nullptr, sel::get_attrs, 1, &size);
    const auto n = static_cast<int64_t>(size.v.d);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, n), item_i64(0, 0)};
    wobmth(stream, nullptr, sel::read, 3, r);
    out.resize(static_cast<size_t>(r[2].v.i64));
    wobmth(stream, nullptr, sel::close, 0, nullptr);
    return out;
  }
  // A length style value (value and unit, as styles give them).
  AttributeItem size_item(int16_t id, double value, int32_t unit) {
    sizes_.push_back(SizeRecord{value, unit, 0, nullptr});
    return item_ptr(id, &sizes_.back());
  }
  // Opens the element's environment (without justification defaults), runs
  // the call, closes it.
  template <class Call>
  Status within(Object* doc, const std::string& element_name, Call call) {
    Status s = send(doc, sel::env_start, {item_i32(attr::element_kind, sel::paragraph_start), item_i32(attr::raw, 1),
                                          item_text(attr::style, element_name)});
    if (failed(s)) return s;
    s = call();
    Status e = send(doc, sel::env_end, {item_i32(attr::element_kind, sel::paragraph_start)});
    return failed(s) ? s : e;
  }

  std::filesystem::path dir_;
  Object* adapter_ = nullptr;
  Object* html_style_ = nullptr;
  Object* real_server_ = nullptr;
  Object* stream_ = nullptr;
  std::deque<std::string> paths_;
  size_t taken_ = 0;
  std::deque<SizeRecord> sizes_;
  SelectionList selection_{};
};

}  // namespace html_test
