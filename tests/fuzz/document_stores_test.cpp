// The corpus of the document-store fuzz target (fuzz/corpus/document_stores)
// run as the target runs it: documents the command wrote, listed and
// replayed whole, and the same documents damaged (an entry's row, an
// object's strings, a row of a directory's chain, the root's checksum, a
// file cut short, a file that is no store), each of which fails the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/entries/document_inputs.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "support/class_builder.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

// The ERROR lines of a log that name something other than what this session
// lacks: the self-test procedure's templates (an output whose template cannot
// be restored fails the replay by name) and the libraries of the run that
// wrote the document (a link into them leads nowhere).
std::string other_errors(const std::string& log) {
  const char* lacking[] = {"could not be restored", "was not replayed.", "The request failed.",
                           "does not name a library that can hold documents"};
  std::string out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.rfind("ERROR", 0) != 0) continue;
    bool known = false;
    for (const char* l : lacking) known = known || line.find(l) != std::string::npos;
    if (!known) out += line + "\n";
  }
  return out;
}

TEST(DocumentStoreCorpus, ValidDocumentsAreWalkedWholeAndDamagedOnesFail) {
  // The session's classes as a fresh process has them: none an earlier
  // test of this program registered.
  host_classes_reset();
  testing_support::clear_test_classes();
  testing_support::TempLibraries libraries{"documentcorpus"};
  std::string log;
  host_log_capture(&log);
  auto session = std::make_unique<DocumentInputSession>();
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "document_stores"))
    inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = input.filename().string();
    log.clear();
    const Status s = walk_document_input(libraries.root().string(), session->string_manager(), bytes.data(),
                                         bytes.size());
    if (name.rfind("valid-", 0) == 0) {
      EXPECT_EQ(other_errors(log), "") << name << "\n" << log;
      EXPECT_TRUE(!failed(s) || log.find("could not be restored") != std::string::npos) << name << "\n" << log;
    }
    if (name.rfind("damaged-", 0) == 0) {
      EXPECT_TRUE(failed(s)) << name << "\n" << log;
      EXPECT_NE(log.find("ERROR"), std::string::npos) << name << "\n" << log;
    }
    EXPECT_EQ(itemstore_open_handles(), 0) << name;
  }
  session.reset();
  host_log_capture(nullptr);
  host_classes_reset();
  testing_support::clear_test_classes();
}
}  // namespace
