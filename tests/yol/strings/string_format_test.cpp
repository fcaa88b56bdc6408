/*
 * Runs the expander behind the string store directly, without going through the store's messages
 * except where a stored string is needed. Every parse starts from one request built out of an
 * Options value; collect then feeds it a variable argument list and keeps the argument records,
 * while replay feeds it records made earlier or by hand. Both give back the text written and check
 * that the byte after the allowed output was left alone. The fixture holds the store, its pool,
 * the captured log and the results of the last collect, so a test has to look at those before it
 * collects again.
 */
#include "yol/strings/string_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/core/anchor.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "support/yol_session.h"
#include "yol/core/keyed_values.h"

namespace {
using strfmt::ParseRequest;

struct Options {
  // Above 0, "%%" and named references stay as written and a "%" inside an inserted text is
  // doubled, so the result can be expanded again. Below 0, only the references stay. At 0, both
  // are expanded.
  int32_t escape = 0;
  // With 0 the output is meant for the host's message printer: "%%" stays, a "%" in an inserted
  // text is doubled, and severity directives are left for the printer, where a bare "%z" becomes
  // "%3z".
  int32_t resolve = 1;
  // These are the directive letters to remove when they cannot be expanded, in either case: with
  // "wQ", both "a%Wb" and "a%qb" become "ab". Other such directives stay in the text.
  const char* drop = nullptr;
  int32_t out_size = 200;
  Object* const* objects = nullptr;
  int32_t object_count = 0;
};

// Builds a record as if no format, width or decimals had been given, so that the directive's own
// settings apply. The callers still have to fill in the value that fits the type.
ArgumentRecord record(int16_t type) {
  ArgumentRecord a;
  std::memset(&a, 0, sizeof a);
  a.format = -1;
  a.width = a.decimals = kNotGiven;
  a.type = type;
  return a;
}

// A session with a real string store; the expander is called directly.
class StringFormatTest : public testing_support::YolSession {
 protected:
  // The order matters: the session must exist before its context can own the pool, and the pool
  // before the store can be placed in it.
  void SetUp() override {
    YolSession::SetUp();
    testing_support::add_double("SERVER");
    testing_support::add_double("STATEMENT");
    ASSERT_NE(yoltini(nullptr), nullptr);
    pool_ = wmrpc(0, 4096, 0, session_->context);
    AttributeItem placement = item_ptr(attr::pool, pool_);
    ASSERT_EQ(host_new_inst("yol", "string_manager", &store_, &placement), 0);
    // The tests call the expander with the store's inner data, so this pointer is good only as
    // long as the store lives.
    m_ = string_manager_data(store_);
    host_log_capture(&log_);
  }
  // The store lies in the pool, so it is deleted before the pool. The log capture ends first
  // because it points at a member of this fixture, and the macro values are reset so that they
  // don't reach the next test.
  void TearDown() override {
    host_log_capture(nullptr);
    host_macros_reset();
    if (store_) host_delete(store_);
    xmpoold(pool_);
    YolSession::TearDown();
  }

  // The request points into the caller's string, which must not be resized or destroyed before the
  // parse is done.
  ParseRequest request(const Options& o, const char* format, std::string* out) {
    // Eight bytes more than the expander is told about are filled with "#", so that writing past
    // the limit shows up in result().
    out->assign(static_cast<size_t>(o.out_size) + 8, '#');
    ParseRequest r;
    r.manager = m_;
    r.format = format;
    r.length = static_cast<int32_t>(std::strlen(format));
    r.out = out->data();
    r.out_size = o.out_size;
    r.out_length = &written_;
    r.objects = o.objects;
    r.object_count = o.object_count;
    r.escape = o.escape;
    r.resolve = o.resolve;
    r.drop = o.drop;
    r.drop_length = o.drop ? static_cast<int32_t>(std::strlen(o.drop)) : 0;
    return r;
  }
  std::string result(const Options& o, const std::string& out) {
    EXPECT_EQ(out[static_cast<size_t>(o.out_size)], '#');  // nothing past the output size
    // The text is cut by the reported length, not by a terminator, so a wrong length makes the
    // comparison fail too.
    return out.substr(0, static_cast<size_t>(written_));
  }

  // Collect mode: the values after the format are its variable argument list.
  std::string collect(Options o, const char* format, ...) {
    // The compiler does not check these values against the format. Each must have exactly the type
    // its directive reads, which is why the cases for "%ld", "%lx" and "%q" pass int64_t.
    va_list ap;
    va_start(ap, format);
    std::string out;
    ParseRequest r = request(o, format, &out);
    r.args = records_;
    r.arg_count = kMaxArguments;
    // At most this many values are recorded; a directive beyond them is copied to the output as it
    // stands.
    r.collected = &collected_;
    r.va = &ap;
    total_ = strfmt::parse(r);
    // The list is ended only after the parse, which reads the values through the pointer in the
    // request.
    va_end(ap);
    return result(o, out);
  }
  // Replay mode with argument records; with none, value directives stay as written.
  std::string replay(Options o, const char* format, std::vector<ArgumentRecord> records = {}) {
    std::string out;
    ParseRequest r = request(o, format, &out);
    // An empty vector is turned into a null pointer, which asks for an expansion without any
    // arguments.
    r.args = records.empty() ? nullptr : records.data();
    r.arg_count = size32(records.size());
    strfmt::parse(r);
    return result(o, out);
  }

  // `add` of a text whose arguments follow it (item 642).
  StringHandle add_va(const char* text, ...) {
    // The item carries the address of this local list, so the values have to be taken from it
    // before send returns. The handle comes back in the first item.
    va_list ap;
    va_start(ap, text);
    AttributeItem items[3] = {item_of(attr::positional, ty::handle), item_text(attr::text, text),
                              item_ptr(attr::va_list_ptr, &ap)};
    EXPECT_EQ(send(store_, sel::add_string, items), 0);
    va_end(ap);
    return static_cast<StringHandle>(items[0].v.ptr);
  }
  Object* make_array() {
    Object* obj = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &obj, nullptr), 0);
    return obj;
  }
  void keep(Object* dict, const char* name, AttributeItem value) {
    // The key is interned in the same store that the expander works with; a length of -1 means the
    // name runs up to its terminator.
    ASSERT_EQ(yoladvl(dict, string_add_plain(m_, name, -1), &value, true), 0);
  }

  Pool* pool_ = nullptr;
  Object* store_ = nullptr;
  StringManagerData* m_ = nullptr;
  std::string log_;
  // Only the first collected_ entries hold results of the last collect; the others are left as
  // they were.
  ArgumentRecord records_[kMaxArguments];
  int32_t collected_ = 0, written_ = 0, total_ = 0;
};

TEST_F(StringFormatTest, Directives) {
  // The dictionary holds one text, one integer and one double, because a named reference is
  // printed according to the type of the value it finds.
  Object* dict = make_array();
  keep(dict, "color", item_text(attr::positional, "red"));
  keep(dict, "size", item_i32(attr::positional, 12));
  keep(dict, "ratio", item_double(attr::positional, 0.5));
  Object* const sources[] = {dict};
  Options named;
  named.objects = sources;
  named.object_count = 1;
  // One macro value is a text, one a number and one not a number at all, for the two ways of
  // referring to a macro, "&" and "#".
  ASSERT_EQ(macro_put("MV", "hello"), 0);
  ASSERT_EQ(macro_put("NUM", "2.5"), 0);
  ASSERT_EQ(macro_put("BAD", "x1"), 0);
  StringHandle inner = string_add_plain(m_, "inner", 5);

  const std::vector<char> terminated{'A', 'B', 0};                        // a 3-byte text
  // Without a terminator, "%8s" must stop after the 8 bytes its width allows; a ninth would lie
  // outside the vector.
  const std::vector<char> field{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};  // 8 bytes, no terminator
  const std::vector<int32_t> one_int{0x1F};
  // The record has the library from byte 0, a 16-bit member length at 32, the member at 34 and the
  // type at 66, all padded with blanks. For "%5y" the three parts are joined by points and lose
  // their padding: "MYLIB.Data.DATA".
  char name_record[80];
  std::memset(name_record, ' ', sizeof name_record);
  std::memcpy(name_record, "MYLIB", 5);
  const int16_t member_length = 4;
  std::memcpy(name_record + 32, &member_length, 2);
  std::memcpy(name_record + 34, "Data", 4);
  std::memcpy(name_record + 66, "DATA", 4);
  // A counted text is a 16-bit length followed by up to 32 characters, so it needs no terminator.
  char counted[34] = {};
  const int16_t counted_length = 5;
  std::memcpy(counted, &counted_length, 2);
  std::memcpy(counted + 2, "hello", 5);
  Options print, keep_all, keep_references, drop_w, small;
  print.resolve = 0;
  keep_all.escape = 1;
  keep_references.escape = -1;
  drop_w.drop = "wQ";
  small.out_size = 5;
  // One record holds an integer and the other a double. The second is offered to "%s", which
  // cannot use a double and therefore stays in the text.
  ArgumentRecord number = record(3), wrong = record(5);
  number.value.i32 = 42;
  wrong.value.d = 1.5;

  struct Case {
    const char* what;
    // The calls are wrapped so that they run one after the other in the loop below. They refer to
    // the local variables above, which must therefore outlive the table.
    std::function<std::string()> run;
    std::string expected;
  } cases[] = {
      // Texts: width limits, a negative width right-aligns, decimals are the length.
      {"S width 5", [&] { return collect({}, "%5s", "ABCDEFGH"); }, "ABCDE"},
      {"S width -8, length 3", [&] { return collect({}, "%-8.3s", "abc"); }, "     abc"},
      {"S width 8 takes 8 bytes", [&] { return collect({}, "%8s", field.data()); }, "ABCDEFGH"},
      {"S width 8 stops at zero", [&] { return collect({}, "%8s|", terminated.data()); }, "AB|"},
      {"S doubles % when expanded again", [&] { return collect(keep_all, "%s", "50%"); }, "50%%"},
      {"S final output", [&] { return collect({}, "%s", "50%"); }, "50%"},
      {"S doubles % for the message printer", [&] { return collect(print, "%s", "50%"); }, "50%%"},
      {"B doubles % for the message printer", [&] { return collect(print, "%b", "9%"); }, "9%%"},
      {"B stops at a blank", [&] { return collect({}, "%b|", "ab cd"); }, "ab|"},
      {"V valid name", [&] { return collect({}, "%v|", "ok_1  "); }, "ok_1|"},
      {"V name literal", [&] { return collect({}, "%v", "my name"); }, "'my name'n"},
      {"U counted text", [&] { return collect({}, "%u", counted); }, "hello"},
      {"Y library.member.type", [&] { return collect({}, "%5y", name_record); }, "MYLIB.Data.DATA"},
      {"Y member", [&] { return collect({}, "%2y", name_record); }, "Data"},
      {"Y width 9 kept", [&] { return collect({}, "%9y", name_record); }, "%9y"},
      // Numbers.
      {"D no width", [&] { return collect({}, "%d", 42); }, "42"},
      {"D width 6", [&] { return collect({}, "%6d", 42); }, "    42"},
      {"D width -6", [&] { return collect({}, "%-6d|", 42); }, "42|"},
      {"D long", [&] { return collect({}, "%ld", int64_t{1} << 36); }, "68719476736"},
      {"D no width, 13 digits", [&] { return collect({}, "%ld", int64_t{1} << 40); }, "1099511627776"},
      {"D too wide for its width: best form", [&] { return collect({}, "%5d", 123456); }, "1E+05"},
      {"D width from *", [&] { return collect({}, "%*d", 4, 7); }, "   7"},
      {"D through @", [&] { return collect({}, "%@d", one_int.data()); }, "31"},
      {"C", [&] { return collect({}, "%c", 65); }, "A"},
      {"X int32: 4 bytes", [&] { return collect({}, "%x", 0x1F); }, "0000001F"},
      {"X int32 through @", [&] { return collect({}, "%@x", one_int.data()); }, "0000001F"},
      {"X int64: 8 bytes", [&] { return collect({}, "%lx", int64_t{-1}); }, "FFFFFFFFFFFFFFFF"},
      {"F", [&] { return collect({}, "%f", 3.14159); }, "3.14"},
      {"E", [&] { return collect({}, "%.3e", 1234.56); }, "1.235E+03"},
      {"G", [&] { return collect({}, "%g", 2.5); }, "2.5"},
      {"F with a format", [&] { return collect({}, "%{COMMA9.2}f", 1234.5); }, " 1,234.50"},
      {"F with a format from &", [&] { return collect({}, "%&f", "DOLLAR8.2", 1234.5); }, "$1,234.5"},
      {"width too long", [&] { return collect({}, "%99999999d", 1); }, ""},
      // Argument numbers.
      {"#2 then #1", [&] { return collect({}, "%#2s%#1s", "one", "two"); }, "twoone"},
      {"17th value directive",
       [&] {
         // All 17 values are passed, but only 16 can be recorded, so the last directive is left as
         // text.
         return collect({}, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                        13, 14, 15, 16, 17);
       },
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,%d"},
      // Severity, position, tab.
      {"Z width 3", [&] { return replay({}, "%3z"); }, "NOTE: "},
      {"Z width 1", [&] { return replay({}, "%1z"); }, "ERROR: "},
      {"Z width 3 print", [&] { return replay(print, "%3z"); }, "%3z"},
      {"Z no width print", [&] { return replay(print, "%z"); }, "%3z"},
      {"Q position 0", [&] { return collect({}, "%q", int64_t{0}); }, "<no line/column information available>"},
      {"Q line:column", [&] { return collect({}, "%q", int64_t{5 * 256 + 7}); }, "5:7"},
      {"Q with words", [&] { return collect({}, "%2q", int64_t{5 * 256 + 7}); }, "line 5 column 7"},
      {"T to column 5", [&] { return replay({}, "ab%5t|"); }, "ab  |"},
      {"T + writes blanks", [&] { return replay({}, "ab%+3t|"); }, "ab   |"},
      {"T - moves back", [&] { return replay({}, "abcd%-2t|"); }, "ab|"},
      {"T without width", [&] { return replay({}, "a%t"); }, "a%t"},
      // What cannot be expanded.
      {"unknown letter kept", [&] { return replay({}, "a%wb"); }, "a%wb"},
      {"unknown letter dropped", [&] { return replay(drop_w, "a%Wb"); }, "ab"},
      {"no argument kept", [&] { return replay({}, "a%db"); }, "a%db"},
      {"no argument dropped", [&] { return replay(drop_w, "a%qb"); }, "ab"},
      {"% at the end", [&] { return replay({}, "50%"); }, "50%"},
      {"unterminated reference", [&] { return replay({}, "a%(bc"); }, "a%(bc"},
      {"unterminated braces", [&] { return replay({}, "%{F8.2d"); }, "%{F8.2d"},
      {"record of the wrong type", [&] { return replay({}, "%s", {wrong}); }, "%s"},
      {"record replayed", [&] { return replay({}, "%d %d", {number}); }, "42 %d"},
      {"output never passes its size", [&] { return collect(small, "%s", "ABCDEFGH"); }, "ABCDE"},
      {"text never passes its size", [&] { return replay(small, "0123456789"); }, "01234"},
      // "%%" and named references with the escape flag.
      {"%% escape 0", [&] { return replay({}, "%%"); }, "%"},
      {"%% escape > 0", [&] { return replay(keep_all, "%%"); }, "%%"},
      {"%% escape < 0", [&] { return replay(keep_references, "%%"); }, "%"},
      {"%% print", [&] { return replay(print, "%%"); }, "%%"},
      {"reference escape > 0", [&] { return replay(keep_all, "%(color)"); }, "%(color)"},
      {"reference escape < 0", [&] { return replay(keep_references, "%(color)"); }, "%(color)"},
      {"comment", [&] { return replay({}, "a%(+comment)b"); }, "ab"},
      {"named text", [&] { return replay(named, "%(color)"); }, "red"},
      {"named int", [&] { return replay(named, "%6(size)|"); }, "12|"},
      {"named double", [&] { return replay(named, "%(ratio)"); }, "0.50"},
      {"named absent", [&] { return replay(named, "[%(other)]"); }, "[]"},
      {"no data sources", [&] { return replay({}, "[%(color)]"); }, "[]"},
      {"macro text", [&] { return replay({}, "%(&mv)"); }, "hello"},
      {"macro number", [&] { return replay({}, "%(#num)"); }, "2.50"},
      {"macro text as a number", [&] { return replay({}, "%{F6.1}(&num)"); }, "2.5"},
      {"macro not a number", [&] { return replay({}, "%(#bad)"); }, "."},
      {"macro absent", [&] { return replay({}, "[%(&nope)]"); }, "[]"},
      // String handles.
      {"K", [&] { return collect({}, "%k", inner); }, "inner"},
      {"K right-aligned", [&] { return collect({}, "[%-8k]", inner); }, "[   inner]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
  // The two bad macro references give "." and nothing in the output, so the log is the only place
  // that says what was wrong.
  EXPECT_NE(log_.find("bad"), std::string::npos);   // not a number
  EXPECT_NE(log_.find("nope"), std::string::npos);  // does not exist
}

// Collecting gives both a text and the records of its arguments. Replaying those records with the
// same format has to give the same text again, without the argument list.
TEST_F(StringFormatTest, CollectsRecordsThatReplayTheSameText) {
  const char* format = "%-8.3s|%*d|%{COMMA9.1}f|%.402f|%u|%k";
  char counted[34] = {};
  const int16_t five = 5;
  std::memcpy(counted, &five, 2);
  std::memcpy(counted + 2, "hello", 5);
  StringHandle inner = string_add_plain(m_, "inner", 5);
  // Seven values feed six directives, since "%*d" takes two: 4 as its width and 7 as the number.
  const std::string first = collect({}, format, "abcdef", 4, 7, 1234.5, 1234.5, counted, inner);
  EXPECT_EQ(first, "     abc|   7|  1,234.5|1,234.50|hello|inner");
  // The width taken by "*" gets no record of its own; it is kept in the record of its number, as
  // checked below.
  ASSERT_EQ(collected_, 6);
  EXPECT_EQ(records_[0].type, 20);
  // The length is the directive's 3 decimals, not the 6 characters of "abcdef", so only the part
  // that is shown counts.
  EXPECT_EQ(records_[0].value.bytes.length, 3);
  EXPECT_EQ(records_[1].type, 3);
  EXPECT_EQ(records_[1].width, 4);
  EXPECT_EQ(records_[2].type, 5);
  // This is a place in the store's table of format names, where -1 would mean no format.
  EXPECT_GE(records_[2].format, 0);
  EXPECT_EQ(records_[3].decimals, 2);  // 402: the format of handle 400 (COMMA), 2 decimals
  EXPECT_GE(records_[3].format, 0);
  EXPECT_EQ(records_[4].type, -20);
  // The whole field of 2 + 32 bytes is recorded, although only 5 characters of it are in use.
  EXPECT_EQ(records_[4].value.bytes.length, 34);
  EXPECT_EQ(records_[5].type, 66);
  // The 3 bytes of "abc" are rounded up to 8, and the 34 bytes of the counted text follow: 42 in
  // all.
  EXPECT_EQ(total_, 8 + 34);  // the binary record starts on an 8-byte boundary
  std::vector<ArgumentRecord> again(records_, records_ + collected_);
  EXPECT_EQ(replay({}, format, again), first);
}

// A recorded text takes its length from the directive's decimals, as a text
// from an argument list does; explicit-argument records carry no width or
// decimals of their own.
TEST_F(StringFormatTest, ReplayedTextsTakeTheDirectivesDecimals) {
  const char six[] = "abcdef";
  ArgumentRecord text = record(20);
  // The record only points at the text, so the array has to live through all the replays.
  text.address = six;
  // The terminator is not counted, so 6 is the most that a directive can show.
  text.value.bytes.length = 6;
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"[%.2s]", "[ab]"},
      {"[%-8.3s]", "[     abc]"},
      {"[%4.9s]", "[abcd]"},    // the width limits the decimals
      {"[%.9s]", "[abcdef]"},   // no more than was recorded
      {"[%s]", "[abcdef]"},
      {"[%-8s]", "[  abcdef]"},
      {"[%.3b]", "[abc]"},
      {"[%.2v]", "[ab]"},
  };
  // Decimals cut first, then the width applies. "%-8.3s" takes "abc" and puts 5 blanks before it;
  // "%4.9s" could take all 6 characters but its width leaves "abcd"; "%-8s" puts 2 blanks before
  // the full text.
  for (const auto& c : cases) EXPECT_EQ(replay({}, c.format, {text}), c.expected) << c.format;
}

// In print-directive mode a "%" of a text reaches the host's message printer
// doubled, so that the printer shows it instead of reading a directive.
TEST_F(StringFormatTest, TextsForTheMessagePrinterShowTheirPercentSigns) {
  Options print;
  print.resolve = 0;
  const std::string line = collect(print, "Done: %s of %d", "50%", 7);
  // Only the "%" from the inserted text is doubled; the number is expanded as usual.
  EXPECT_EQ(line, "Done: 50%% of 7");
  // Clearing the log leaves only what the printer writes from here on.
  log_.clear();
  ASSERT_EQ(xpsf(line.data(), size32(line.size())), 0);
  // The printed line may still be held back until the flush, so the log is read after it.
  ASSERT_EQ(xplflsh(0), 0);
  EXPECT_NE(log_.find("Done: 50% of 7"), std::string::npos) << log_;
}

TEST_F(StringFormatTest, FormatNamesAreKeptOnce) {
  // A missing name and one of blanks only are refused with -1, so neither takes up a place in the
  // table.
  EXPECT_EQ(strfmt::add_format(m_, 0, nullptr, 0), -1);
  EXPECT_EQ(strfmt::add_format(m_, 0, "   ", 3), -1);
  std::vector<int32_t> first;
  // 25 different names are added so that each gets the next index, from 0 to 24.
  for (int k = 0; k < 25; ++k) first.push_back(strfmt::add_format(m_, 0, ("F" + std::to_string(k)).c_str(), -1));
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(first[static_cast<size_t>(k)], k);
    // Blanks at the end don't make a different name: "F7   " must find index 7 again.
    EXPECT_EQ(strfmt::add_format(m_, 0, ("F" + std::to_string(k) + "   ").c_str(), -1), k);
  }
  // The second round has found every name, so the count is still 25, not 50.
  EXPECT_EQ(m_->format_count, 25);
  int32_t comma = strfmt::add_format(m_, 402, nullptr, 0);  // the name of format handle 400
  // The value is used as an index just below, so the test must stop here if the name was not
  // added.
  ASSERT_GE(comma, 0);
  char shown[32];
  // A stored name fills 32 characters with blanks and no terminator; checking 6 of them shows
  // "COMMA" and the start of the padding.
  std::memcpy(shown, m_->format_names[comma].name, 32);
  EXPECT_EQ(std::string(shown, 6), "COMMA ");
  // The name given as a text must share the entry that was made through the format handle.
  EXPECT_EQ(strfmt::add_format(m_, 0, "COMMA", 5), comma);
}

TEST_F(StringFormatTest, NumberedArgumentsShareValuesOfOneKind) {
  // Three directives use only two values: both uses of number 1 read the same 5, and "x" is number
  // 2.
  EXPECT_EQ(collect({}, "%#1d %#2s %#1d", 5, "x"), "5 x 5");
  // The same number read as a text and as an integer: the later use is kept.
  EXPECT_EQ(collect({}, "%#1d %#1s", 5), "5 %#1s");
}

TEST_F(StringFormatTest, ExpandsStoredStrings) {
  StringHandle inner = string_add_plain(m_, "inner", 5);
  int32_t five = 5;
  // A formatted string: its handle argument is expanded each time.
  StringHandle outer = add_va("outer %k and %d", inner, five);
  ASSERT_NE(outer, nullptr);
  char out[64];
  // The result is the number of characters written, and the texts below are built from it without
  // relying on a terminator.
  int32_t n = strfmt::expand(m_, nullptr, outer, out, sizeof out, nullptr, 0, 1, nullptr, 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "outer inner and 5");
  // With 8 bytes of room, the expanded handle is cut in the middle: "outer " takes 6 and "in" the
  // other 2.
  n = strfmt::expand(m_, nullptr, outer, out, 8, nullptr, 0, 1, nullptr, 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "outer in");

  // A message kept without its text, read when it is expanded.
  host_message_define(7301, 4, "Found %3z here");
  // The item list names a message table and number instead of a text.
  AttributeItem message[3] = {item_of(attr::positional, ty::handle), item_i32(attr::message_table, 7301),
                              item_i32(attr::message_number, 4)};
  ASSERT_EQ(send(store_, sel::add_string, message), 0);
  n = strfmt::expand(m_, nullptr, static_cast<StringHandle>(message[0].v.ptr), out, sizeof out, nullptr, 0, 1,
                     nullptr, 0);
  // "%3z" gives "NOTE: " with its own blank, and the blank of the message text follows, hence two
  // blanks before "here".
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "Found NOTE:  here");
  // A null handle is accepted and expands to nothing.
  EXPECT_EQ(strfmt::expand(m_, nullptr, nullptr, out, sizeof out, nullptr, 0, 1, nullptr, 0), 0);
}

// The search must not take a byte inside a multi-byte character for the "%" it looks for, or a
// directive would seem to start in the middle of that character.
TEST_F(StringFormatTest, FindsBytesAtCharacterBoundaries) {
  // The five bytes are 0xE2, "%", "%", "x" and "%". As UTF-8, 0xE2 opens a character of three
  // bytes, so the first "%" that stands for itself is at index 4.
  const char text[] = "\xE2%%x%";
  EncodingRecord* encoding = host_anchor()->encoding;
  // The mode belongs to the host's shared encoding record, so it is remembered here and put back
  // at the end; otherwise later tests would run with the wrong encoding.
  const uint32_t mode = encoding->mode;
  encoding->mode = 0;  // single-byte: every byte is a character
  EXPECT_EQ(strfmt::kstrpos(text, 5, '%'), 1);
  encoding->mode = 1;  // multi-byte: the two bytes after 0xE2 belong to its character
  EXPECT_EQ(strfmt::kstrpos(text, 5, '%'), 4);
  // The first three bytes are a single character in this mode, so there is nothing left to find.
  EXPECT_EQ(strfmt::kstrpos(text, 3, '%'), -1);
  encoding->mode = mode;
  // A null text is answered like one without a match, even when the length is not 0.
  EXPECT_EQ(strfmt::kstrpos(nullptr, 3, '%'), -1);
}

}  // namespace
