// The family written from docs/destinations.md alone receives the tour's
// tables and its graph through the output statement, and answers every event
// the guide says a family must.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "double_family.h"
#include "host/core/log.h"

namespace {
namespace fs = std::filesystem;
using namespace double_family;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tour with its HTML destination on the double's keyword and without its RTF one.
std::string tour_for_double(const fs::path& file) {
  std::istringstream tour(read_file(fs::path(YOL_SOURCE_DIR) / "examples" / "tour.yol"));
  std::string program, line;
  while (std::getline(tour, line)) {
    if (line == "yol html body='tour.html';") line = "yol pmml body='" + file.string() + "';";
    else if (line == "yol html close;") line = "yol pmml close;";
    else if (line.starts_with("yol rtf")) continue;
    program += line + "\n";
  }
  return program;
}

// The entry of a selector in a class's table (its own or copied from a parent), or null.
const MethodEntry* entry_of(const ClassRecord* cls, int32_t selector) {
  for (const MethodEntry* e = cls->buckets[selector & cls->hash_mask]; e; e = e->next)
    if (e->selector == selector) return e;
  return nullptr;
}

class DoubleFamily : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);  // the shipped styles, as the yol command finds them
    received() = Received{};
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_ = fs::temp_directory_path() / ("yol-double-" + std::to_string(::getpid()));
  std::string log_;
};

TEST_F(DoubleFamily, TheTourReachesTheDoubleThroughTheOutputStatement) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / "tour.txt";
  const std::string program = tour_for_double(file);
  ASSERT_NE(program.find("yol pmml body="), std::string::npos) << "the tour names its HTML file as it did";
  int32_t failed_statements = -1;
  {
    DoubleRoutes routes;
    failed_statements = run_program_text("tour.yol", program, standard_statements());
  }
  EXPECT_EQ(failed_statements, 0) << log_;
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("WARNING"), std::string::npos) << log_;
  const Received& r = received();
  EXPECT_EQ(r.faults, 0);
  EXPECT_EQ(r.adapter_requests.front(), "presentation");
  // The tour's tables: the four numeric types, the awkward values, the masked
  // table, the two fact tables, the table shown after the exclusion and the
  // style case's.
  EXPECT_GE(r.tables, 6) << testing::PrintToString(r.adapter_requests) << testing::PrintToString(r.document_events);
  EXPECT_GT(r.rows, r.tables);
  ASSERT_FALSE(r.cells.empty());
  // Every cell that had a text reached the file, in order, a row a line.
  const std::string written = read_file(file);
  size_t at = 0;
  for (const std::string& cell : r.cells) {
    if (cell.empty()) continue;
    const size_t found = written.find(cell, at);
    ASSERT_NE(found, std::string::npos) << "cell \"" << cell << "\" is not in the file after offset " << at;
    at = found + cell.size();
  }
  EXPECT_NE(written.find(" | \n"), std::string::npos) << written.substr(0, 2000);
  // The tour's graph: the double's graph view (the printer's) drew the
  // picture, and the document wrote where it is.
  EXPECT_EQ(std::count(r.document_events.begin(), r.document_events.end(), "image"), 1)
      << testing::PrintToString(r.document_events);
  EXPECT_NE(written.find(".png"), std::string::npos) << written.substr(0, 2000);
}

// What the guide says a family binds: the events GENDOC.DOCUMENT declares
// for a concrete document (all but the paginated family's), and the six
// requests GENDOC.ODA leaves to a family.
TEST_F(DoubleFamily, TheDoubleBindsWhatTheGuideSaysAFamilyMustBind) {
  DoubleRoutes routes;
  ClassRecord* document = nullptr;
  ASSERT_EQ(host_find_class("PMML", "DOCUMENT", &document), 0) << log_;
  for (const ev::EventName& e : ev::event_names()) {
    if (e.bind != ev::BindAs::declared) continue;
    const MethodEntry* entry = entry_of(document, e.selector);
    ASSERT_NE(entry, nullptr) << e.text;
    EXPECT_NE(entry->callable, nullptr) << e.text << " is answered";
  }
  ClassRecord* adapter = nullptr;
  ASSERT_EQ(host_find_class("PMML", "ODA", &adapter), 0) << log_;
  for (int32_t selector : {sel::presentation, sel::new_body, sel::add_object, sel::end_object, sel::renew,
                           sel::new_page, sel::concrete_adapter_hook}) {
    const MethodEntry* entry = entry_of(adapter, selector);
    ASSERT_NE(entry, nullptr) << wobsels(selector);
    EXPECT_EQ(entry->context, adapter) << wobsels(selector) << " is the family's own";
  }
}

// Outside the test's routes the keyword is the product's again: the model
// destination writes its own file (the declaration; tables are not models),
// and the double hears nothing.
TEST_F(DoubleFamily, WithoutTheRoutesTheKeywordIsNotTheDoubles) {
  fs::create_directories(dir_);
  const std::string program = "yol pmml body='" + (dir_ / "x.txt").string() +
                              "';\nproc yoltest; case yoltable2; run;\nyol pmml close;\n";
  run_program_text("plain.yol", program, standard_statements());
  EXPECT_EQ(received().tables, 0);
  std::ifstream in(dir_ / "x.txt");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.rfind("<?xml", 0), 0u) << written;
  EXPECT_EQ(written.find("<table"), std::string::npos) << written;
}

}  // namespace
