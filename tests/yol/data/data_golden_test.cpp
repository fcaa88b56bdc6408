// The "_metadata_" of a two-column table data object, byte for byte against a
// checked-in hex file, and decoded again by an independent Python reader
// (golden/decode_metadata.py) that takes the member from the store with the
// sqlite3 command. YOL_UPDATE_GOLDEN=1 writes the hex file anew.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data_fixture.h"

namespace testing_support {
namespace {

// Looks at a persisted data object from outside the program. The fixture finds the store's file on
// disk and runs shell commands against it, handing back what they print. The test defines,
// initialises and persists an object, deletes it, then compares two whole texts: the member's raw
// hex and its decoded form.
class DataGolden : public DataTest {
 protected:
  std::string store_file() {
    for (const auto& e : std::filesystem::recursive_directory_iterator(libraries_.root()))
      if (e.path().filename() == "persist.yis") return e.path().string();
    return {};
  }
  static std::string run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    // A longer line arrives in pieces that are joined again; 128 bytes of hex, 256 digits and a
    // newline, fit in one.
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
    return out;
  }
};

TEST_F(DataGolden, MetadataOfTwoColumns) {
  Object* o = make_data();
  ASSERT_EQ(send(o, sel::set_attrs, {name("Sales")}), 0);
  ASSERT_EQ(send(o, sel::new_col, {name("region"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 6),
                                   name("Region", attr::label)}),
            0);
  ASSERT_EQ(send(o, sel::new_col, {name("amount"), name("BEST", attr::format_name), item_i32(attr::col_width, 12),
                                   item_i32(attr::decimals, 2), item_i32(attr::best_formats, 1),
                                   item_i32(attr::counter, 3)}),
            0);
  ASSERT_EQ(init(o), 0);
  int key = 0;
  // The items are positional, so order matters: key, store, string manager, then the slot for the
  // copy number.
  AttributeItem items[4] = {item_ptr(attr::positional, &key), item_stream(attr::positional, store_),
                            item_obj(attr::positional, manager_), item_of(attr::positional, 0)};
  ASSERT_EQ(wobmth(o, nullptr, sel::persist, 4, items), 0);
  host_delete(o);

  const std::string hex = run("sqlite3 '" + store_file() + "' \"select hex(data) from items where name = '_metadata_'\"");
  const std::filesystem::path golden = std::filesystem::path(YOL_SOURCE_DIR) / "tests/yol/data/golden/data_metadata.hex";
  // The temporary stream closes at the end of this statement, so the new text is on disk before it
  // is read back below.
  if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(golden) << hex;
  std::ifstream in(golden);
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(hex, expected);

  const std::string decoded =
      run("python3 '" + std::string(YOL_SOURCE_DIR) + "/tests/yol/data/golden/decode_metadata.py' '" + store_file() + "'");
  // Strings are numbered by first use: Sales 0, region 1, Region 2, amount 3, BEST 4; -1 means
  // none. The second column was given no type and comes out as 5, width 8.
  EXPECT_EQ(decoded,
            "base version=4 name=0 label=-1 scalars=0\n"
            "table version=5 columns=2 0 0\n"
            "column strings=[1, -1, 2, -1] type=20 width=6 decimals=-1 format_width=-1 best=0 source=0 flags=00 scalars=0\n"
            "column strings=[3, -1, -1, 4] type=5 width=8 decimals=2 format_width=12 best=1 source=3 flags=00 start=3 scalars=0\n"
            "end at=128 length=128\n");
}

}  // namespace
}  // namespace testing_support
