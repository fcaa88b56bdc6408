// Page globals of a printer set-up: options checked against each other, the
// printer kind from the registry driver or the file's ending, the device's
// resolution and margins, reuse by identification, the registry values the
// output changes and puts back.
#include "destinations/generic/gendoc/page_setup.h"
#include "gendoc_fixture.h"
#include "host/printer_device.h"
#include "host/registry.h"
#include "support/temp_libraries.h"

namespace testing_support {
namespace {

class PageSetup : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    for (int32_t n : {236, 322, 323, 324, 325, 326, 333, 334, 339, 361, 380, 381, 382, 383, 384, 665, 666})
      host_message_define(580, n, "M" + std::to_string(n) + " %1 %2");
    host_printer_describe(PrinterDescription{});
    int32_t line = 0;
    ASSERT_EQ(host_registry_load_text("",
                                      "CORE\\PRINTING\nDefault Printer = \"Office\"\nMessages = 1\n"
                                      "CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED\nDriver = QUVPDPSL\n"
                                      "Compression Level = 3\n"
                                      "CORE\\PRINTING\\PRINTERS\\Laser\\ADVANCED\nDriver = QUVPDPCL\n"
                                      "CORE\\PRINTING\\PRINTERS\\Other\\ADVANCED\nDriver = SOMEDRV\n",
                                      &line),
              0)
        << line;
  }
  void TearDown() override {
    host_printer_describe(PrinterDescription{});
    GendocTest::TearDown();
  }
  PageGlobals* setup(GlobalRequest r, Status* s) {
    r.identification = r.identification.empty() ? "Printer" : r.identification;
    return init_global(r, s, nullptr);
  }
  int32_t registry_level(const char* key, const char* value) {
    RegKey k = 0;
    if (xaaopen(nullptr, 0, key, static_cast<int32_t>(std::strlen(key)), &k) != 0) return -99;
    int32_t v = -99, length = 0, kind = 0;
    xaaqval(k, value, static_cast<int32_t>(std::strlen(value)), &v, 4, &length, &kind);
    xaaclos(k);
    return v;
  }
  TempLibraries libraries_{"pagesetup"};
};

TEST_F(PageSetup, OptionTable) {
  struct Case {
    const char* name;
    int32_t options;
    int32_t explicit_mask;
    const char* printer;
    const char* file;
    Status status;
    int32_t kind;
    int32_t flags_on;  // bits that must be set afterwards
    const char* message;
  };
  const Case cases[] = {
      {"PDF turns marks on", pgopt::pdf, 0, "", "", 0, pgkind::pdf, pgopt::pdf_marks | pgopt::own_drivers, ""},
      {"PDF with PDFMARK", pgopt::pdf | pgopt::pdf_marks, pgopt::pdf_marks, "", "", st::reported, 0, 0,
       "M334 PDF PDFMARK"},
      {"HOST with PDFMARK", pgopt::pdf_marks | pgopt::host_printing, 0, "x", "", st::reported, 0, 0,
       "M334 HOST PDFMARK"},
      {"PS with PRINTER=", pgopt::postscript, 0, "Laser", "", st::reported, 0, 0, "M334 PS PRINTER="},
      {"PDF and PCL", pgopt::pdf | pgopt::pcl, 0, "", "", st::reported, 0, 0, "M334 PDF PCL"},
      {"marks alone turn PostScript on", pgopt::pdf_marks, 0, "", "", 0, pgkind::postscript, pgopt::postscript, ""},
      {"driver QUVPDPCL is PCL", 0, 0, "Laser", "", 0, pgkind::pcl, pgopt::own_drivers, ""},
      {"unknown driver, path ending lj", 0, 0, "Other", "/tmp/out.lj", 0, pgkind::pcl, pgopt::path, ""},
      {"unknown driver, path ending pdf", 0, 0, "Other", "/tmp/out.PDF", 0, pgkind::pdf, pgopt::path, ""},
      {"default printer from the registry", 0, 0, "", "", 0, pgkind::postscript, 0, ""},
  };
  for (const Case& c : cases) {
    log_.clear();
    GlobalRequest r;
    r.options = c.options;
    r.explicit_mask = c.explicit_mask;
    r.printer = c.printer;
    r.file = c.file;
    Status s = 0;
    PageGlobals* g = setup(r, &s);
    EXPECT_EQ(s, c.status) << c.name;
    if (*c.message) {
      EXPECT_NE(log_.find(c.message), std::string::npos) << c.name << "\n" << log_;
    }
    if (c.status == 0) {
      ASSERT_NE(g, nullptr) << c.name;
      EXPECT_EQ(g->kind, c.kind) << c.name;
      EXPECT_EQ(g->flags & c.flags_on, c.flags_on) << c.name;
      term_global(g);
    } else {
      EXPECT_EQ(g, nullptr) << c.name;
    }
    EXPECT_EQ(find_global("Printer"), nullptr) << c.name;
  }
}

TEST_F(PageSetup, ResolutionAndMargins) {
  PrinterDescription d;
  d.ppmm_x = d.ppmm_y = 11.811;
  d.margins_mm[0] = 10;  // requested
  d.minimum_mm[1] = 20;  // the device's minimum wins over the default
  host_printer_describe(d);
  Status s = 0;
  PageGlobals* g = setup({}, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->res_x, 300);
  EXPECT_EQ(g->res_mean, 300);
  EXPECT_EQ(g->margins[0], 118);
  EXPECT_EQ(g->margins[1], 236);
  EXPECT_EQ(g->margins[2], 75) << "a defaulted margin is a quarter of the resolution";
  term_global(g);

  GlobalRequest rtf;
  rtf.options = pgopt::rtf_measure;
  rtf.resolution = 1440;
  g = setup(rtf, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->res_x, 1440);
  EXPECT_DOUBLE_EQ(g->scale_x, 1440 / 300.0);
  term_global(g);
}

TEST_F(PageSetup, NoPrinterIsAnAnswer) {
  PrinterDescription d;
  d.no_printer = true;
  host_printer_describe(d);
  Status s = 0;
  EXPECT_EQ(setup({}, &s), nullptr);
  EXPECT_EQ(s, st::reported);
  EXPECT_NE(log_.find("M236"), std::string::npos);
}

TEST_F(PageSetup, OverlongPrinterOptionIsAnswered) {
  ASSERT_EQ(host_option_set("PRINTERPATH", std::string(1100, 'p')), 0);
  Status s = 0;
  EXPECT_EQ(setup({}, &s), nullptr);
  EXPECT_EQ(s, st::reported);
  EXPECT_NE(log_.find("PRINTER in option overlong"), std::string::npos) << log_;
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1) << "nothing changed stays changed";
}

TEST_F(PageSetup, ReuseByIdentification) {
  Status s = 0;
  GlobalRequest first;
  first.options = pgopt::pdf;
  PageGlobals* g = setup(first, &s);
  ASSERT_NE(g, nullptr);
  GlobalRequest again;
  again.options = pgopt::reuse | pgopt::contents;
  again.explicit_mask = pgopt::contents;
  log_.clear();
  EXPECT_EQ(setup(again, &s), g);
  EXPECT_EQ(g->uses, 2);
  EXPECT_NE(log_.find("M665 CONTENTS"), std::string::npos) << log_;
  term_global(g);
  EXPECT_EQ(find_global("Printer"), g);
  term_global(g);
  EXPECT_EQ(find_global("Printer"), nullptr);
}

TEST_F(PageSetup, RegistryValuesArePutBack) {
  Status s = 0;
  GlobalRequest bad;
  bad.compression = 12;
  PageGlobals* g = setup(bad, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(log_.find("M666 12"), std::string::npos);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 6);
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 0);
  term_global(g);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 3);
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1);

  // A set-up that fails after changing them puts them back too.
  PrinterDescription d;
  d.no_printer = true;
  host_printer_describe(d);
  EXPECT_EQ(setup({}, &s), nullptr);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 3);
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1);
}

}  // namespace
}  // namespace testing_support
