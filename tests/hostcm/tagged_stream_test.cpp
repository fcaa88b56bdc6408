/*
 * Checks that TaggedWriter and TaggedCursor agree on one big-endian layout, in which numbers stand
 * at multiples of their own size counted from the start of the stream. Several tests write into a
 * MemorySink and read the bytes back; others build bytes by hand, cut them short or use a sink
 * that fills up. On top of that, Owner hands read_tagged_object a callback that takes the value
 * after each tag and recurses for nested objects, all on one shared cursor. A write error stays
 * with its writer, so later calls on that writer fail too.
 */
#include "hostcm/tagged_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/log.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The cursor gets only a pointer and a length, so the vector has to stay alive and unchanged for
// as long as the cursor is used.
TaggedCursor cursor_over(const Bytes& b) { return TaggedCursor(b.data(), static_cast<int64_t>(b.size())); }

// A sink that takes `limit` bytes and refuses the append that would pass them.
class FullSink final : public ByteSink {
 public:
  explicit FullSink(int64_t limit) : limit_(limit) {}
  int64_t size() const override { return inner_.size(); }
  // The whole append is measured against the limit before the inner sink sees it, so an append
  // that would fit only in part leaves no bytes behind.
  Status append(const void* data, size_t count) override {
    if (inner_.size() + static_cast<int64_t>(count) > limit_) return st::out_of_memory;
    return inner_.append(data, count);
  }
  const Bytes& bytes() const { return inner_.bytes(); }

 private:
  int64_t limit_;
  MemorySink inner_;
};

// The start of a template stream: version, then tags 105 and 615 each with
// a counted text of 14 bytes, in one pack.
const char kName[] = "TableTemplate1";  // 14 bytes
const char kPath[] = "Base.Template2";  // 14 bytes

Bytes worked_layout() {
  Bytes b;
  b.reserve(64);
  b.insert(b.end(), {0x02, 0x65, 0, 0, 0, 0, 0, 0,   // 613, padding 2-7
                     0, 0, 0, 0, 0, 0, 0, 1,         // int64 1 at 8-15
                     0x00, 0x69, 0, 0,               // 105 at 16-17, padding
                     0, 0, 0, 14});                  // count at 20-23
  // The explicit 14 leaves out the terminating zero of the array, which is not part of a counted
  // text.
  b.insert(b.end(), kName, kName + 14);      // 24-37
  // No padding is needed before this count because 40 is already a multiple of 4. After tag 105,
  // which ends at 17, two bytes had to be filled to reach 20.
  b.insert(b.end(), {0x02, 0x67, 0, 0, 0, 14});  // 615 at 38-39, count at 40-43
  b.insert(b.end(), kPath, kPath + 14);      // 44-57
  return b;
}

TEST(TaggedStream, PackLaysOutTheWorkedTemplateStartByteForByte) {
  MemorySink sink;
  TaggedWriter w(sink);
  // Each "s*c" group takes a tag, a count and a pointer. The blanks in the format only separate
  // groups and add no bytes.
  ASSERT_EQ(w.pack("sl s*c s*c", 613, int64_t{1}, 105, 14, kName, 615, 14, kPath), 0);
  EXPECT_EQ(sink.bytes(), worked_layout());
  EXPECT_EQ(w.position(), 58);

  // The typed calls lay out the same bytes.
  MemorySink typed;
  TaggedWriter t(typed);
  // This single call produces bytes 0-15: tag 613, its padding and the int64 1.
  t.version();
  t.tag(105);
  t.counted_text(kName);
  t.tag(615);
  // Checking only the last status is enough, because a writer that has failed once keeps returning
  // the failure.
  ASSERT_EQ(t.counted(kPath, 14), 0);
  EXPECT_EQ(typed.bytes(), worked_layout());
}

TEST(TaggedStream, CursorReadsTheWorkedLayoutBack) {
  Bytes b = worked_layout();
  TaggedCursor c = cursor_over(b);
  int16_t tag;
  int64_t version;
  std::string_view text;
  ASSERT_EQ(c.read_i16(&tag), 0);
  EXPECT_EQ(tag, 613);
  ASSERT_EQ(c.read_i64(&version), 0);
  EXPECT_EQ(version, 1);
  // The cursor skipped the padding at 2-7 by itself to reach the int64 at 8-15, so callers never
  // step over padding.
  EXPECT_EQ(c.offset(), 16);
  ASSERT_EQ(c.read_i16(&tag), 0);
  EXPECT_EQ(tag, 105);
  ASSERT_EQ(c.read_counted_text(&text), 0);
  EXPECT_EQ(text, kName);
  EXPECT_EQ(c.offset(), 38);
  ASSERT_EQ(c.read_i16(&tag), 0);
  char path[14];
  int32_t count;
  // A capacity equal to the count is accepted; only a larger count is refused.
  ASSERT_EQ(c.read_counted(path, 14, &count), 0);
  EXPECT_EQ(std::string(path, 14), kPath);
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(c.read_i16(&tag), st::short_read);
}

// Each value after one leading byte, in a member that ends exactly with it
// and in one a byte shorter.
TEST(TaggedStream, ValueEndingAtTheMemberEndIsReadOneByteLessIsAShortRead) {
  struct Case {
    const char* what;
    int64_t at;  // where the value sits after the leading byte
    int64_t size;
  };
  // The offsets follow from rounding up position 1: an int16 goes to 2, an int32 to 4, an int64 or
  // double to 8. Raw bytes have no alignment and stay at 1.
  for (Case k : {Case{"byte", 1, 1}, Case{"int16", 2, 2}, Case{"int32", 4, 4}, Case{"int64", 8, 8},
                 Case{"double", 8, 8}, Case{"3 bytes", 1, 3}}) {
    SCOPED_TRACE(k.what);
    // A nonzero fill lets a value that was really read be told apart from the zero that a failed
    // read leaves.
    Bytes b(static_cast<size_t>(k.at + k.size), 0x7F);
    for (int64_t cut : {int64_t{0}, int64_t{1}}) {
      TaggedCursor c(b.data(), static_cast<int64_t>(b.size()) - cut);
      uint8_t lead;
      ASSERT_EQ(c.read_byte(&lead), 0);
      Status s;
      uint64_t got = 0;
      std::string name = k.what;
      if (name == "byte") { uint8_t v; s = c.read_byte(&v); got = v; }
      else if (name == "int16") { int16_t v; s = c.read_i16(&v); got = static_cast<uint16_t>(v); }
      else if (name == "int32") { int32_t v; s = c.read_i32(&v); got = static_cast<uint32_t>(v); }
      else if (name == "int64") { int64_t v; s = c.read_i64(&v); got = static_cast<uint64_t>(v); }
      else if (name == "double") { double v; s = c.read_double(&v); got = v != 0.0; }
      else { uint8_t v[3] = {1, 1, 1}; s = c.read_bytes(v, 3); got = v[0] | v[1] | v[2]; }
      if (cut == 0) {
        EXPECT_EQ(s, 0);
        EXPECT_NE(got, 0u);
        EXPECT_TRUE(c.at_end());
      } else {
        EXPECT_EQ(s, st::short_read);
        EXPECT_EQ(got, 0u);  // the value (or destination) reads as zero
        // For an int32 in a member of 7 bytes the offset moves from 1 to 4, the three bytes left
        // are too few, and the offset stays at 4.
        EXPECT_EQ(c.offset(), k.at);  // rounded, not advanced
      }
    }
  }
}

TEST(TaggedStream, Int32AfterInt16IsPaddedOnlyFromAMultipleOfFour) {
  MemorySink sink;
  TaggedWriter w(sink);
  w.i16(1);        // 0-1
  w.i32(2);        // padding 2-3, 4-7
  w.i16(3);        // 8-9
  w.i16(4);        // 10-11, at 4k + 2
  w.i32(5);        // 12-15, no padding
  w.byte(6);       // 16
  ASSERT_EQ(w.f64(1.5), 0);  // padding 17-23, 24-31
  Bytes expected = {0, 1, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4, 0, 0, 0, 5, 6,
                    0, 0, 0, 0, 0, 0, 0, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(sink.bytes(), expected);

  // The stream does not record where padding stands. The reader has to make the same reads in the
  // same order to arrive at the same offsets.
  TaggedCursor c = cursor_over(sink.bytes());
  int16_t h;
  int32_t i;
  uint8_t byte;
  double d;
  EXPECT_EQ(c.read_i16(&h), 0);
  EXPECT_EQ(c.read_i32(&i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(c.read_i16(&h), 0);
  EXPECT_EQ(c.read_i16(&h), 0);
  EXPECT_EQ(c.read_i32(&i), 0);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(c.read_byte(&byte), 0);
  EXPECT_EQ(c.read_double(&d), 0);
  EXPECT_EQ(d, 1.5);
}

TEST(TaggedStream, NegativeValuesAreSignExtended) {
  MemorySink sink;
  TaggedWriter w(sink);
  // The values land at 0-1, 4-7 and 8-15. The int16 is stored as FF FE and has to come back as -2,
  // not as 65534.
  ASSERT_EQ(w.pack("sil", -2, -3, int64_t{-4}), 0);
  TaggedCursor c = cursor_over(sink.bytes());
  int16_t h;
  int32_t i;
  int64_t l;
  c.read_i16(&h);
  c.read_i32(&i);
  c.read_i64(&l);
  EXPECT_EQ(h, -2);
  EXPECT_EQ(i, -3);
  EXPECT_EQ(l, -4);
}

TEST(TaggedStream, RepeatedAndCountedArraysRoundTrip) {
  const int16_t shorts[3] = {-1, 2, 300};
  const double doubles[2] = {0.25, -8.0};
  const int64_t longs[2] = {INT64_MIN, 7};
  const int32_t ints[2] = {-5, 70000};
  MemorySink sink;
  TaggedWriter w(sink);
  // The count of the int64 array stands at 24, so its elements start at 28,
  // off their 8-byte places: counted elements follow their count with no padding.
  ASSERT_EQ(w.pack("3s 2d *L *i b 4c", shorts, doubles, 2, longs, 2, ints, 9, "wxyz"), 0);
  TaggedCursor c = cursor_over(sink.bytes());
  int16_t h[3];
  double d[2];
  int64_t l[2];
  int32_t i[2];
  uint8_t byte;
  char chars[4];
  int32_t count;
  // The reads follow this layout: shorts at 0-5, doubles at 8-23, a count at 24 with its int64
  // elements at 28-43, a count at 44 with its int32 elements at 48-55, the byte at 56 and the
  // characters at 57-60.
  for (int16_t& v : h) ASSERT_EQ(c.read_i16(&v), 0);
  for (double& v : d) ASSERT_EQ(c.read_double(&v), 0);
  ASSERT_EQ(c.read_counted_i64(l, 2, &count), 0);
  EXPECT_EQ(c.offset(), 44);
  ASSERT_EQ(c.read_counted_i32(i, 2, &count), 0);
  ASSERT_EQ(c.read_byte(&byte), 0);
  ASSERT_EQ(c.read_bytes(chars, 4), 0);
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(h[2], 300);
  EXPECT_EQ(h[0], -1);
  EXPECT_EQ(d[1], -8.0);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(l[0], INT64_MIN);
  EXPECT_EQ(l[1], 7);
  EXPECT_EQ(i[1], 70000);
  EXPECT_EQ(std::string(chars, 4), "wxyz");

  MemorySink typed;
  TaggedWriter t(typed);
  // The count takes 0-3 and the shorts 4-9, so the next count needs two bytes of padding to stand
  // at 12.
  t.counted_i16(shorts, 3);
  ASSERT_EQ(t.counted_double(doubles, 2), 0);
  TaggedCursor tc = cursor_over(typed.bytes());
  ASSERT_EQ(tc.read_counted_i16(h, 3, &count), 0);
  ASSERT_EQ(tc.read_counted_double(d, 2, &count), 0);  // count at 12, elements at 16
  EXPECT_EQ(h[1], 2);
  EXPECT_EQ(d[0], 0.25);
}

TEST(TaggedStream, EmptyCountedTextMovesPastItsCountOnly) {
  MemorySink sink;
  TaggedWriter w(sink);
  w.counted_text("");
  w.byte(1);
  TaggedCursor c = cursor_over(sink.bytes());
  // A nonempty start value proves that the read itself sets the view to empty.
  std::string_view text = "x";
  ASSERT_EQ(c.read_counted_text(&text), 0);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(c.offset(), 4);
}

// Counts come from stored data: one that does not fit what is left, or the
// destination the reader offers, makes the stream unreadable before anything
// is taken or copied.
TEST(TaggedStream, CountsAreBoundedByTheMemberAndTheDestination) {
  struct Case {
    const char* what;
    Bytes member;
    int element_size;
    int32_t capacity;
    Status expected;
  };
  // In the overflow row the count is 0x40000001. Times 8 that is 0x200000008, which cut to 32 bits
  // is 8, exactly the bytes left after the count; the size therefore has to be worked out in a
  // wider type.
  const Case cases[] = {
      {"count fills the member", {0, 0, 0, 3, 'a', 'b', 'c'}, 1, 8, 0},
      {"one byte beyond", {0, 0, 0, 4, 'a', 'b', 'c'}, 1, 8, st::stream_unreadable},
      {"huge count", {0x7F, 0xFF, 0xFF, 0xFF, 'a'}, 1, 8, st::stream_unreadable},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 1, 8, st::stream_unreadable},
      {"count times size overflows 32 bits", {0x40, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 8,
       st::stream_unreadable},
      {"above the destination", {0, 0, 0, 3, 'a', 'b', 'c'}, 1, 2, st::stream_unreadable},
      {"int16 elements fit", {0, 0, 0, 2, 0, 1, 0, 2}, 2, 2, 0},
      {"int16 elements beyond", {0, 0, 0, 3, 0, 1, 0, 2}, 2, 8, st::stream_unreadable},
      {"no count at all", {0, 0, 0}, 1, 8, st::short_read},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TaggedCursor c = cursor_over(k.member);
    // Eight uint64_t give room for the largest capacity of the widest element and keep the memory
    // aligned for the casts below.
    uint64_t destination[8] = {};
    // Starting at -1 shows that a failed read sets the count to 0 rather than leaving it alone.
    int32_t count = -1;
    Status s = k.element_size == 1 ? c.read_counted(destination, k.capacity, &count)
               : k.element_size == 2
                   ? c.read_counted_i16(reinterpret_cast<int16_t*>(destination), k.capacity, &count)
                   : c.read_counted_i64(reinterpret_cast<int64_t*>(destination), k.capacity, &count);
    EXPECT_EQ(s, k.expected);
    if (s != 0) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(destination[0], 0u);
    }

    TaggedCursor v = cursor_over(k.member);
    const uint8_t* data = nullptr;
    int32_t n = -1;
    // read_counted_bytes takes no capacity, so it is tried only on byte rows whose expected status
    // does not come from a small destination.
    if (k.element_size == 1 && k.capacity == 8) {
      EXPECT_EQ(v.read_counted_bytes(&data, &n), k.expected);
      EXPECT_EQ(data != nullptr, k.expected == 0);
    }
  }
}

// An owner of a stream: tag 700 carries an int32, tag 701 a nested object
// of the same owner; any other tag is unknown.
struct Owner {
  std::vector<int32_t> values;
  int ends = 0;
  Status read(TaggedCursor& c) {
    Status s = read_tagged_object(c, [&](int16_t tag) -> Status {
      if (tag == 700) {
        int32_t v;
        Status r = c.read_i32(&v);
        values.push_back(v);
        return r;
      }
      // The nested call goes on with the same cursor and takes its own end tag, so the outer
      // object resumes at the tag that follows.
      if (tag == 701) return read(c);
      return st::stream_unreadable;
    });
    // Only objects that reached their end tag are counted, inner ones before the outer one. An
    // unfinished nested object therefore leaves ends at 0 for both levels.
    if (s == 0) ++ends;
    return s;
  }
};

class TaggedObjects : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  // The capture points at a member of this fixture, so it has to be switched off before the
  // fixture is destroyed.
  void TearDown() override { host_log_capture(nullptr); }
  Status read_and_report(const Bytes& b, Owner* owner) {
    TaggedCursor c = cursor_over(b);
    // The conversion is applied to the outermost result only, not inside Owner::read, so a failure
    // deep in nested objects passes through it once.
    return tagged_read_result(owner->read(c));
  }
  std::string log_;
};

TEST_F(TaggedObjects, FirstTag614IsAValidEmptyObject) {
  Owner o;
  // The bytes 0x02 0x66 are 614, the end tag. An object needs no version in front of it to be
  // valid.
  EXPECT_EQ(read_and_report({0x02, 0x66}, &o), 0);
  EXPECT_TRUE(o.values.empty());
  EXPECT_EQ(o.ends, 1);
  EXPECT_TRUE(log_.empty());
}

TEST_F(TaggedObjects, NestedEndTagDoesNotEndTheOuterObject) {
  MemorySink sink;
  TaggedWriter w(sink);
  w.version();
  w.tag(700), w.i32(1);
  w.tag(701), w.version(), w.tag(700), w.i32(2), w.end();
  w.tag(700), w.i32(3);
  ASSERT_EQ(w.end(), 0);
  Owner o;
  EXPECT_EQ(read_and_report(sink.bytes(), &o), 0);
  EXPECT_EQ(o.values, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(o.ends, 2);
}

TEST_F(TaggedObjects, StreamWithoutEndTagIsUnreadableAndLoggedOnce) {
  MemorySink sink;
  TaggedWriter w(sink);
  w.version();
  w.tag(701), w.tag(700), w.i32(1);  // neither object ends
  Owner o;
  // The caller sees stream_unreadable here, not the short_read that a plain read gives at the end
  // of the data.
  EXPECT_EQ(read_and_report(sink.bytes(), &o), st::stream_unreadable);
  EXPECT_EQ(o.values, std::vector<int32_t>{1});  // what was read stays
  EXPECT_EQ(o.ends, 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), '\n'), 1) << log_;
}

TEST_F(TaggedObjects, UnknownTagIsUnreadableWithoutLogging) {
  Owner o;
  EXPECT_EQ(read_and_report({0x02, 0xBE, 0x02, 0x66}, &o), st::stream_unreadable);  // 702 then 614
  EXPECT_EQ(read_and_report({0x01, 0x00, 0x02, 0x66}, &o), st::stream_unreadable);  // 256
  EXPECT_TRUE(log_.empty()) << log_;
}

TEST_F(TaggedObjects, NestingDeeperThanTheLimitIsUnreadable) {
  MemorySink sink;
  TaggedWriter w(sink);
  // With the outermost object included, this opens kMaxDepth + 1 levels. The loop below closes
  // every one of them, so depth is the only thing left to refuse.
  for (int i = 0; i < tagged::kMaxDepth; ++i) w.tag(701);
  for (int i = 0; i <= tagged::kMaxDepth; ++i) w.end();
  Owner o;
  EXPECT_EQ(read_and_report(sink.bytes(), &o), st::stream_unreadable);

  MemorySink ok;
  TaggedWriter v(ok);
  // One nested tag fewer gives exactly kMaxDepth levels, the deepest nesting that is still read.
  for (int i = 1; i < tagged::kMaxDepth; ++i) v.tag(701);
  for (int i = 0; i < tagged::kMaxDepth; ++i) v.end();
  EXPECT_EQ(read_and_report(ok.bytes(), &o), 0);
}

TEST(TaggedWriterFailure, FailedAppendStopsTheWriterAndKeepsWhatWasWritten) {
  // The tag uses bytes 0-1. The int64 would need padding up to 8 and end at 16, far past the limit
  // of 6, while a single byte at 2 would still fit.
  FullSink sink(6);
  TaggedWriter w(sink);
  EXPECT_EQ(w.tag(613), 0);
  EXPECT_EQ(w.i64(1), st::stream_not_written);  // 8 bytes with padding do not fit
  EXPECT_EQ(w.byte(1), st::stream_not_written);  // would fit, but the writer has stopped
  EXPECT_EQ(w.pack("c", 'x'), st::stream_not_written);
  EXPECT_EQ(sink.bytes(), (Bytes{0x02, 0x65}));

  FullSink small(4 + 512);  // counted int16 elements go out in chunks
  TaggedWriter a(small);
  std::vector<int16_t> many(600, 1);
  // The count and 600 elements come to 1204 bytes against a limit of 516. A refusal in a later
  // chunk has to reach the caller just like one at the start.
  EXPECT_EQ(a.counted_i16(many.data(), 600), st::stream_not_written);
}

TEST(TaggedWriterFailure, FormatWithAnUnknownCodeWritesNothing) {
  // Several of these formats begin with a valid "s", and still nothing is written: the format is
  // checked as a whole before the first group goes out. Each one gets a new writer because a
  // failure would carry over to the next.
  for (const char* format : {"sx", "s*", "s3", "*3s", "q", "99999999999c"}) {
    SCOPED_TRACE(format);
    MemorySink sink;
    TaggedWriter w(sink);
    EXPECT_EQ(w.pack(format, 1, 2, 3), st::stream_not_written);
    EXPECT_TRUE(sink.bytes().empty());
  }
  MemorySink sink;
  TaggedWriter w(sink);
  EXPECT_EQ(w.counted(nullptr, 2), st::stream_not_written);
  EXPECT_EQ(w.counted_i32(nullptr, -1), st::stream_not_written);
}
}  // namespace
