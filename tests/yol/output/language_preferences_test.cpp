/*
 * Tests two lookups of language settings, yolnlsg and yolnlse, and the encoding table calls
 * wztxcnm and wztxcei. The fixture starts a session and loads registry text, and its two helpers
 * call the lookups with a marked buffer, so that stray writes show up as well as wrong answers.
 * Tests vary the session encoding by writing its kind through host_anchor(), which holds only
 * while the session is open. The Encodings tests need no session and check the table directly.
 */
#include "yol/output/server/language_preferences.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/core/anchor.h"
#include "host/core/encodings.h"
#include "host/core/narrowing.h"
#include "host/stores/libraries.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

// A session with QUVUSER and QUVHELP in fresh directories and a few
// preferences in the user registry.
class LanguagePreferences : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    // Saved ahead of the assertion below: if the load fails, gtest skips the test body but still
    // runs TearDown, which writes this value back.
    saved_encoding_ = host_anchor()->encoding->kind;
    int32_t line = 0;
    ASSERT_EQ(host_registry_load_text("",
                                      "YOL\\PREFERENCES\n"
                                      "language = \"en\"\n"
                                      "YOL\\PREFERENCES\\HTML\n"
                                      "charset = \"windows-1252\"\n"
                                      "dpi = 300\n"
                                      "mark = x'00FF41'\n"
                                      "empty = \"\"\n",
                                      &line),
              0)
        << line;
  }
  void TearDown() override {
    // Must come before the session ends, since the encoding is reached through the session's
    // anchor. The key count is checked last, so a lookup that leaves a registry key open fails its
    // test, even when it answered nothing.
    host_anchor()->encoding->kind = saved_encoding_;
    host_session_end(session_);
    EXPECT_EQ(host_registry_open_keys(), 0);
  }

  // The length goes in as the capacity and comes back as the size of the answer. Everything past
  // the answer must still be '#': with capacity 7 the buffer has 15 bytes, and after "windows" the
  // last 8 are checked.
  static std::string preference(const char* subkey, const char* name, int32_t capacity = 64) {
    std::string out(static_cast<size_t>(capacity) + 8, '#');
    int32_t length = capacity;
    yolnlsg(host_current_context(), subkey, name, out.data(), &length);
    EXPECT_GE(length, 0);
    EXPECT_LE(length, capacity);
    EXPECT_EQ(out.find_first_not_of('#', static_cast<size_t>(length)), std::string::npos) << "written past the answer";
    return out.substr(0, static_cast<size_t>(length));
  }
  // Here the capacity is a separate argument and the length is output only. It starts at -1 so
  // that a call that never sets it returns the whole '#' buffer, which matches no expected name.
  static std::string charset(const std::string& name, int32_t capacity = 50) {
    std::string out(static_cast<size_t>(capacity) + 8, '#');
    int32_t length = -1;
    yolnlse(nullptr, name.data(), size32(name.size()), out.data(), &length, capacity);
    EXPECT_EQ(out.find_first_not_of('#', static_cast<size_t>(length)), std::string::npos);
    return out.substr(0, static_cast<size_t>(length));
  }

  // As a member it is built before SetUp opens the session and destroyed after TearDown has closed
  // it.
  testing_support::TempLibraries libraries_{"nls"};
  Session* session_ = nullptr;
  int32_t saved_encoding_ = 0;
};

TEST_F(LanguagePreferences, ReadsValuesOfThePreferenceKeys) {
  EXPECT_EQ(preference("HTML", "charset"), "windows-1252");
  EXPECT_EQ(preference("html", "CHARSET"), "windows-1252");  // names ignore case
  EXPECT_EQ(preference("", "language"), "en");
  EXPECT_EQ(preference("HTML", "dpi"), "300");  // a number as its text
  // Built from a character list because the value starts with a zero byte, which would end a C
  // string literal at once.
  EXPECT_EQ(preference("HTML", "mark"), std::string({'\0', '\xFF', 'A'}));
  EXPECT_EQ(preference("HTML", "empty"), "");
}

TEST_F(LanguagePreferences, AValueLongerThanTheCapacityIsCut) {
  EXPECT_EQ(preference("HTML", "charset", 7), "windows");
  // The number becomes text first and is then cut like any string, so 300 gives "30".
  EXPECT_EQ(preference("HTML", "dpi", 2), "30");
  EXPECT_EQ(preference("HTML", "charset", 0), "");
}

TEST_F(LanguagePreferences, MissingOrUnreadableRequestsAnswerNothing) {
  EXPECT_EQ(preference("RTF", "charset"), "");    // no such key
  EXPECT_EQ(preference("HTML", "language"), "");  // the value is in the parent key only
  EXPECT_EQ(preference("HTML", ""), "");
  EXPECT_EQ(preference("HTML", nullptr), "");
  EXPECT_EQ(preference(std::string(2000, 'K').c_str(), "charset"), "");
  EXPECT_EQ(preference("HTML", std::string(300, 'n').c_str()), "");
  EXPECT_EQ(preference("HTML\\\\", "charset"), "");  // an empty key name
  // Starts nonzero to show that the length is set to 0 even without a buffer.
  int32_t length = 10;
  yolnlsg(host_current_context(), "HTML", "charset", nullptr, &length);
  EXPECT_EQ(length, 0);
  yolnlsg(host_current_context(), "HTML", "charset", nullptr, nullptr);  // nothing to answer in
}

TEST_F(LanguagePreferences, WithoutASubkeyTheSessionEncodingIsNamed) {
  host_anchor()->encoding->kind = enccode::utf8;
  // A null subkey selects the encoding name, whereas an empty one reads the parent key, as with
  // "language" above.
  EXPECT_EQ(preference(nullptr, "ignored"), "UTF-8");
  EXPECT_EQ(preference(nullptr, nullptr), "UTF-8");
  EXPECT_EQ(preference(nullptr, nullptr, 3), "");  // a name that does not fit is not cut
  host_anchor()->encoding->kind = enccode::none;
  EXPECT_EQ(preference(nullptr, nullptr), "");
  host_anchor()->encoding->kind = 99;  // not an encoding
  EXPECT_EQ(preference(nullptr, nullptr), "");
}

TEST_F(LanguagePreferences, EncodingNamesGiveTheirCharsetNames) {
  // The cases cover letter case, missing hyphens and trailing blanks. "UTF-8x" shows that a known
  // name followed by more text is not accepted.
  struct Case {
    std::string name, want;
  } cases[] = {
      {"utf8", "UTF-8"},
      {"UTF-8", "UTF-8"},
      {"latin1  ", "ISO-8859-1"},  // trailing blanks do not count
      {"CP1252", "windows-1252"},
      {"sjis", "Shift_JIS"},
      {"UTF-16", "UTF-16"},  // the bare name: with a byte-order mark
      {"utf-16  ", "UTF-16"},
      {"UTF-16LE", "UTF-16LE"},
      {"utf16be", "UTF-16BE"},
      {"nonsense", ""},
      {"UTF-8x", ""},
      {std::string(100, 'u'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(charset(c.name), c.want) << c.name;
  EXPECT_EQ(charset("windows-1252", 5), "");  // the destination is too small
}

TEST_F(LanguagePreferences, NoNameMeansTheSessionEncoding) {
  host_anchor()->encoding->kind = 11;
  EXPECT_EQ(charset(""), "windows-1252");
  host_anchor()->encoding->kind = enccode::none;
  EXPECT_EQ(charset(""), "");
  int32_t length = 7;
  char out[8];
  yolnlse(nullptr, nullptr, 4, out, &length, sizeof out);  // a length without a name
  EXPECT_EQ(length, 0);
  yolnlse(nullptr, "utf8", -1, out, &length, sizeof out);
  EXPECT_EQ(length, 0);
}

// Every encoding's iconv name is one glibc converts by, and its charset name
// leads back to it.
TEST(Encodings, EveryCodeConvertsAndItsNamesLeadBack) {
  int known = 0;
  for (int32_t code = 0; code < 64; ++code) {
    // One byte more than the capacity passed on, and zeroed for each code, so the name is
    // terminated for iconv_open.
    char name[kEncodingNameMax + 1] = {};
    int32_t length = 0;
    Status s = wztxcnm(code, encform::iconv, name, kEncodingNameMax, &length);
    // Codes need not be consecutive, so gaps are skipped; the count at the end keeps the loop from
    // passing with hardly any encodings found.
    if (status_is(s, encst::unknown)) continue;
    ASSERT_EQ(s, 0) << code;
    ++known;
    // iconv_open reports failure as -1 cast to iconv_t, not as null, and only a descriptor that
    // did open may be closed.
    iconv_t cd = iconv_open("UTF-8", name);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);

    // The buffer is reused and may keep the tail of a longer iconv name, so the way back relies on
    // the returned length.
    ASSERT_EQ(wztxcnm(code, encform::charset, name, kEncodingNameMax, &length), 0);
    int32_t back = -1;
    ASSERT_EQ(wztxcei(name, length, &back), 0) << name;
    // The one code that does not lead back to itself: its charset name may resolve to either fixed
    // byte order.
    if (code == enccode::utf16_bom)
      EXPECT_TRUE(back == enccode::utf16le || back == enccode::utf16be);
    else
      EXPECT_EQ(back, code) << name;
  }
  EXPECT_GE(known, 20);
}

TEST(Encodings, BadRequestsAreRefused) {
  char name[4];
  int32_t length = -1, code = -1;
  EXPECT_TRUE(status_is(wztxcnm(enccode::utf8, 2, name, sizeof name, &length), st::bad_item));
  EXPECT_TRUE(status_is(wztxcnm(enccode::utf8, encform::charset, name, 3, &length), st::no_fit));
  EXPECT_EQ(length, 5);  // the whole length, only 3 bytes copied
  // The 2 is now the encoding code, not the name form refused above.
  EXPECT_TRUE(status_is(wztxcnm(2, encform::charset, name, sizeof name, &length), encst::unknown));
  EXPECT_TRUE(status_is(wztxcei("", 0, &code), encst::unknown));
  // Was -1 before the call, so a failed lookup also resets the code.
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(status_is(wztxcei(nullptr, 4, &code), encst::unknown));
}
}  // namespace
