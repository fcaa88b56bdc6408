/*
 * Builds format entries record by record, stores them in a catalog, loads them through a format
 * object and checks the ranges it hands back. A test that needs an entry writes it first, then
 * calls load, then steps with sel::next, either directly or through ranges(). The object holds
 * both the loaded entry and the position in it, so a query means something only after a load, and
 * each test gets its own object from SetUp.
 */
#include "yol/formats/user_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/yol/formats/format_fixture.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {

// One range copied into strings. The copy is needed because next reuses its FormatRange: a pointer
// kept from one step shows the following range after another step.
struct Seen {
  std::string start, end, label;
  uint16_t flags;
  int32_t label_kind;
};

class UserFormat : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_double("SERVER");
    add_double("STATEMENT");
    ASSERT_NE(yoltini(nullptr), nullptr);
    ASSERT_EQ(host_new_inst("yol", "format", &obj_, nullptr), 0);
  }
  // The object goes before the session that hosts it. TearDown also runs when an assertion stopped
  // SetUp early, hence the test for null.
  void TearDown() override {
    if (obj_) host_delete(obj_);
    YolSession::TearDown();
  }
  Status load(std::string_view name) {
    AttributeItem it = item_text(attr::positional, name);
    return send(obj_, sel::load, it);
  }
  int64_t range_count() {
    // The item carries the attribute and the wanted type in, and the answer comes back in the same
    // item.
    AttributeItem it = item_of(3542, ty::i64);
    EXPECT_EQ(send(obj_, sel::get_attrs, it), 0);
    return it.v.i64;
  }
  int32_t permanent() {
    AttributeItem it = item_of(attr::permanent, ty::flag);
    EXPECT_EQ(send(obj_, sel::get_attrs, it), 0);
    return it.p.flag;
  }
  // Every range that `next` hands out, until the end.
  std::vector<Seen> ranges() {
    std::vector<Seen> out;
    AttributeItem it = item_of(kRangeItem, 7);
    it.v.ptr = nullptr;
    Status s;
    while ((s = send(obj_, sel::next, it)) == 0) {
      auto* r = static_cast<FormatRange*>(it.v.ptr);
      EXPECT_EQ(std::memcmp(r->head, "sigf", 4), 0);
      EXPECT_EQ(std::memcmp(r->tail, "rear", 4), 0);
      // A range whose end shares the start's text is shown as "=start", as for 7 to 7. A null end
      // is replaced by "", so it has to come with length 0.
      out.push_back({std::string(r->start, static_cast<size_t>(r->start_length)),
                     r->end == r->start && r->end_length ? "=start"
                                                         : std::string(r->end ? r->end : "", static_cast<size_t>(r->end_length)),
                     std::string(r->label, static_cast<size_t>(r->label_length)), r->flags, r->label_kind});
    }
    EXPECT_EQ(s, st::iter_end);
    // After at least one range the item still held a pointer, so null here shows that next cleared
    // it at the end.
    EXPECT_EQ(it.v.ptr, nullptr);
    return out;
  }
  TempLibraries libraries_{"ufmt"};
  Object* obj_ = nullptr;
};

TEST_F(UserFormat, HostFormatsAndMissingEntriesLoadNothing) {
  for (const char* name : {"COMMA", "$CHAR", "NOSUCH"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(name), fmt_st::host_format);
    EXPECT_EQ(range_count(), 0);
    AttributeItem it = item_of(kRangeItem, 7);
    // Stepping without a loaded entry answers none_loaded, which is not the same as reaching the
    // end of one.
    EXPECT_EQ(send(obj_, sel::next, it), fmt_st::none_loaded);
  }
  AttributeItem bad = item_i32(attr::positional, 3);
  EXPECT_EQ(send(obj_, sel::load, bad), fmt_st::bad_name_item);
  AttributeItem ref = item_i64(attr::positional, 987654300);
  EXPECT_EQ(send(obj_, sel::load, ref), fmt_st::bad_reference);
}

TEST_F(UserFormat, NumericRangesWithOtherAndMissingValues) {
  CatalogEntry e{entry_header(1), {}, text_label("else").b};
  // The second byte holds the flags: with 0x01 the stored start 0 is ignored and reads as LOW. In
  // the next record 0x0C excludes both ends. A record beginning with 2 has one value instead of
  // two.
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x01).dbl(0).dbl(5).add(text_label("low")));
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x0C).dbl(7).dbl(7).add(text_label("seven")));
  e.ranges.push_back(EntryRecord{}.byte(2).byte(0).dbl(host_missing_value('A')).add(text_label("missing A")));
  write_catalog_entry("WORK", "AGES", "FORMAT  ", e);

  ASSERT_EQ(load("ages"), 0);
  // Three stored ranges plus the entry's own "else" label, which is handed out last as OTHER.
  EXPECT_EQ(range_count(), 4);
  auto got = ranges();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].start, "LOW");
  EXPECT_EQ(got[0].end, "5");
  EXPECT_EQ(got[0].flags, rangeflag::low);
  EXPECT_EQ(got[1].start, "7");
  EXPECT_EQ(got[1].end, "=start");
  EXPECT_EQ(got[1].flags, rangeflag::start_excluded | rangeflag::end_excluded);
  EXPECT_EQ(got[2].start, ".A");
  EXPECT_EQ(got[2].label, "missing A");
  EXPECT_EQ(got[3].start, "OTHER");
  EXPECT_EQ(got[3].end, "");
  EXPECT_EQ(got[3].flags, rangeflag::other);
  EXPECT_EQ(got[3].label, "else");
  EXPECT_EQ(permanent(), 0);
}

TEST_F(UserFormat, SeveralLabelsRepeatTheRange) {
  // The 3 after the counted "a" is the number of labels that follow it.
  EntryRecord r = EntryRecord{}.byte(3).byte(0x10).counted("a").byte(3);
  for (const char* l : {"one", "two", "three"}) r.add(text_label(l));
  write_catalog_entry("QUVUSER", "MULTI", "FORMATC ", CatalogEntry{entry_header(11, 0x03), {r}, {}});
  ASSERT_EQ(load("$MULTI"), 0);
  // The count is of stored ranges, not of steps: this single range is handed out three times, once
  // per label.
  EXPECT_EQ(range_count(), 1);
  auto got = ranges();
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].start, "a");
    EXPECT_EQ(got[i].flags & rangeflag::several_labels, rangeflag::several_labels);
  }
  EXPECT_EQ(got[0].label, "one");
  EXPECT_EQ(got[1].label, "two");
  EXPECT_EQ(got[2].label, "three");
  EXPECT_EQ(permanent(), 1);
}

// Labels that do not fit the record are cut to it; texts longer than the
// record's buffers go to pool memory; counts past the stored record are refused.
TEST_F(UserFormat, LongAndDamagedValuesStayBounded) {
  std::string long_text(300, 'x');
  // Two 16-bit lengths, 20 and 3, come before the two texts they measure.
  EntryRecord r = EntryRecord{}.byte(4).byte(0).i16(20).i16(3).text(std::string(20, 's')).text("end").add(text_label(long_text));
  EntryRecord picture = EntryRecord{}.byte(3).byte(0).counted("p").byte(12).counted("009").dbl(10).counted("EUR").text(" .,");
  picture.byte(1).byte(3).counted(std::string(40, 'L'));
  // Claims 500 characters but stores five. The load still succeeds, and the damage shows when next
  // reaches this record.
  EntryRecord damaged = EntryRecord{}.byte(3).byte(0).i16(500).text("short");
  write_catalog_entry("WORK", "LONG", "INFMTC  ", CatalogEntry{entry_header(30), {r, picture, damaged}, {}});
  ASSERT_EQ(load("@$LONG"), 0);
  AttributeItem it = item_of(kRangeItem, 7);
  it.v.ptr = nullptr;
  ASSERT_EQ(send(obj_, sel::next, it), 0);
  auto* f = static_cast<FormatRange*>(it.v.ptr);
  EXPECT_EQ(std::string(f->start, static_cast<size_t>(f->start_length)), std::string(20, 's'));
  EXPECT_EQ(std::string(f->end, static_cast<size_t>(f->end_length)), "end");
  EXPECT_EQ(f->label_length, kRangeLabelSize);
  ASSERT_EQ(send(obj_, sel::next, it), 0);
  // f is not fetched again: the second step filled the same FormatRange.
  EXPECT_EQ(f->label_kind, 3);
  // The stored prefix "EUR" is cut to two characters.
  EXPECT_EQ(std::string(f->prefix, static_cast<size_t>(f->prefix_length)), "EU");
  EXPECT_EQ(f->language_length, kRangeLanguageSize);
  EXPECT_EQ(f->datetime_kind, 3);
  EXPECT_EQ(f->multiplier, 10);
  EXPECT_EQ(send(obj_, sel::next, it), st::stream_unreadable);
  AttributeItem kind = item_of(103, ty::i32);
  AttributeItem informat = item_of(3543, ty::flag);
  // The items are copied into the array, so the answers are in both[], not in kind and informat.
  AttributeItem both[] = {kind, informat};
  ASSERT_EQ(send(obj_, sel::get_attrs, both), 0);
  EXPECT_EQ(both[0].v.i32, 2);
  EXPECT_EQ(both[1].p.flag, 1);
}

TEST_F(UserFormat, FormatReferenceLabelsAndSearch) {
  EntryRecord r = EntryRecord{}.byte(2).byte(0).dbl(1);
  char name[32];
  std::memset(name, ' ', 32);
  std::memcpy(name, "COMMA", 5);
  // The name takes 32 bytes, padded with blanks and without a terminator, so its length is passed
  // explicitly. Width 10 and decimals 2 follow, which gives the label "COMMA10.2".
  r.byte(9).text(std::string_view(name, 32)).i16(10).byte(2);
  write_catalog_entry("WORK", "REF", "INFMT   ", CatalogEntry{entry_header(20), {r}, {}});
  ASSERT_EQ(load("@REF"), 0);
  auto got = ranges();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].label, "COMMA10.2");
  EXPECT_EQ(got[0].label_kind, 4);
  EXPECT_EQ(got[0].flags, rangeflag::numeric_informat);

  char found[32] = {};
  char library[34] = {};
  AttributeItem ask[] = {item_ptr(138, found), item_ptr(305, library), item_of(3552, ty::i32)};
  ASSERT_EQ(send(obj_, sel::search, ask), 0);
  // The found name fills all 32 bytes, 4 for "@REF" and 28 blanks, with no terminator to stop at.
  EXPECT_EQ(std::string(found, 32), "@REF" + std::string(28, ' '));
  // The library name starts two bytes into its buffer.
  EXPECT_EQ(std::string(library + 2, 4), "WORK");
  // Asked for as i32 but answered as a double, so a caller has to look at the type again before
  // reading the value.
  EXPECT_EQ(ask[2].type, ty::dbl);
  AttributeItem other = item_text(269, "NONE");
  EXPECT_EQ(send(obj_, sel::search, other), fmt_st::not_found);
}

}  // namespace
