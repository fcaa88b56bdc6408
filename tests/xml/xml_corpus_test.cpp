// The XML fuzz target's corpus through its entry: every input ends with a
// status (the sanitizers watch how), the valid seeds with none, and the
// hostile ones refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries/xml_inputs.h"

namespace {
namespace fs = std::filesystem;

TEST(XmlCorpus, EverySeedEndsWithAStatus) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "xml_documents")) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Status s = read_xml_input(bytes.data(), bytes.size());
    const std::string name = e.path().filename().string();
    if (name.starts_with("valid")) {
      EXPECT_EQ(s, 0) << name;
    } else {
      EXPECT_EQ(s, xmlst::parse_failed) << name;
    }
    ++seen;
  }
  EXPECT_GE(seen, 7);
}
}  // namespace
