// The allocation-failure loop over the format classes: each made and deleted,
// and a user format persisted into an item-store member through a format
// stream and read back, with the Nth pool allocation, then the Nth store write,
// failing; a failed write must leave the member as it was (see
// support/failure_loop.h).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/stores/itemstore.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "tests/yol/formats/format_fixture.h"
#include "yol/formats/format_stream.h"
#include "yol/include/string_tables.h"

using namespace testing_support;

namespace {

// A member's bytes in the store, or "<none>".
std::string member_bytes(IsHandle store, std::string_view name) {
  OpenRecord r{};
  IsHandle m = 0;
  if (failed(xysopen(store, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                     is_access::read | is_access::whole, &r)))
    return "<none>";
  std::string bytes(reinterpret_cast<const char*>(r.buffer), static_cast<size_t>(r.length));
  xysclos(m, 0);
  return bytes;
}

// The session of the format tests (FormatSession's set-up as plain state): the
// format AGES in WORK's catalog, the format EMPTY saved as the member "saved"
// of a temporary store.
struct FormatEnv : SessionEnv {
  FormatEnv() {
    submitted().clear();
    add_test_class({"YOL",
                    "DOC_MANAGER",
                    "YOL.YOL",
                    64,
                    {{sel::new_, double_new, 0}, {sel::delete_, double_delete, 1}, {2614, manager_submit}},
                    {}});
    EXPECT_NE(yoltini(nullptr), nullptr);
    host_log_capture(&log);
    CatalogEntry ages{entry_header(1, 0x02, 12), {}, text_label("other").b};
    ages.ranges.push_back(EntryRecord{}.byte(1).byte(0x01).dbl(0).dbl(5).add(text_label("young")));
    ages.ranges.push_back(EntryRecord{}.byte(1).byte(0x02).dbl(65).dbl(0).add(text_label("senior")));
    write_catalog_entry("WORK", "AGES", "FORMAT  ", ages);
    write_catalog_entry("WORK", "EMPTY", "FORMAT  ", CatalogEntry{entry_header(1), {}, {}});
    EXPECT_EQ(xysopen(0, &store, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    EXPECT_EQ(save("EMPTY"), 0);
    saved = member_bytes(store, "saved");
    EXPECT_NE(saved, "<none>");
  }
  ~FormatEnv() {
    if (store) xysclos(store, 4);
    host_log_capture(nullptr);
  }

  // A format loaded into a new stream and written as the member "saved".
  Status save(std::string_view format) {
    return object_life("format", "stream", {}, [&](Object* stream) {
      AttributeItem name = item_text(attr::positional, format);
      Status s = send(stream, sel::load, name);
      if (failed(s)) return s;
      AttributeItem items[3] = {item_stream(attr::store, store), item_text(attr::name, "saved"),
                                item_i32(attr::number, 0)};
      return send(stream, sel::write, items);
    });
  }
  // The member "saved" read back through a new stream, whose delete hands the
  // formats read to the format procedure.
  Status read_back() {
    return object_life("format", "stream", {}, [&](Object* stream) {
      AttributeItem items[4] = {item_stream(attr::store, store), item_text(attr::name, "saved"),
                                item_i32(attr::number, 0), item_ptr(attr::context, nullptr)};
      return send(stream, sel::read, std::span(items, 4));
    });
  }

  TempLibraries libraries{"formats"};
  std::string log;
  IsHandle store = 0;
  std::string saved;  // the member as the EMPTY format wrote it
};

void member_as_it_was(FormatEnv& e) { EXPECT_EQ(member_bytes(e.store, "saved"), e.saved); }

const FailureCase<FormatEnv> kCases[] = {
    // name            operation                                                          previous
    {"YOL.FORMAT", [](FormatEnv&) { return object_life("yol", "format"); }},
    {"FORMAT.STREAM", [](FormatEnv&) { return object_life("format", "stream"); }},
    {"FORMAT.QUVREPORT", [](FormatEnv&) { return object_life("format", "quvreport"); }},
    {"format persisted", [](FormatEnv& e) { return e.save("AGES"); }, member_as_it_was},
    {"format read back", [](FormatEnv& e) { return e.read_back(); }, member_as_it_was},
};

YOL_FAILURE_LOOP(FormatLoop, FormatEnv, kCases);

}  // namespace
