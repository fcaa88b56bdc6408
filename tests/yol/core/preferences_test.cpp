/*
 * Writes registry text, starts a session on it, and compares the preferences read back with
 * one-line text forms, so that a test checks ids, values and item order in a single string. The
 * tests load the registry before they start the session, because the start itself already reads a
 * kind key into the session block. The later tests leave the preference lists aside and read and
 * write single values of an open key as yes/no or as named words. The pool for the lists and the
 * log capture are shared with the clean-up, which also checks that no registry key stays open.
 */
#include "yol/core/preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/stores/registry.h"
#include "tests/yol/output/server_double.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

// Row flags of the preferences these tests select by.
constexpr uint32_t kStyle = 0x2, kFile = 0x10, kAuthor = 0x80000, kPath = 0x8;

// An item as text: id:"text", id=number, id='c'.
std::string describe(const AttributeItem& it) {
  std::string s = std::to_string(it.id);
  if (it.type == ty::text) return s + ":\"" + std::string(it.text_view()) + "\"";
  if (it.type == ty::i32) return s + "=" + std::to_string(it.v.i32);
  if (it.type == ty::byte) return s + "='" + std::string(1, static_cast<char>(it.v.b)) + "'";
  // An item of another type shows its type code after a question mark, so an unexpected type fails
  // the comparison visibly instead of being read through the wrong union member.
  return s + "?" + std::to_string(it.type);
}

std::string describe(const PreferenceEntry& e) {
  std::string s;
  for (int16_t i = 0; i < e.count; ++i) s += (i ? " " : "") + describe(e.items[i]);
  return s;
}

// An empty list gives an empty vector, which is how a filter that selects nothing is recognised.
std::vector<std::string> describe(const PreferenceList& list) {
  std::vector<std::string> out;
  for (int16_t i = 0; i < list.count; ++i) out.push_back(describe(list.entries[i]));
  return out;
}

// A session whose QUVUSER registry the test fills; the destination server is
// the double, so that its preference state can be set.
class Preferences : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    add_server_double();
    pool_ = wmrpc(0, 1024, 0, nullptr);
  }
  // The capture is switched off first: a failed ASSERT leaves a test early, and the capture would
  // then still point at that test's destroyed string. The open keys are counted last, after the
  // session is gone, so a key left open by either the test or the session shows up.
  void TearDown() override {
    host_log_capture(nullptr);
    xmpoold(pool_);
    YolSession::TearDown();
    EXPECT_EQ(host_registry_open_keys(), 0);
  }

  static void load(const std::string& text) {
    int32_t line = -1;
    // ASSERT leaves just this function, so the test itself runs on after a failed load; the
    // failure is recorded with the line number the loader stored.
    ASSERT_EQ(host_registry_load_text("", text, &line), 0) << "line " << line;
  }
  SessionControlBlock* start() {
    SessionControlBlock* b = yoltini(nullptr);
    // ASSERT cannot be used in a function that returns a value, so callers repeat the null check
    // with ASSERT to stop before they use the block.
    EXPECT_NE(b, nullptr);
    return b;
  }
  // yolpref from the root, filtered by the given names.
  std::vector<std::string> read(SessionControlBlock* b, std::vector<std::string> names, uint32_t mask) {
    std::vector<AttributeItem> filter;
    for (const auto& n : names) filter.push_back(item_text(attr::positional, n));
    // The list starts with a count of 0, so a call that fails before filling it is described as
    // empty. An empty names vector passes a filter count of 0, which asks for the whole tree below
    // the root.
    PreferenceList list{};
    int32_t inherited = 0;
    EXPECT_EQ(yolpref(pool_, filter.data(), size32(filter.size()), 0, mask, b, &list, &inherited), 0);
    return describe(list);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the libraries outlive
  // the session that uses them.
  TempLibraries libraries_{"preferences"};
  Pool* pool_ = nullptr;
};

TEST_F(Preferences, SessionStartReadsAKindKeyIntoOneEntry) {
  load(R"(YOL\DESTINATIONS\HTML
STYLE = Journal
unknown = 1
COLUMNS = 2
STARTUP = yes
)");
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  // The start-up mark gives item 0 the id 525; an unknown name adds nothing.
  EXPECT_EQ(describe(b->destination_preferences),
            std::vector<std::string>{R"(525:"HTML" 103:"" 2700:"" 380:"Journal" 2280=2)"});
}

TEST_F(Preferences, KindWithTwoInstancesGivesThreeEntries) {
  load(R"(YOL\DESTINATIONS\HTML
STYLE = Journal
YOL\DESTINATIONS\HTML\Report
FILE = report.html
YOL\DESTINATIONS\HTML\Web
STYLE = Web
AUTHOR = Kim
)");
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  // Without a filter nothing is inherited: Report has no 380 although its kind sets STYLE to
  // Journal. The kind's own entry lacks 103 and 2700 here because instances follow it; each
  // instance carries its name in both.
  EXPECT_EQ(
      read(b, {}, prefmask::all),
      (std::vector<std::string>{R"(0:"HTML" 380:"Journal")", R"(0:"HTML" 103:"Report" 2700:"Report" 527:"report.html")",
                                R"(0:"HTML" 103:"Web" 2700:"Web" 380:"Web" 2608:"Kim")"}));
  // Only the rows in the mask.
  EXPECT_EQ(read(b, {}, kFile),
            (std::vector<std::string>{R"(0:"HTML")", R"(0:"HTML" 103:"Report" 2700:"Report" 527:"report.html")",
                                      R"(0:"HTML" 103:"Web" 2700:"Web")"}));
}

TEST_F(Preferences, FilteredCallMergesTheSelectedKeyWithTheKeysAboveIt) {
  load(R"(YOL\DESTINATIONS
AUTHOR = Root
STYLE = RootStyle
YOL\DESTINATIONS\RTF
STYLE = Plain
YOL\DESTINATIONS\HTML
STYLE = Journal
AUTHOR = Kim
COLUMNS = 3
YOL\DESTINATIONS\HTML\Report
STYLE = Report
FILE = r.html
YOL\DESTINATIONS\HTML\Web
STYLE = Web
)");
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  // COLUMNS is outside this mask, so HTML's 3 appears in no result below. For Report, STYLE and
  // FILE are its own, and AUTHOR comes from HTML as Kim, which hides the root's value.
  uint32_t mask = kStyle | kFile | kAuthor;
  // An instance: its values first, then its kind's for what it does not set.
  EXPECT_EQ(read(b, {"REPORT"}, mask),
            std::vector<std::string>{R"(0:"HTML" 103:"Report" 2700:"Report" 380:"Report" 527:"r.html" 2608:"Kim")"});
  // A kind: its values, then the root's.
  EXPECT_EQ(read(b, {"html"}, mask), std::vector<std::string>{R"(0:"HTML" 103:"" 2700:"" 380:"Journal" 2608:"Kim")"});
  // RTF's own Plain hides RootStyle, while AUTHOR, which RTF does not set, comes from the root.
  // Names match without regard to case, and the entry keeps the registry's spelling.
  EXPECT_EQ(read(b, {"rtf"}, mask), std::vector<std::string>{R"(0:"RTF" 103:"" 2700:"" 380:"Plain" 2608:"Root")"});
  // A name that no key has is no error: the status is still 0, as read checks, and the list is
  // empty.
  EXPECT_TRUE(read(b, {"PDF"}, mask).empty());
}

TEST_F(Preferences, ValuesAreConvertedByTheirPreference) {
  struct Case {
    const char* value;    // registry line
    const char* items;    // what the kind's entry holds after its three first items
    const char* message;  // part of the log, or ""
  };
  // A case's position becomes its key name, K0, K1 and so on, and several messages quote that
  // name. A case inserted in the middle therefore shifts the expected names after it. There are 22
  // cases, and a list holds 25 entries, so three more fit in this one read.
  const Case cases[] = {
      {R"(COLOR = "gray nobackground")", "627=3 3413=1", ""},
      {"COLOR = Mono", "627=2", ""},
      {"COLOR = yes", "627=1 3413=0", ""},
      {"COLOR = purple", "",
       R"(WARNING: The value "purple" of COLOR in registry key YOL\DESTINATIONS\K3 is not valid. Valid values are: )"
       "<NO, YES, OFF, ON> <FULL, GRAY, GREY, MONO, BW, NOBACKGROUND, BACKGROUND, TRANSPARENT, OPAQUE>."},
      {"COLUMNS = 0", "", R"(WARNING: The value of COLUMNS in registry key YOL\DESTINATIONS\K4 must be a positive)"},
      {"COLUMNS = many", "", R"(The value of COLUMNS in registry key YOL\DESTINATIONS\K5 must be a positive)"},
      {"COLUMNS = 4", "2280=4", ""},
      {"GTITLE = maybe", "",
       R"(The value "maybe" of GTITLE in registry key YOL\DESTINATIONS\K7 is not valid. Valid values are: )"
       "0, 1, NO, YES, OFF, ON."},
      {"GTITLE = Off", "554=0", ""},
      {R"(GTITLE = "1")", "554=1", ""},
      {"BOOKMARKLIST = hide", "3425=2", ""},
      {"BOOKMARKLIST = sideways", "", "Valid values are: NO, YES, OFF, ON, NONE, SHOW, HIDE."},
      {"STYLESHEET = ON", "1879=1", ""},
      {"STYLESHEET = my.css", R"(1879:"my.css")", ""},
      {R"(COLUMN_SEPARATOR = ";")", "3488=';'", ""},
      {"TRANTAB = nosuch", R"(898:"")",
       R"(The value "nosuch" of TRANTAB in registry key YOL\DESTINATIONS\K15 is not a known translation table)"},
      {"ENCODING = latin1", R"(2578:"latin1")", ""},
      {"ENCODING = klingon", R"(2578:"")", R"("klingon" of ENCODING in registry key YOL\DESTINATIONS\K17)"},
      {R"(STYLE = "")", "", ""},
      {"IMAGE_DPI = 300", "3351=300", ""},
      {"STYLE = x'41'", "", ""},
      {"STYLE = 5", "", ""},
  };
  std::string text;
  // The PATH line gives every key one value that is known to convert, so a case whose own value is
  // dropped still has an entry to compare.
  for (size_t i = 0; i < std::size(cases); ++i)
    text += "YOL\\DESTINATIONS\\K" + std::to_string(i) + "\nPATH = p\n" + cases[i].value + "\n";
  load(text);
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  std::string log;
  // Capturing starts after the session does, so the count of messages below covers this one read
  // and nothing logged during start-up.
  host_log_capture(&log);
  std::vector<std::string> entries = read(b, {}, prefmask::all);
  host_log_capture(nullptr);
  // This must stop the test on a mismatch, because the loop below indexes entries by case number.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].value);
    std::string head = "0:\"K" + std::to_string(i) + "\" 103:\"\" 2700:\"\" 1870:\"p\"";
    EXPECT_EQ(entries[i], head + (*cases[i].items ? " " : "") + cases[i].items);
    if (*cases[i].message) {
      EXPECT_NE(log.find(cases[i].message), std::string::npos) << log;
    }
  }
  // Exactly one message per case that has one.
  size_t messages = 0;
  for (size_t at = log.find("WARNING: "); at != std::string::npos; at = log.find("WARNING: ", at + 1)) ++messages;
  // The seven are K3, K4, K5, K7, K11, K15 and K17. The unusable STYLE values of K18, K20 and K21
  // are dropped without a message.
  EXPECT_EQ(messages, 7u) << log;
}

TEST_F(Preferences, WhileTheServerAppliesPreferencesThePathFollowsUsePath) {
  load(R"(YOL\DESTINATIONS\HTML
USE_PATH = yes
YOL\DESTINATIONS\RTF
USE_PATH = no
PATH = given
YOL\DESTINATIONS\PDF
PATH = given
)");
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  b->saved_path = CountedText{4, 4, "/out"};
  // With the state at -2 the read takes USE_PATH into account: yes gives the session's saved path,
  // no gives an empty path even though RTF has a PATH, and a key without USE_PATH keeps its own
  // PATH. The reads share the saved value in the session block, so their order matters.
  set_preference_state(b->server.object, -2);
  EXPECT_EQ(read(b, {"html"}, kPath), std::vector<std::string>{R"(0:"HTML" 103:"" 2700:"" 1870:"/out")"});
  EXPECT_EQ(b->preference_changed, 1);  // the saved value was 0, HTML's is 1
  EXPECT_EQ(read(b, {"rtf"}, kPath), std::vector<std::string>{R"(0:"RTF" 103:"" 2700:"" 1870:"")"});
  EXPECT_EQ(b->saved_preference, 0);
  EXPECT_EQ(read(b, {"pdf"}, kPath), std::vector<std::string>{R"(0:"PDF" 103:"" 2700:"" 1870:"given")"});
  set_preference_state(b->server.object, 0);
  // Otherwise the path-use value alone is no preference.
  EXPECT_EQ(read(b, {"html"}, kPath), std::vector<std::string>{R"(0:"HTML" 103:"" 2700:"")"});
}

TEST_F(Preferences, TheListHoldsTwentyFiveEntries) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "YOL\\DESTINATIONS\\K" + std::to_string(i) + "\nSTYLE = s\n";
  load(text);
  SessionControlBlock* b = start();
  ASSERT_NE(b, nullptr);
  std::vector<std::string> entries = read(b, {}, prefmask::all);
  ASSERT_EQ(entries.size(), 25u);
  // Thirty keys are loaded and the read still succeeds; the first 25 in load order are kept, K0 to
  // K24. Sorted by name, K24 would stand at index 17 instead.
  EXPECT_EQ(entries[24], R"(0:"K24" 103:"" 2700:"" 380:"s")");
}

TEST_F(Preferences, YesNoValues) {
  load(R"(YOL\GUI\RESULTS
A = Yes
B = off
C = 7
D = perhaps
E = x'01'
)");
  RegKey key = 0;
  ASSERT_EQ(xaaopen(nullptr, 0, "YOL\\GUI\\RESULTS", 15, &key), 0);
  struct Case {
    const char* name;
    Status status;
    int64_t value;
  };
  // The value cell starts at 42, so 42 afterwards means the call left it alone, as for the binary
  // E and the absent F. An integer comes back as it is, 7 and not 1, and an unknown word gives -1
  // with status 0 and a warning.
  const Case cases[] = {
      {"A", 0, 1}, {"B", 0, 0}, {"C", 0, 7}, {"D", 0, -1}, {"E", reg_st::value_exists, 42}, {"F", reg_st::absent, 42},
  };
  std::string log;
  host_log_capture(&log);
  for (const auto& c : cases) {
    int64_t value = 42;
    EXPECT_TRUE(status_is(yolqbl(nullptr, key, c.name, 1, &value), c.status)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  host_log_capture(nullptr);
  EXPECT_EQ(log,
            "WARNING: The value \"perhaps\" of D in registry key YOL\\GUI\\RESULTS is not valid. Valid values are: NO, "
            "YES, OFF, ON.\n");

  // Writing: a new or text value as a word, an integer value as an integer.
  int32_t yes = 1, no = 0;
  // The writes come after the loop above because that loop needs F absent and A still Yes.
  EXPECT_EQ(yolsbl(nullptr, key, "F", 1, &yes), 0);
  EXPECT_EQ(yolsbl(nullptr, key, "C", 1, &no), 0);
  EXPECT_EQ(yolsbl(nullptr, key, "A", 1, &no), 0);
  // A null value is refused with this status and changes nothing: A still reads NO below.
  EXPECT_EQ(yolsbl(nullptr, key, "A", 1, nullptr), st::make(0x80122004u));
  char text[8];
  int32_t length = 0, kind = 0;
  ASSERT_EQ(xaaqval(key, "F", 1, text, sizeof text, &length, &kind), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "YES");
  ASSERT_EQ(xaaqval(key, "A", 1, text, sizeof text, &length, &kind), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "NO");
  int64_t value = 42;
  EXPECT_EQ(yolqbl(nullptr, key, "C", 1, &value), 0);
  EXPECT_EQ(value, 0);
  xaaclos(key);
}

TEST_F(Preferences, NamedWordValues) {
  load("YOL\\GUI\\RESULTS\nMODE = x\n");
  RegKey key = 0;
  ASSERT_EQ(xaaopen(nullptr, 0, "YOL\\GUI\\RESULTS", 15, &key), 0);
  // The index that comes back is a position in this array, so hide gives 1, and -1 stands for text
  // that is none of the words.
  const int32_t words[] = {669, 670};  // SHOW, HIDE
  std::string log;
  host_log_capture(&log);
  int32_t index = 7;
  EXPECT_EQ(yolsnm(nullptr, key, "MODE", 4, words, 2, "hide", 4, &index), 0);
  EXPECT_EQ(index, 1);
  char text[8];
  // The length goes in as the buffer's size and comes back as the text's length, here 8 and then
  // 4, so it has to be set again before each query. The rest of the buffer is filled with blanks.
  int32_t length = sizeof text;
  EXPECT_EQ(yolqnm(nullptr, key, "MODE", 4, words, 2, text, &length, &index), 0);
  EXPECT_EQ(std::string(text, sizeof text), "hide    ");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(log.empty()) << log;

  // Not a word: with an index cell nothing is written; without one it is.
  EXPECT_EQ(yolsnm(nullptr, key, "MODE", 4, words, 2, "blink", 5, &index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_NE(log.find(R"(The value "blink" of MODE in registry key YOL\GUI\RESULTS is not valid. Valid values are: )"
                     "SHOW, HIDE."),
            std::string::npos)
      << log;
  length = sizeof text;
  // The stored value is still hide, which shows that the refused write of blink left the key
  // unchanged.
  EXPECT_EQ(yolqnm(nullptr, key, "MODE", 4, words, 2, text, &length, &index), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "hide");
  EXPECT_EQ(yolsnm(nullptr, key, "MODE", 4, words, 2, "blink", 5, nullptr), 0);
  length = sizeof text;
  EXPECT_EQ(yolqnm(nullptr, key, "MODE", 4, words, 2, text, &length, &index), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "blink");
  EXPECT_EQ(index, -1);
  // The stored blink needs five characters, so a length of 3 makes the query fail.
  length = 3;  // too small a buffer
  EXPECT_TRUE(failed(yolqnm(nullptr, key, "MODE", 4, nullptr, 0, text, &length, &index)));
  host_log_capture(nullptr);
  xaaclos(key);
}

}  // namespace
