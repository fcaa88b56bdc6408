// A session with the document store module registered in process, the
// notices the documents give recorded, and helpers that read a store back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/notices.h"
#include "destinations/document/quvdoc.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/services/results.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"

namespace document_test {

// A results-window notice of a document, decoded field by field.
struct Notice {
  int32_t cls = 0, type = 0, kind = 0;
  int32_t total = 0, number = 0, composed_number = 0, position = 0, parent_serial = 0;
  std::string document, path, second_path, composed, label;
  std::vector<uint8_t> header;
};
// A stored record's words are big-endian; a results notice's are the machine's.
inline int32_t be32(const std::vector<uint8_t>& r, size_t at) {
  return static_cast<int32_t>(uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 |
                              uint32_t(r[at + 3]));
}
inline int32_t word32(const std::vector<uint8_t>& r, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, r.data() + at, sizeof v);
  return v;
}
inline Notice decode_notice(const ResultsNotice& n) {
  Notice d;
  d.cls = n.cls;
  d.type = n.kind;
  d.kind = n.arg;
  const std::vector<uint8_t>& r = n.record;
  EXPECT_GE(r.size(), 56u);
  if (r.size() < 56) return d;
  d.total = word32(r, 0);
  d.number = word32(r, 12);
  d.composed_number = word32(r, 28);
  d.position = word32(r, 32);
  d.parent_serial = word32(r, 48);
  size_t at = 56;
  auto take = [&](int32_t length) {
    std::string t(r.begin() + long(at), r.begin() + long(at + size_t(length)));
    at += size_t(length);
    return t;
  };
  d.document = take(word32(r, 4));
  d.path = take(word32(r, 8));
  d.second_path = take(word32(r, 16));
  d.composed = take(word32(r, 20));
  d.label = take(word32(r, 24));
  const int32_t header = word32(r, 36);
  d.header.assign(r.begin() + long(at), r.begin() + long(at + size_t(header)));
  EXPECT_EQ(at + size_t(header), r.size());
  EXPECT_EQ(size_t(d.total) + 56, r.size());
  return d;
}
// The notices sent so far (taken from the results-window queue as they come).
inline std::vector<Notice>& notices() {
  static std::vector<Notice> n;
  for (const ResultsNotice& r : host_results_take())
    if (r.cls == 8 && r.kind == 16) n.push_back(decode_notice(r));
  return n;
}

// A document's instance data.
inline DocumentData* data(Object* d) {
  ClassRecord* cls = nullptr;
  EXPECT_EQ(host_find_class("yol", "document", &cls), 0);
  return document_data(d, cls);
}

class DocumentTest : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    if (real_strings_) strings_ = with_string_store();
    else with_doubles();
    host_register_module("quvdoc", quvdoc);
    host_results_set_listeners(1);
    notices().clear();
    host_log_capture(&log_);
  }
  void TearDown() override {
    check_stores_left();
    host_log_capture(nullptr);
    YolSession::TearDown();
    EXPECT_EQ(itemstore_open_handles(), 0);
  }

  // Every store a test leaves in WORK reads as whole to SQLite's own checker
  // (skipped where the sqlite3 program is not installed; a file that is no
  // database, made on purpose, is left out).
  static void check_stores_left() {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) return;
    const std::string work = host_library_path("WORK");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work, ec)) {
      if (entry.path().extension() != ".yis" || entry.path().stem() == "other") continue;
      const std::string check = "test \"$(sqlite3 '" + entry.path().string() + "' 'PRAGMA integrity_check')\" = ok";
      EXPECT_EQ(std::system(check.c_str()), 0) << entry.path();
    }
  }

  // A document made by `new` with the items.
  Object* document(std::vector<AttributeItem> items, Status* status = nullptr) {
    Object* d = nullptr;
    Status s = host_new_inst("yol", "document", &d, nullptr, size32(items.size()), items.data());
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << log_;
    return d;
  }
  static Status release(Object* d) { return host_delete(d); }

  static std::string name_of(Object* d) {
    AttributeItem it = item_of(attr::name, ty::text);
    EXPECT_EQ(send(d, sel::get_attrs, it), 0);
    return std::string(it.text_view());
  }

  static IsHandle open_store(const std::string& name, int32_t access = is_access::read, Status* status = nullptr) {
    IsHandle h = 0;
    Status s = xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store, access, nullptr);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << name;
    return h;
  }
  static bool store_exists(const std::string& name) {
    Status s = 0;
    IsHandle h = open_store(name, is_access::read, &s);
    if (!failed(s)) xysclos(h, 0);
    return !failed(s);
  }
  // The entries of a directory as "name#n" in their order.
  static std::vector<std::string> listing(IsHandle store, const std::string& path) {
    std::vector<std::string> names;
    IsHandle dir = 0;
    if (failed(xysopen(store, &dir, path.data(), size32(path.size()), nullptr, is_kind::directory,
                       is_access::read, nullptr)))
      return {"<no directory>"};
    DirectoryRecord r;
    while (itemstore_next_entry(dir, &r) == 0)
      names.push_back(std::string(r.name, r.name_length) + "#" + std::to_string(r.number));
    xysclos(dir, 0);
    return names;
  }
  // The attribute data of an item as bytes.
  static std::vector<uint8_t> info_of(IsHandle store, const std::string& path) {
    StoreInfo info{};
    if (failed(xysinfo(store, &info, path.empty() ? nullptr : path.data(), path.empty() ? -1 : int32_t(path.size()), 0,
                       is_info::data)))
      return {};
    return std::vector<uint8_t>(info.info, info.info + info.info_length);
  }

  // The bytes of a member, read whole.
  static std::vector<uint8_t> member_bytes(IsHandle store, const std::string& path) {
    IsHandle m = 0;
    OpenRecord r{};
    if (failed(xysopen(store, &m, path.data(), int32_t(path.size()), nullptr, is_kind::member,
                       is_access::read | is_access::whole, &r)))
      return {};
    std::vector<uint8_t> bytes(r.buffer, r.buffer + r.length);
    xysclos(m, 0);
    return bytes;
  }

  // WORK and QUVUSER afresh for each test: names a test takes are free.
  testing_support::TempLibraries libraries_{"docstore"};
  bool real_strings_ = false;  // the task's real string store in place of a double
  Object* strings_ = nullptr;
  std::string log_;
};

}  // namespace document_test
