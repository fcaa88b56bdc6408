// A fixture for item-store tests: QUVUSER and QUVHELP in fresh temporary
// directories, and short helpers for opening, writing, reading and listing.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "support/temp_libraries.h"

class ItemStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(itemstore_open_handles(), 0) << "a test left handles open";
  }

  static IsHandle open_store(std::string_view name, int32_t access, Status* status = nullptr,
                             OpenRecord* record = nullptr) {
    IsHandle h = 0;
    Status s = xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store, access,
                       record);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << name;
    return h;
  }

  static IsHandle open(IsHandle parent, std::string_view name, int32_t kind, int32_t access,
                       Status* status = nullptr, int32_t* number = nullptr, OpenRecord* record = nullptr) {
    IsHandle h = 0;
    Status s = xysopen(parent, &h, name.data(), size32(name.size()), number, kind, access, record);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << name;
    return h;
  }

  // Writes a member as the given bytes (access 2) and closes it.
  static Status write_member(IsHandle dir, std::string_view name, std::string_view bytes,
                             int32_t kind = is_kind::member) {
    Status s;
    IsHandle m = open(dir, name, kind, is_access::write_new, &s);
    if (failed(s)) return s;
    s = itemstore_append(m, bytes.data(), bytes.size());
    Status c = xysclos(m, 1);
    return failed(s) ? s : c;
  }

  // A member's bytes read whole, or "<failed>" when it cannot be opened.
  static std::string read_member(IsHandle dir, std::string_view name, int32_t kind = is_kind::member) {
    OpenRecord r{};
    Status s;
    IsHandle m = open(dir, name, kind, is_access::read | is_access::whole, &s, nullptr, &r);
    if (failed(s)) return "<failed>";
    std::string bytes(reinterpret_cast<const char*>(r.buffer), static_cast<size_t>(r.length));
    EXPECT_EQ(xysclos(m, 0), 0);
    return bytes;
  }

  // The entries of a directory handle as "name#number" in listing order; the
  // listing must end with the end status.
  static std::vector<std::string> list(IsHandle dir) {
    std::vector<std::string> names;
    uint8_t bytes[kDirectoryRecordSize];
    Status s;
    while ((s = xysread(dir, "D", bytes)) == 0) {
      DirectoryRecord r;
      EXPECT_EQ(decode_directory_record(bytes, sizeof bytes, &r), 0);
      names.push_back(std::string(r.name, r.name_length) + "#" + std::to_string(r.number));
    }
    EXPECT_EQ(s, is_st::end);
    return names;
  }

  // The entries of a path under a handle, opened and closed here.
  static std::vector<std::string> list(IsHandle parent, std::string_view path) {
    IsHandle d = open(parent, path, is_kind::directory, is_access::read);
    std::vector<std::string> names = list(d);
    xysclos(d, 0);
    return names;
  }

  testing_support::TempLibraries libraries_{"itemstore", testing_support::TempLibraries::Help::present};
  const std::filesystem::path& root_ = libraries_.root();  // for the tests built on this fixture
};
