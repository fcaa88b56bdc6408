// A markup document made without an adapter, bound to a tagset compiled from
// its statements, whose file the tests read back; the generic table protocol
// is sent to it as a procedure's view sends it. The trace tagset's default
// event writes every event with its state and variables, one per line.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/document/document.h"
#include "host/core/conditions.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "tests/destinations/markup/markup_fixture.h"

namespace testing_support {

inline constexpr const char* kTraceTagset =
    "OUTPUT_TYPE='xml' DEFAULT_EVENT='trace' MAP='<&' MAPSUB='/&lt;/&amp;/';"
    "DEFINE EVENT trace; START: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT ' ' _name_ '=' _value_; PUT NL;"
    " FINISH: PUT EVENT_NAME ' ' STATE ':'; PUTVARS EVENT ' ' _name_ '=' _value_; PUT NL; END;";

class MarkupFileTest : public MarkupStoreTest {
 protected:
  void SetUp() override {
    MarkupStoreTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    dir_ = std::filesystem::temp_directory_path() / ("yol_muptbl_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) -> Object* {
      std::string found(name);
      for (const std::string& stored : stored_)
        if (lower_case(stored) == lower_case(found)) found = stored;
      return stored_.count(found) ? restore_stored_tagset(store_, found, strings, paths_) : nullptr;
    });
    host_option_set("GENERIC", "");
    host_step_conditions_clear();
  }
  void TearDown() override {
    if (doc_) host_delete(doc_);
    markup_set_tagset_lookup({});
    std::filesystem::remove_all(dir_);
    MarkupStoreTest::TearDown();
  }

  // A document of the tagset compiled from `statements`, writing `file`.
  Object* open(std::string_view statements = kTraceTagset, std::string file = "t.xml") {
    EXPECT_NE(compile("tagsets.t", statements), nullptr);
    path_ = (dir_ / file).string();
    std::vector<AttributeItem> items = {item_text(attr::tagset, "t"), item_text(attr::file_path, path_),
                                        item_i32(attr::markup_file_kind, 1)};
    EXPECT_EQ(host_new_inst("markup", "document", &doc_, nullptr, size32(items.size()), items.data()), 0)
        << log_;
    return doc_;
  }
  // Ends the document and answers its file.
  std::string close() {
    EXPECT_EQ(host_delete(doc_), 0) << log_;
    doc_ = nullptr;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Status call(int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(doc_, nullptr, selector, size32(items.size()), items.data());
  }
  // One column of the given width, justification and type.
  Status colspec(int32_t width, char just = 'L', int32_t type = 2) {
    AttributeItem j = item_of(attr::positional, ty::byte);
    j.v.b = just;
    return call(sel::colspec, {item_i32(attr::positional, width), j, item_i32(attr::positional, type)});
  }
  Status cell(std::string_view text, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_text(attr::cell_text, text));
    Status s = call(sel::cell_start, more);
    return failed(s) ? s : call(sel::cell_end);
  }
  // The file against its golden (YOL_UPDATE_GOLDEN=1 writes it anew).
  static void expect_golden(const std::string& made, const std::string& name) {
    const auto path = std::filesystem::path(YOL_SOURCE_DIR) / "tests" / "destinations" / "markup" / "golden" / name;
    if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << made;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(made, s.str()) << name;
  }

  std::filesystem::path dir_;
  std::string path_;
  Object* doc_ = nullptr;
};

}  // namespace testing_support
