/*
 * Fills a user's and a shipped registry store from text, then checks what the xaa calls open,
 * list, read, write and refuse. The fixture's static helpers wrap the loading and reading calls
 * and check the status on the way, so a test body states only names and results. A test loads its
 * store, opens a key by path, works through the handle and closes it again. The stores live in
 * temporary directories owned by the fixture, and a key left open fails the test at the end.
 */
#include "host/core/narrowing.h"
#include "host/stores/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

// QUVUSER (not made yet) and QUVHELP in fresh temporary directories.
class Registry : public ::testing::Test {
 protected:
  // Runs after the test body, so a handle that any check left unclosed shows up here as a non-zero
  // count.
  void TearDown() override {
    EXPECT_EQ(host_registry_open_keys(), 0);
  }

  // The empty first argument selects the user's store. ASSERT_EQ leaves only this helper when it
  // fails, and the test body carries on; line starts at -1 so the message shows whether the loader
  // set it.
  static void load_user(const std::string& text) {
    int32_t line = -1;
    ASSERT_EQ(host_registry_load_text("", text, &line), 0) << "line " << line;
  }
  static void load_shipped(const std::string& text) {
    int32_t line = -1;
    ASSERT_EQ(host_registry_load_text(host_registry_shipped_file(), text, &line), 0) << "line " << line;
  }

  // Returns 0 when the open is refused, because key starts at 0; tests that expect a refusal
  // compare with 0 to see that no handle was handed out. A parent of 0 means the path starts at
  // the root.
  static RegKey open(const std::string& path, RegKey parent = 0, Status expect = 0) {
    RegKey key = 0;
    EXPECT_EQ(xaaopen(nullptr, parent, path.data(), size32(path.size()), &key), expect) << path;
    return key;
  }
  static std::string info(RegKey key) {
    char buffer[256];
    int32_t length = 0;
    EXPECT_EQ(xaainfo(key, buffer, sizeof buffer, &length), 0);
    return std::string(buffer, static_cast<size_t>(length));
  }
  // Does not check the kind, so it also reads binary values as raw bytes. The string is built from
  // the returned length and may therefore hold zero bytes.
  static std::string text_value(RegKey key, const std::string& name) {
    char buffer[256];
    int32_t length = 0, kind = 0;
    EXPECT_EQ(xaaqval(key, name.data(), size32(name.size()), buffer, sizeof buffer, &length, &kind), 0)
        << name;
    return std::string(buffer, static_cast<size_t>(length));
  }
  // Unlike text_value, insists on the stored kind, so a text "1" would fail here.
  static int32_t int_value(RegKey key, const std::string& name) {
    int32_t value = 0, length = 0, kind = 0;
    EXPECT_EQ(xaaqval(key, name.data(), size32(name.size()), &value, sizeof value, &length, &kind), 0)
        << name;
    EXPECT_EQ(kind, reg_kind::int32);
    return value;
  }
  // Any non-zero status ends the list, not just no_more, and the names stay in the order the
  // registry gives them, which the shadowing test relies on.
  static std::vector<std::string> subkeys(RegKey key) {
    std::vector<std::string> names;
    char buffer[256];
    int32_t length = 0;
    for (int32_t i = 0; xaaekey(key, i, buffer, sizeof buffer, &length) == 0; ++i) names.emplace_back(buffer, length);
    return names;
  }
  // Asks for names without data: a null data buffer of size 0 still answers 0 here, whereas
  // xaaqval answers value_exists to the same request.
  static std::vector<std::string> value_names(RegKey key) {
    std::vector<std::string> names;
    char buffer[256];
    int32_t length = 0, data_length = 0, kind = 0;
    for (int32_t i = 0;
         xaaeval(key, i, buffer, sizeof buffer, &length, nullptr, 0, &data_length, &kind) == 0; ++i)
      names.emplace_back(buffer, length);
    return names;
  }

  testing_support::TempLibraries libraries_{"registry", testing_support::TempLibraries::Help::present};
};

TEST_F(Registry, OpensPathsWithoutRegardToCaseAndReportsTheStoredSpelling) {
  load_user("YOL\\GUI\\Results\nShow = 1\n");
  RegKey whole = open("yol\\gui\\RESULTS");
  EXPECT_EQ(info(whole), "YOL\\GUI\\Results");

  RegKey yol = open("YOL");
  RegKey below = open("Gui\\results", yol);
  EXPECT_EQ(info(below), "YOL\\GUI\\Results");
  EXPECT_EQ(int_value(below, "SHOW"), 1);
  RegKey again = open("", below);  // an empty path opens the key itself again
  EXPECT_EQ(info(again), "YOL\\GUI\\Results");
  RegKey root = open("");
  EXPECT_EQ(info(root), "");
  EXPECT_EQ(subkeys(root), std::vector<std::string>{"YOL"});

  // A path has to name every level: Results lies under GUI, so asking for it directly below YOL
  // finds nothing.
  EXPECT_EQ(open("YOL\\GUI\\NOPE", 0, reg_st::absent), 0);
  EXPECT_EQ(open("RESULTS", yol, reg_st::absent), 0);
  for (RegKey k : {whole, yol, below, again, root}) EXPECT_EQ(xaaclos(k), 0);
}

TEST_F(Registry, RefusesBadPathsAndStaleHandles) {
  load_user("A\\B\n");
  const std::string long_name(256, 'K');
  // 1020 + 1 + 4 = 1025 characters in all, and its first part alone is already longer than the
  // 256-character name refused beside it.
  const std::string long_path = std::string(1020, 'P') + "\\ABCD";
  for (const std::string& bad : {std::string("A\\\\B"), std::string("\\A"), std::string("A\\"), long_name, long_path})
    EXPECT_EQ(open(bad, 0, reg_st::bad_name), 0) << bad.substr(0, 20);
  RegKey key = 0;
  EXPECT_EQ(xaaopen(nullptr, 0, "A", -1, &key), reg_st::bad_name);

  RegKey a = open("A");
  ASSERT_EQ(xaaclos(a), 0);
  RegKey b = open("A\\B");  // takes the freed slot with a new generation
  RegKeyInfo ki{};
  char buffer[8];
  int32_t length = 0, kind = 0;
  // The old handle must fail in every call although its slot is in use again; if only the slot
  // were compared, these calls would act on A\B through b's entry.
  EXPECT_EQ(xaaclos(a), reg_st::bad_handle);
  EXPECT_EQ(xaaqkey(a, &ki), reg_st::bad_handle);
  EXPECT_EQ(xaaekey(a, 0, buffer, sizeof buffer, &length), reg_st::bad_handle);
  EXPECT_EQ(xaaqval(a, "X", 1, nullptr, 0, &length, &kind), reg_st::bad_handle);
  EXPECT_EQ(xaasval(a, "X", 1, reg_kind::text, "y", 1), reg_st::bad_handle);
  EXPECT_EQ(xaainfo(a, buffer, sizeof buffer, &length), reg_st::bad_handle);
  EXPECT_EQ(open("B", a, reg_st::bad_handle), 0);
  EXPECT_EQ(info(b), "A\\B");
  EXPECT_EQ(xaaclos(b), 0);
}

TEST_F(Registry, ValuesOfEachKindAreWrittenQueriedAndReadBack) {
  load_user("PREFS\n");
  RegKey key = open("PREFS");
  const uint8_t bytes[3] = {0xFF, 0x80, 0x00};
  const int32_t number = -42;
  ASSERT_EQ(xaasval(key, "Colour", 6, reg_kind::binary, bytes, 3), 0);
  ASSERT_EQ(xaasval(key, "Name", 4, reg_kind::text, "Courier New", 11), 0);
  ASSERT_EQ(xaasval(key, "Count", 5, reg_kind::int32, &number, 4), 0);
  ASSERT_EQ(xaasval(key, "Empty", 5, reg_kind::text, "", 0), 0);

  int32_t length = -1, kind = -1;
  // With no buffer, the status tells a value that exists from one that is absent, and length and
  // kind are filled in so that a caller can size its buffer: 11 for "Courier New".
  EXPECT_EQ(xaaqval(key, "NAME", 4, nullptr, 0, &length, &kind), reg_st::value_exists);
  EXPECT_EQ(length, 11);
  EXPECT_EQ(kind, reg_kind::text);
  EXPECT_EQ(xaaqval(key, "Missing", 7, nullptr, 0, &length, &kind), reg_st::absent);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(xaaqval(key, "Missing", 7, &length, 4, &length, &kind), reg_st::absent);

  uint8_t read[8] = {};
  EXPECT_EQ(xaaqval(key, "colour", 6, read, sizeof read, &length, &kind), 0);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(kind, reg_kind::binary);
  EXPECT_EQ(std::memcmp(read, bytes, 3), 0);
  EXPECT_EQ(int_value(key, "count"), -42);
  EXPECT_EQ(text_value(key, "Empty"), "");

  // A short buffer gets as many bytes as fit and no terminator, while length still reports the
  // whole value: 7 bytes copied of 11. That is why the string below is built with an explicit 7.
  char small[7] = {};
  EXPECT_EQ(xaaqval(key, "Name", 4, small, 7, &length, &kind), reg_st::too_small);
  EXPECT_EQ(length, 11);
  EXPECT_EQ(std::string(small, 7), "Courier");

  // A value written again keeps its place and takes the new kind.
  ASSERT_EQ(xaasval(key, "colour", 6, reg_kind::text, "red", 3), 0);
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"Colour", "Name", "Count", "Empty"}));
  EXPECT_EQ(text_value(key, "Colour"), "red");
  ASSERT_EQ(xaaclos(key), 0);

  // Reopening by another spelling, after the first handle is closed, shows that the value lives in
  // the store and not in the handle.
  key = open("prefs");  // written through, in the user's file
  EXPECT_EQ(text_value(key, "COLOUR"), "red");
  EXPECT_TRUE(fs::exists(host_registry_user_file()));
  ASSERT_EQ(xaaclos(key), 0);
}

TEST_F(Registry, RefusesBadValues) {
  load_user("K\n");
  RegKey key = open("K");
  const std::string long_name(256, 'n');
  // 2^20 + 1 = 1048577 bytes.
  const std::string huge((1u << 20) + 1, 'x');
  struct Case {
    std::string name;
    int32_t kind;
    std::string data;
    Status expect;
  };
  // The name is refused when empty or 256 characters long. The kind is refused when it is unknown,
  // when an int32 comes with 3 bytes instead of 4, and when the data is too big; none of the cases
  // may leave a value behind.
  const Case cases[] = {
      {"", reg_kind::text, "x", reg_st::bad_name},
      {long_name, reg_kind::text, "x", reg_st::bad_name},
      {"V", 2, "x", reg_st::bad_kind},
      {"V", reg_kind::int32, "abc", reg_st::bad_kind},
      {"V", reg_kind::binary, huge, reg_st::bad_kind},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xaasval(key, c.name.data(), size32(c.name.size()), c.kind, c.data.data(),
                      size32(c.data.size())),
              c.expect)
        << c.name.substr(0, 10) << " " << c.kind;
  EXPECT_TRUE(value_names(key).empty());
  ASSERT_EQ(xaaclos(key), 0);
}

// The merged view lists the user's entries in their order, then the shipped ones whose names are
// not taken, compared without case. The user's s2 hides S2 and B = 20 hides b = 2, leaving S1 and
// a from the shipped store.
TEST_F(Registry, UserEntriesComeFirstAndShadowShippedOnes) {
  load_shipped("K\na = 1\nb = 2\nK\\S1\nK\\S2\n");
  load_user("K\nB = 20\nc = 3\nK\\s2\nK\\S3\n");
  RegKey key = open("k");
  EXPECT_EQ(subkeys(key), (std::vector<std::string>{"s2", "S3", "S1"}));
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"B", "c", "a"}));
  EXPECT_EQ(int_value(key, "b"), 20);
  EXPECT_EQ(int_value(key, "a"), 1);
  // The counts are those of the merged view, so a hidden entry is not counted twice: 2 + 2 subkeys
  // with one hidden give 3. The longest data is the 4 bytes of an int32.
  RegKeyInfo ki{};
  ASSERT_EQ(xaaqkey(key, &ki), 0);
  EXPECT_EQ(ki.subkeys, 3);
  EXPECT_EQ(ki.values, 3);
  EXPECT_EQ(ki.longest_subkey, 2);
  EXPECT_EQ(ki.longest_value_name, 1);
  EXPECT_EQ(ki.longest_data, 4);
  char name[4];
  int32_t length = 0;
  EXPECT_EQ(xaaekey(key, 3, name, sizeof name, &length), reg_st::no_more);
  EXPECT_EQ(xaaekey(key, -1, name, sizeof name, &length), reg_st::no_more);
  ASSERT_EQ(xaaclos(key), 0);
}

// Two handles on one key must see each other's writes, even though the key did not exist in the
// user's store when either was opened.
TEST_F(Registry, WritesToAShippedKeyGoToTheUserFileAndAreSeenByOpenKeys) {
  load_shipped("YOL\\GUI\nShipped = \"yes\"\n");
  RegKey first = open("YOL\\GUI");
  RegKey second = open("YOL\\GUI");
  ASSERT_EQ(xaasval(second, "Mine", 4, reg_kind::text, "1", 1), 0);
  EXPECT_EQ(text_value(first, "MINE"), "1");  // made in the user file after `first` opened
  EXPECT_EQ(text_value(first, "Shipped"), "yes");
  EXPECT_EQ(info(first), "YOL\\GUI");
  ASSERT_EQ(xaaclos(first), 0);
  ASSERT_EQ(xaaclos(second), 0);

  // Pointing the user directory elsewhere leaves the key reachable through the shipped store
  // alone; Mine is gone there, which shows that the write never touched the shipped file.
  setenv("YOL_USER", (libraries_.root() / "other").c_str(), 1);  // only the shipped file now
  RegKey shipped = open("YOL\\GUI");
  int32_t length = 0, kind = 0;
  EXPECT_EQ(xaaqval(shipped, "Mine", 4, nullptr, 0, &length, &kind), reg_st::absent);
  ASSERT_EQ(xaaclos(shipped), 0);
}

TEST_F(Registry, NamesAreDataNotSql) {
  const std::string key_name = "Robert'); DROP TABLE keys;--";
  const std::string value_name = "x' OR '1'='1";
  load_user(key_name + "\n");
  RegKey key = open(key_name);
  ASSERT_EQ(xaasval(key, value_name.data(), size32(value_name.size()), reg_kind::text, "v", 1), 0);
  EXPECT_EQ(text_value(key, value_name), "v");
  int32_t length = 0, kind = 0;
  // If the quotes in the stored name or in a query were taken as SQL, the always-true condition
  // could match any row; asking for plain x must find nothing.
  EXPECT_EQ(xaaqval(key, "x", 1, nullptr, 0, &length, &kind), reg_st::absent);
  EXPECT_EQ(info(key), key_name);
  ASSERT_EQ(xaaclos(key), 0);
}

// The text covers comments, blank lines, a key in brackets, a CR before the line end and spaces
// around names and values. A doubled quote inside quotes stands for one, hex digits may be in
// either case, and a line splits at its first equals sign, so Equals keeps a=b.
TEST_F(Registry, LoadsTextFixtures) {
  load_user(
      "# destinations\n"
      "\n"
      "[YOL\\DESTINATIONS\\HTML]\r\n"
      "  Style = \"Say \"\"hi\"\"\"  \n"
      "Bare = plain words\n"
      "Bytes = x'00ff7F'\n"
      "Low = -2147483648\n"
      "Plus = +7\n"
      "Nothing = \n"
      "Equals = a=b\n");
  RegKey key = open("YOL\\DESTINATIONS\\HTML");
  EXPECT_EQ(text_value(key, "Style"), "Say \"hi\"");
  EXPECT_EQ(text_value(key, "Bare"), "plain words");
  // The explicit length 3 is needed because the first byte is zero and would end a C string.
  EXPECT_EQ(text_value(key, "Bytes"), std::string("\x00\xff\x7f", 3));
  EXPECT_EQ(int_value(key, "Low"), INT32_MIN);
  EXPECT_EQ(int_value(key, "Plus"), 7);
  EXPECT_EQ(text_value(key, "Nothing"), "");
  EXPECT_EQ(text_value(key, "Equals"), "a=b");
  ASSERT_EQ(xaaclos(key), 0);
}

TEST_F(Registry, TextFixtureErrorsNameTheLineAndWriteNothing) {
  struct Case {
    const char* text;
    Status expect;
    int32_t line;
  };
  const Case cases[] = {
      {"a = 1\n", reg_st::bad_text, 1},
      {"K\n\nv = \"open\n", reg_st::bad_text, 3},
      {"K\nv = \"a\"b\"\n", reg_st::bad_text, 2},
      {"K\nv = x'ABC'\n", reg_st::bad_text, 2},
      {"K\nv = x'GG'\n", reg_st::bad_text, 2},
      {"K\nv = 2147483648\n", reg_st::bad_text, 2},
      {"K\n = 1\n", reg_st::bad_name, 2},
      {"K\\\\L\n", reg_st::bad_name, 1},
      {"[]\n", reg_st::bad_name, 1},
  };
  for (const auto& c : cases) {
    int32_t line = 0;
    EXPECT_EQ(host_registry_load_text("", c.text, &line), c.expect) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
  }
  // Several cases begin with a valid K, yet no file appears: a text that fails part way leaves
  // nothing of its good lines.
  EXPECT_FALSE(fs::exists(host_registry_user_file()));
  int32_t line = 0;
  EXPECT_EQ(host_registry_load_file("", (libraries_.root() / "missing.txt").string(), &line), reg_st::io_failed);
}
}  // namespace
