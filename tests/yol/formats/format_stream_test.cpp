// Format streams: user formats saved into item-store members, and restored
// through one control data set that the host's format procedure turns back
// into the same formats, whichever way a member is read.
#include "yol/formats/format_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/yol/formats/format_fixture.h"
#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "yol/include/string_tables.h"

using namespace testing_support;

namespace {

// A member written by hand: values aligned as the item store aligns them.
struct Packed {
  std::vector<uint8_t> b;
  // Rounds the size up to the next multiple of n and fills the gap with zeros: 25 bytes before an
  // i32 become 28.
  void align(size_t n) { b.resize((b.size() + n - 1) / n * n); }
  Packed& i16(int16_t v) { return align(2), put(be::to_big(static_cast<uint16_t>(v))); }
  Packed& i32(int32_t v) { return align(4), put(be::to_big(static_cast<uint32_t>(v))); }
  Packed& i64(int64_t v) { return align(8), put(be::to_big(static_cast<uint64_t>(v))); }
  Packed& dbl(double v) { return align(8), put(be::to_big(std::bit_cast<uint64_t>(v))); }
  Packed& byte(char c) { return b.push_back(static_cast<uint8_t>(c)), *this; }
  // Only the count is aligned. The text follows with no padding and no terminator, so the next
  // aligned value adds the gap, and an empty text is a zero count alone.
  Packed& counted(std::string_view s) {
    return i32(size32(s.size())), b.insert(b.end(), s.begin(), s.end()), *this;
  }
  // Copies the bytes as they lie in memory, so callers must align first and pass a value already
  // turned big-endian.
  template <class T>
  Packed& put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
    return *this;
  }
};

// The fields through 'C' take 25 bytes, so the row count lands at offset 28 and the first row at
// 32. The count is only stated here; the rows are appended by the caller, which lets a test make
// the two disagree.
Packed stored_header(int32_t rows) { return Packed{}.i64(4).i16(1).i16(40).i16(8).i16(0).dbl(0).byte('C').i32(rows); }

// Appends to p in place and gives the same text for both ends, so the range reads back as a single
// value. After a header, a 26-character start has its count at 32, its text ends at 62, and the
// second count is aligned to 64.
Packed& stored_row(Packed& p, std::string_view start) {
  p.counted(start).counted(start).counted("label").dbl(0).counted("  ").byte(' ').byte(0).byte('N').byte('N');
  return p.counted("").byte(' ').byte(' ').counted("").counted("");
}

// Adds to the format session an item store that stays open for the whole test, so members saved or
// written by hand can be read back from it.
class FormatStream : public FormatSession {
 protected:
  void SetUp() override {
    FormatSession::SetUp();
    ASSERT_EQ(xysopen(0, &store_, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
  }
  // The store is closed while the session still exists; a zero handle means it was not opened.
  void TearDown() override {
    if (store_) xysclos(store_, 4);
    FormatSession::TearDown();
  }

  // Saves the format through a stream into the member; the member's size.
  int32_t save(std::string_view format, std::string_view member) {
    Object* stream = make("format", "stream");
    EXPECT_EQ(load(stream, format), 0) << format;
    AttributeItem items[3] = {item_stream(attr::store, store_), item_text(attr::name, member),
                              item_i32(attr::number, 0)};
    EXPECT_EQ(send(stream, sel::write, items), 0) << format;
    EXPECT_EQ(host_delete(stream), 0);
    // Tests compare this size with kWholeMemberLimit to be sure that both ways of reading a member
    // are exercised.
    StoreInfo info{};
    EXPECT_EQ(xysinfo(store_, &info, member.data(), size32(member.size()), 0, 0), 0);
    return info.size;
  }
  // The status is returned unchecked because some tests expect a failure. Success does not yet
  // mean that the format is back: the formats are submitted when the stream is deleted.
  Status read(Object* stream, std::string_view member) {
    AttributeItem items[4] = {item_stream(attr::store, store_), item_text(attr::name, member),
                              item_i32(attr::number, 0), item_ptr(attr::context, nullptr)};
    return send(stream, sel::read, std::span(items, 4));
  }
  // Puts the bytes in the store without the stream's own writer, so a member can hold contents
  // that a save would not produce.
  void write_member(const char* name, const Packed& p) {
    IsHandle m = 0;
    ASSERT_EQ(xysopen(store_, &m, name, static_cast<int32_t>(std::strlen(name)), nullptr, is_kind::member,
                      is_access::write_new, nullptr),
              0);
    ASSERT_EQ(itemstore_append(m, p.b.data(), p.b.size()), 0);
    ASSERT_EQ(xysclos(m, 1), 0);
  }
  // The ranges of the format the catalog holds now.
  std::vector<SeenRange> ranges_now(std::string_view format, int32_t* default_length = nullptr) {
    // A new object is loaded on each call, so the result shows the catalog as it stands and not
    // what an earlier object had read.
    Object* f = make("yol", "format");
    EXPECT_EQ(load(f, format), 0) << format;
    std::vector<SeenRange> r = ranges_of(f);
    AttributeItem it = item_of(3546, ty::i32);
    EXPECT_EQ(send(f, sel::get_attrs, it), 0);
    if (default_length) *default_length = it.v.i32;
    host_delete(f);
    return r;
  }

  IsHandle store_ = 0;
};

// Five ranges and an OTHER label, handed out as six. The one labelled by another format is the
// fifth, found at index 4 as COMMA10.2.
CatalogEntry ages() {
  CatalogEntry e{entry_header(1, 0x02, 12), {}, text_label("other").b};
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x01).dbl(0).dbl(5).add(text_label("young")));
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x0C).dbl(7).dbl(7).add(text_label("seven")));
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x02).dbl(65).dbl(0).add(text_label("senior")));
  e.ranges.push_back(EntryRecord{}.byte(2).byte(0).dbl(host_missing_value('A')).add(text_label("unknown")));
  e.ranges.push_back(EntryRecord{}.byte(2).byte(0).dbl(99).add(format_label("COMMA", 10, 2)));
  return e;
}

// Over 300 ranges (a member above 0x7FFF bytes), several labels for one
// range, a text range, HIGH and OTHER.
CatalogEntry codes() {
  CatalogEntry e{entry_header(11, 0x03), {}, text_label("?").b};
  for (int i = 1; i <= 300; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "c%03d", i);
    e.ranges.push_back(EntryRecord{}.byte(3).byte(0).counted(code).add(text_label("label " + std::to_string(i))));
  }
  // Both ends share one text, divided by the two lengths: 1 and 1 split "ab" into "a" and "b".
  e.ranges.push_back(EntryRecord{}.byte(4).byte(0x08).i16(1).i16(1).text("ab").add(text_label("a to b")));
  // The other records hold one label with no count before it; this one has 0x10 set and a count of
  // 3 ahead of its labels.
  EntryRecord several = EntryRecord{}.byte(3).byte(0x10).counted("x").byte(3);
  for (const char* l : {"one", "two", "three"}) several.add(text_label(l));
  e.ranges.push_back(several);
  e.ranges.push_back(EntryRecord{}.byte(4).byte(0x02).i16(2).i16(0).text("zz").add(text_label("high")));
  return e;
}

// Replaces a saved format in the catalog, so that finding the old ranges again proves they came
// from the stream.
CatalogEntry dummy() {
  return CatalogEntry{entry_header(1), {EntryRecord{}.byte(2).byte(0).dbl(1).add(text_label("dummy"))}, {}};
}

// Saves three formats, overwrites them in the catalog with a dummy, reads them back through one
// stream and compares the ranges with those seen before. CODES gives 300 single codes, 1 text
// range, 3 for the range with several labels, 1 HIGH and 1 OTHER, 306 in all.
TEST_F(FormatStream, FormatsComeBackEqualThroughOneControlDataSet) {
  write_catalog_entry("WORK", "AGES", "FORMAT  ", ages());
  write_catalog_entry("WORK", "CODES", "FORMATC ", codes());
  // A format without ranges must also come back, replacing the dummy's one range with none.
  write_catalog_entry("WORK", "EMPTY", "FORMAT  ", CatalogEntry{entry_header(1), {}, {}});
  const std::vector<SeenRange> ages_before = ranges_now("ages"), codes_before = ranges_now("$codes");
  ASSERT_EQ(ages_before.size(), 6u);
  ASSERT_EQ(codes_before.size(), 306u);  // the range with three labels is handed out three times
  EXPECT_EQ(ages_before[4].label, "COMMA10.2");

  EXPECT_LE(save("ages", "ages"), kWholeMemberLimit);      // read whole
  EXPECT_GT(save("$codes", "$CODES"), kWholeMemberLimit);  // read record by record
  EXPECT_LE(save("EMPTY", "EMPTY"), kWholeMemberLimit);
  for (const char* name : {"AGES", "EMPTY"}) write_catalog_entry("WORK", name, "FORMAT  ", dummy());
  write_catalog_entry("WORK", "CODES", "FORMATC ", dummy());
  ASSERT_NE(ranges_now("ages"), ages_before);

  // One stream reads all three members. Nothing is submitted until it is deleted, which is why the
  // formats are compared only after host_delete.
  Object* stream = make("format", "stream");
  for (const char* member : {"ages", "$CODES", "EMPTY"}) EXPECT_EQ(read(stream, member), 0) << member;
  EXPECT_TRUE(submitted().empty());
  EXPECT_EQ(host_delete(stream), 0);
  ASSERT_EQ(submitted().size(), 1u) << log_;  // one data set for the three formats
  EXPECT_EQ(submitted()[0].rfind("PROC FORMAT CNTLIN=WORK.", 0), 0u) << submitted()[0];

  // The default length is not part of any range, so it is checked apart; 12 is what ages() puts in
  // its header.
  int32_t default_length = 0;
  EXPECT_EQ(ranges_now("ages", &default_length), ages_before) << log_;
  EXPECT_EQ(default_length, 12);
  EXPECT_EQ(ranges_now("$codes"), codes_before) << log_;
  EXPECT_TRUE(ranges_now("empty").empty());
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;

  // The control data set is gone once submitted.
  const std::string member = submitted()[0].substr(std::strlen("PROC FORMAT CNTLIN=WORK."));
  MemberDescriptor m;
  ASSERT_EQ(host_member_descriptor("WORK", member, "DATA", &m), 0);
  EXPECT_EQ(xdfxst2(&m), lib_st::member_absent);
}

TEST_F(FormatStream, DamagedMembersAreBoundedAndMissingOnesOpenNothing) {
  Object* stream = make("format", "stream");
  EXPECT_EQ(read(stream, "NOPE"), is_st::not_found);
  EXPECT_EQ(host_delete(stream), 0);
  EXPECT_TRUE(submitted().empty());  // no data set was opened

  // The header promises one row, but the length of its first text is -5.
  Packed negative = stored_header(1).i32(-5);
  // The row stops after its first text, so the read runs out of bytes.
  Packed cut = stored_header(1).counted("abc");
  Packed longer = stored_header(1);
  stored_row(longer, "abcdefghijklmnopqrstuvwxyz");
  write_member("NEGATIVE", negative);
  write_member("CUT", cut);
  write_member("LONG", longer);

  stream = make("format", "stream");
  // The same stream goes on after two failed reads: LONG is still accepted, and the delete submits
  // one data set.
  EXPECT_EQ(read(stream, "NEGATIVE"), st::stream_unreadable);
  EXPECT_EQ(read(stream, "CUT"), st::short_read);
  EXPECT_EQ(read(stream, "LONG"), 0);
  EXPECT_EQ(host_delete(stream), 0);
  ASSERT_EQ(submitted().size(), 1u);
  // The text longer than START and END is cut to their 16 characters.
  const std::vector<SeenRange> got = ranges_now("$long");
  ASSERT_EQ(got.size(), 1u) << log_;
  EXPECT_EQ(got[0].start, "abcdefghijklmnop");
  // Both ends held the same 26 letters and are cut alike, so they still count as one value.
  EXPECT_TRUE(got[0].end_is_start);
  EXPECT_EQ(got[0].label, "label");
}

}  // namespace
