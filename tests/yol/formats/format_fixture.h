// A session for the tests of the format classes: temporary libraries, the
// doubles a session start needs, a document manager double whose `submit`
// runs the host's format procedure (and records what it was given), user
// formats written straight into the format catalog, and the ranges of a
// loaded format read back.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/files.h"
#include "host/services/format_procedure.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/formats/user_format.h"

namespace testing_support {

// The records of a user format's catalog entry (layout: yol/formats/user_format.h).
using EntryRecord = be::Record;

// Header: type code, lengths min 1, max 40, default `deflt`, format 0, fuzz, options.
inline EntryRecord entry_header(int16_t type, uint8_t options = 0x02, int16_t deflt = 8) {
  return EntryRecord{}.i16(type).i16(1).i16(40).i16(deflt).i16(0).dbl(1e-12).byte(options);
}
inline EntryRecord text_label(std::string_view s) { return EntryRecord{}.byte(6).counted(s); }
inline EntryRecord format_label(std::string_view name, int16_t width, int8_t decimals) {
  std::string padded(name);
  padded.resize(32, ' ');
  return EntryRecord{}.byte(9).text(padded).i16(width).byte(static_cast<uint8_t>(decimals));
}

struct CatalogEntry {
  EntryRecord head;
  std::vector<EntryRecord> ranges;
  std::vector<uint8_t> other;  // empty: no OTHER label
  double stamp = 0;            // 0: no stamp record
};

inline void write_catalog_entry(const char* library, std::string_view name, const char* type, const CatalogEntry& e) {
  const FileNameBlock b = file_name_block(library, "FORMATS", name, type, file_write);
  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(&b, &f), 0);
  ASSERT_EQ(xhowrit(f, e.head.b.data(), size32(e.head.b.size()), 1), 0);
  for (const auto& r : e.ranges) ASSERT_EQ(xhowrit(f, r.b.data(), size32(r.b.size()), 2), 0);
  if (!e.other.empty()) {
    ASSERT_EQ(xhowrit(f, e.other.data(), size32(e.other.size()), 3), 0);
  }
  if (e.stamp != 0) {
    EntryRecord stamp = EntryRecord{}.dbl(e.stamp);
    ASSERT_EQ(xhowrit(f, stamp.b.data(), 8, kFormatStampRecord), 0);
  }
  ASSERT_EQ(xhoclos(f), 0);
}

// One range as `next` hands it out, in comparable form.
struct SeenRange {
  std::string start, end, label;
  uint16_t flags;
  int32_t label_kind;
  bool end_is_start;
  bool operator==(const SeenRange&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const SeenRange& r) {
  return os << "[" << r.start << "|" << (r.end_is_start ? "=" : r.end) << "|" << r.label << "|" << r.flags << "|"
            << r.label_kind << "]";
}

// Every range of the format an object has loaded, from `reset` to the end.
inline std::vector<SeenRange> ranges_of(Object* format) {
  std::vector<SeenRange> out;
  EXPECT_EQ(send(format, sel::reset), 0);
  AttributeItem it = item_of(kRangeItem, ty::v64);
  it.v.ptr = nullptr;
  Status s;
  while ((s = send(format, sel::next, it)) == 0) {
    auto* r = static_cast<FormatRange*>(it.v.ptr);
    const bool same = r->end == r->start && r->end_length > 0;
    out.push_back({std::string(r->start, static_cast<size_t>(r->start_length)),
                   same || !r->end ? std::string() : std::string(r->end, static_cast<size_t>(r->end_length)),
                   std::string(r->label, static_cast<size_t>(r->label_length)), r->flags, r->label_kind, same});
  }
  EXPECT_EQ(s, st::iter_end);
  return out;
}

// What the document manager double was asked to submit.
inline std::vector<std::string>& submitted() {
  static std::vector<std::string> texts;
  return texts;
}

inline Status manager_submit(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  const std::string text(items[0].text_view());
  submitted().push_back(text);
  int32_t completion = 0;
  Status s = host_run_submitted(text, &completion);
  for (int32_t i = 1; i < n; ++i)
    if (items[i].id == 2615) items[i].v.i32 = completion;
  return s;
}

class FormatSession : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    submitted().clear();
    add_double("SERVER");
    add_double("STATEMENT");
    add_test_class({"YOL",
                    "DOC_MANAGER",
                    "YOL.YOL",
                    64,
                    {{sel::new_, double_new, 0}, {sel::delete_, double_delete, 1}, {2614, manager_submit}},
                    {}});
    ASSERT_NE(yoltini(nullptr), nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    YolSession::TearDown();
  }
  Object* make(std::string_view package, std::string_view cls) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr), 0);
    return o;
  }
  static Status load(Object* format, std::string_view name) {
    AttributeItem it = item_text(attr::positional, name);
    return send(format, sel::load, it);
  }

  TempLibraries libraries_{"formats"};
  std::string log_;
};

}  // namespace testing_support
