// The valid seed of the data-set fuzz target (fuzz/corpus/data_set_files): a
// data set written by the host's own writer, a character and a numeric
// variable and three observations. The test holds the checked-in seed to
// being read whole; with YOL_WRITE_SEEDS=1 it writes it instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/file_inputs.h"
#include "host/stores/datasets.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

const fs::path kSeed = fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "data_set_files" / "valid-two-variables";

VariableDescriptor variable(const char* name, int8_t type, int32_t length) {
  VariableDescriptor d;
  xvnamei(&d);
  d.type = type;
  d.length = length;
  d.name = name;
  d.name_length = static_cast<int16_t>(std::strlen(name));
  return d;
}

// Writes the seed's data set as WORK-like library SEEDS, member INPUT.
void write_seed_data_set(const fs::path& directory) {
  ASSERT_EQ(host_library_assign("SEEDS", directory.string(), false), 0);
  MemberDescriptor m{};
  ASSERT_EQ(host_member_descriptor("SEEDS", "INPUT", "DATA", &m), 0);
  DsHandle ds = 0, t = 0;
  ASSERT_EQ(xoopen(&ds, &m, ds_open::output), 0);
  ASSERT_EQ(xvputi(ds, 2, 0, &t), 0);
  char code[4] = {};
  double amount = 0;
  VariableDescriptor a = variable("code", ds_type::character, 4);
  VariableDescriptor b = variable("amount", ds_type::numeric, 8);
  ASSERT_EQ(xvputd(t, &a, 0, code, 4), 0);
  ASSERT_EQ(xvputd(t, &b, 0, &amount, 8), 0);
  ASSERT_EQ(xvpute(t), 0);
  for (int i = 0; i < 3; ++i) {
    std::memcpy(code, i == 1 ? "bb  " : "a   ", 4);
    amount = 1.5 * i;
    ASSERT_EQ(xyvput(t, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xvputt(t), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
  host_library_deassign("SEEDS");
}

std::vector<uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataSetSeeds, TheValidSeedIsADataSetReadWhole) {
  TempLibraries libraries("datasetseed");
  if (std::getenv("YOL_WRITE_SEEDS")) {
    write_seed_data_set(libraries.root());
    fs::copy_file(libraries.root() / "input.ydat", kSeed, fs::copy_options::overwrite_existing);
  }
  const std::vector<uint8_t> seed = bytes_of(kSeed);
  ASSERT_FALSE(seed.empty()) << kSeed;
  EXPECT_EQ(read_data_set_input(libraries.root().string(), seed.data(), seed.size()), 0);
  // The same file cut short is no data set: refused, never read as one.
  const std::vector<uint8_t> cut(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(seed.size() / 2));
  EXPECT_TRUE(failed(read_data_set_input(libraries.root().string(), cut.data(), cut.size())));
}
}  // namespace
