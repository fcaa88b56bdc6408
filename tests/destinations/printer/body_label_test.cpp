// The destination label of each new body in PostScript with marks, read
// back by ghostscript and pdfinfo: every body begins with a named
// destination on the page where its output begins, the second body under a
// new reference, since the anchor named the first already.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/graphics/printer_device.h"
#include "printer_fixture.h"
#include "support/consumers.h"

namespace {
using printer_test::PrinterTest;
using testing_support::have;
using testing_support::run;

// The named destinations pdfinfo -dests lists: page and name, in its order.
std::vector<std::pair<int, std::string>> destinations(const std::string& dests) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream lines(dests);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open != std::string::npos && close > open)
      out.emplace_back(std::atoi(line.c_str()), line.substr(open + 1, close - open - 1));
  }
  return out;
}

TEST_F(PrinterTest, EachBodyBeginsWithADestinationNamedByItsLabel) {
  host_printer_describe(PrinterDescription{});
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("label.ps")),
                     item_i32(attr::postscript, 1), item_i32(attr::pdfmark, 1)}),
            0)
      << log_;
  Object* doc = pso_oda(adapter_)->document;
  ASSERT_NE(doc, nullptr);
  for (const char* text : {"First body", "Second body"}) {
    ASSERT_EQ(::send(adapter_, sel::new_page), 0) << log_;
    ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, text)), 0) << log_;
    ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
  }
  ASSERT_EQ(host_delete(adapter_), 0) << log_;
  adapter_ = nullptr;
  if (!have("ps2pdf") || !have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "ghostscript or poppler-utils missing";
  ASSERT_TRUE(postscript_to_pdf("label"));
  const std::string pdf = (dir_ / "label.pdf").string();
  const auto found = destinations(run("pdfinfo -dests " + pdf));
  ASSERT_EQ(found.size(), 2u) << "one destination a body";
  EXPECT_NE(found[0].second, found[1].second) << "each under its own name";
  const char* bodies[] = {"First body", "Second body"};
  for (size_t b = 0; b < 2; ++b) {
    const std::string k = std::to_string(found[b].first);
    EXPECT_NE(run("pdftotext -f " + k + " -l " + k + " " + pdf + " -").find(bodies[b]), std::string::npos)
        << found[b].second << " is on the page of its body";
  }
}
}  // namespace
