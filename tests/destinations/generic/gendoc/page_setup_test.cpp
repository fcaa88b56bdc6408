// Page globals of a printer set-up: options checked against each other, the
// printer kind from the registry driver or the file's ending, the device's
// resolution and margins, reuse by identification, the registry values the
// output changes and puts back, where the output goes.
#include "destinations/generic/include/gendoc/page_setup.h"
#include "gendoc_fixture.h"
#include "host/stores/filerefs.h"
#include "host/graphics/printer_device.h"
#include "host/stores/registry.h"
#include "host/services/results.h"
#include "host/core/tasks.h"
#include "support/temp_libraries.h"
#include "yol/include/file_notice.h"

namespace testing_support {
namespace {

// Gives each test the same messages, printer description and registry, so that a chosen printer,
// kind or note can be traced to the one thing the test changes.
class PageSetup : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    // Each message is defined as its number and its two arguments. A logged "M334 PDF PDFMARK"
    // therefore proves which message was issued and also which two options it named.
    for (int32_t n : {236, 322, 323, 324, 325, 326, 327, 333, 334, 339, 342, 343, 361, 380, 381, 382, 383, 384,
                      391, 665, 666})
      host_message_define(580, n, "M" + std::to_string(n) + " %1 %2");
    host_printer_describe(PrinterDescription{});
    int32_t line = 0;
    // Office is the default printer, with a PostScript driver, and Laser has a PCL one. Other has
    // a driver the set-up doesn't know, while Disk and Queue have an output but no driver, so for
    // these the kind can come only from a file's ending. A load error leaves the offending line in
    // line.
    ASSERT_EQ(host_registry_load_text("",
                                      "CORE\\PRINTING\nDefault Printer = \"Office\"\nMessages = 1\n"
                                      "CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED\nDriver = QUVPDPSL\n"
                                      "Compression Level = 3\n"
                                      "CORE\\PRINTING\\PRINTERS\\Laser\\ADVANCED\nDriver = QUVPDPCL\n"
                                      "CORE\\PRINTING\\PRINTERS\\Other\\ADVANCED\nDriver = SOMEDRV\n"
                                      "CORE\\PRINTING\\PRINTERS\\Disk\\PRINTER SETUP\\OUTPUT\n"
                                      "Device type = \"disk\"\nDestination = \"/tmp/yol-disk-out.pcl\"\n"
                                      "CORE\\PRINTING\\PRINTERS\\Queue\\PRINTER SETUP\\OUTPUT\n"
                                      "Device type = \"PRINTER\"\nDestination = \"lp0\"\n",
                                      &line),
              0)
        << line;
  }
  void TearDown() override {
    // Puts the default description back, so that a missing printer or a device name set by one
    // test doesn't reach the next.
    host_printer_describe(PrinterDescription{});
    GendocTest::TearDown();
  }
  // Takes the request by value because it fills in the identification. Requests that leave it
  // empty share the name "Printer", which the tests then pass to find_global and expect in
  // messages such as "M361 Printer".
  PageGlobals* setup(GlobalRequest r, Status* s) {
    r.identification = r.identification.empty() ? "Printer" : r.identification;
    return init_global(r, s, nullptr);
  }
  // Reads an integer value back from the registry. The answer -99 stands for a key that can't be
  // opened or a value that isn't delivered, and can't be mistaken for the levels 0 to 12 the tests
  // use.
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

// Each case sets up one combination under the same identification. A refused combination must give
// no record, st::reported and a message naming the two options in conflict; an accepted one must
// give the printer kind and the flags the set-up derived.
TEST_F(PageSetup, OptionTable) {
  struct Case {
    const char* name;
    int32_t options;
    // Marks the options the caller gave on purpose. PDF alone turns the marks on by itself, but
    // PDF with the marks given explicitly is refused with "M334 PDF PDFMARK".
    int32_t explicit_mask;
    const char* printer;
    const char* file;
    Status status;
    int32_t kind;
    int32_t flags_on;  // bits that must be set afterwards
    // An empty text means that the log isn't checked. Host printing shows that a message can also
    // come with a successful set-up.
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
      {"host printing", pgopt::host_printing, 0, "", "", 0, 0, pgopt::host_printing, "M361 Printer"},
      {"host printing with PRINTER=", pgopt::host_printing, 0, "Laser", "", st::reported, 0, 0, "M333 PRINTER="},
      {"host printing with FILE=", pgopt::host_printing, 0, "", "/tmp/x.ps", st::reported, 0, 0, "M333 FILE="},
      {"host printing and own drivers", pgopt::host_printing | pgopt::own_drivers, 0, "", "", st::reported, 0, 0,
       "M334 HOST QUV"},
      {"display with FILE=", pgopt::display, 0, "", "/tmp/x.ps", st::reported, 0, 0, "M334 DISPLAY FILE="},
  };
  for (const Case& c : cases) {
    // The log is shared by the cases, so an old message would satisfy a later search if it weren't
    // cleared.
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
      // Tests only the listed bits, since the set-up may turn on others as well.
      EXPECT_EQ(g->flags & c.flags_on, c.flags_on) << c.name;
      term_global(g);
    } else {
      EXPECT_EQ(g, nullptr) << c.name;
    }
    // Holds after both outcomes: term_global gave back the one use, and a refused set-up must not
    // leave a record behind. The next case needs this, as it asks for the same identification.
    EXPECT_EQ(find_global("Printer"), nullptr) << c.name;
  }
}

TEST_F(PageSetup, ResolutionAndMargins) {
  PrinterDescription d;
  // 11.811 dots per millimetre times 25.4 is 299.9994, which must come out as 300 dots per inch
  // and not be cut to 299.
  d.ppmm_x = d.ppmm_y = 11.811;
  d.margins_mm[0] = 10;  // requested
  d.minimum_mm[1] = 20;  // the device's minimum wins over the default
  host_printer_describe(d);
  Status s = 0;
  PageGlobals* g = setup({}, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->res_x, 300);
  EXPECT_EQ(g->res_mean, 300);
  // The requested 10 mm times 11.811 is 118.11, rounded to 118 dots.
  EXPECT_EQ(g->margins[0], 118);
  // Without the minimum this margin would default to 75 dots, as the one below does; 20 mm times
  // 11.811 is 236.22, so the device's 236 replaces it.
  EXPECT_EQ(g->margins[1], 236);
  EXPECT_EQ(g->margins[2], 75) << "a defaulted margin is a quarter of the resolution";
  term_global(g);

  GlobalRequest rtf;
  rtf.options = pgopt::rtf_measure;
  rtf.resolution = 1440;
  g = setup(rtf, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->res_x, 1440);
  // The requested 1440 becomes the resolution, and the scale keeps its ratio to the device's own
  // 300, here 4.8.
  EXPECT_DOUBLE_EQ(g->scale_x, 1440 / 300.0);
  term_global(g);
}

// A missing printer is an ordinary failure: the caller gets null and st::reported, and the log
// holds the message.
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
  // The option is longer than the set-up accepts. The failure must be reported by name and must
  // leave no record.
  ASSERT_EQ(host_option_set("PRINTERPATH", std::string(1100, 'p')), 0);
  Status s = 0;
  EXPECT_EQ(setup({}, &s), nullptr);
  EXPECT_EQ(s, st::reported);
  EXPECT_NE(log_.find("PRINTER in option overlong"), std::string::npos) << log_;
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1) << "nothing changed stays changed";
}

// A second set-up with the reuse option and the same identification gets the existing record and
// adds a use. Each set-up must be matched by one term_global, and the record goes with the last.
TEST_F(PageSetup, ReuseByIdentification) {
  Status s = 0;
  GlobalRequest first;
  first.options = pgopt::pdf;
  PageGlobals* g = setup(first, &s);
  ASSERT_NE(g, nullptr);
  GlobalRequest again;
  again.options = pgopt::reuse | pgopt::contents;
  // The first set-up didn't ask for contents, so asking for it explicitly on reuse gives the note
  // M665 naming the option. The request still succeeds.
  again.explicit_mask = pgopt::contents;
  log_.clear();
  EXPECT_EQ(setup(again, &s), g);
  EXPECT_EQ(g->uses, 2);
  EXPECT_NE(log_.find("M665 CONTENTS"), std::string::npos) << log_;
  term_global(g);
  // One use is left after the first release, so the record can still be found and g is still valid
  // for the second.
  EXPECT_EQ(find_global("Printer"), g);
  term_global(g);
  EXPECT_EQ(find_global("Printer"), nullptr);
}

TEST_F(PageSetup, RegistryValuesArePutBack) {
  Status s = 0;
  GlobalRequest bad;
  // A level of 12 isn't accepted. The set-up notes it with M666 and goes on with 6, so the
  // registry value runs from 3 to 6 and back to 3 when the record goes.
  bad.compression = 12;
  PageGlobals* g = setup(bad, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(log_.find("M666 12"), std::string::npos);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 6);
  // Messages is held at 0 while the set-up lives and returns to the fixture's 1 afterwards.
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 0);
  term_global(g);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 3);
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1);

  // A set-up that fails after changing them puts them back too.
  PrinterDescription d;
  // With no printer the set-up fails and returns no record, so there is no term_global to restore
  // the values. The set-up itself has to do it.
  d.no_printer = true;
  host_printer_describe(d);
  EXPECT_EQ(setup({}, &s), nullptr);
  EXPECT_EQ(registry_level("CORE\\PRINTING\\PRINTERS\\Office\\ADVANCED", "Compression Level"), 3);
  EXPECT_EQ(registry_level("CORE\\PRINTING", "Messages"), 1);
}

// Where the output goes, case by case: the printer and file chosen, the
// printer-path option read (a printer's name, or a target this system wrote)
// and put back, the note written, the device opened.
TEST_F(PageSetup, TargetTable) {
  const std::string out = (libraries_.root() / "out.ps").string();
  const std::string lj = (libraries_.root() / "t.lj").string();
  // A fileref is a field of exactly 8 bytes, padded with blanks and without a terminator. The case
  // that asks for "psout" finds this one, so case is ignored, but the target keeps the name as it
  // was typed.
  char ref[8] = {'P', 'S', 'O', 'U', 'T', ' ', ' ', ' '};
  ASSERT_EQ(xxrasgn(ref, out), 0);
  char device_ref[8] = {'L', 'P', 'T', '9', ' ', ' ', ' ', ' '};
  ASSERT_EQ(xxrasgn(device_ref, lj), 0);
  struct Case {
    const char* name;
    int32_t options;
    const char* printer;
    const char* file;
    // Null and set are kept apart because the option must be found unset again after a case that
    // never set it.
    const char* path_option;  // null: not set
    bool device_named;        // the host printer device is "LPT9"
    bool no_printer;
    Status status;
    const char* printer_chosen;
    std::string file_chosen;
    int32_t file_bits;  // pgopt::fileref or pgopt::path
    int32_t kind;
    std::string target;
    // The empty text is a check of its own: the log may then hold nothing that starts with M32.
    const char* note;  // a message the log holds ("" none of 322 to 326)
  };
  // The rows go from the plain choices to those where sources compete. A printer in the request or
  // the option comes before the registry default, and a file in the request before the host
  // device's fileref. An option in parentheses is read as a whole target: 'Dis''k' is read as
  // Dis'k and written again as "Dis'k", where only a double quote has to be doubled, as a"b shows.
  const Case cases[] = {
      {"display", pgopt::display, "", "", nullptr, false, false, 0, "Office", "", 0, pgkind::postscript,
       "(\"Office\")", "M326"},
      {"measuring", pgopt::rtf_measure, "", "", nullptr, false, false, 0, "RTF MEASUREMENT", "", 0, pgkind::unknown,
       "(\"RTF MEASUREMENT\")", ""},
      {"no printer", 0, "", "", nullptr, false, true, st::reported, "", "", 0, 0, "", "M236"},
      {"registry printer with its driver", 0, "Laser", "", nullptr, false, false, 0, "Laser", "", 0, pgkind::pcl,
       "(\"Laser\")", "M324 Laser"},
      {"default printer", 0, "", "", nullptr, false, false, 0, "Office", "", 0, pgkind::postscript, "(\"Office\")",
       "M324 Office"},
      {"output path", 0, "Other", lj.c_str(), nullptr, false, false, 0, "Other", lj, pgopt::path, pgkind::pcl,
       "(\"Other\" \"" + lj + "\")", "M323 Other"},
      {"output fileref", pgopt::fileref, "", "psout", nullptr, false, false, 0, "Office", out, pgopt::fileref,
       pgkind::postscript, "(\"Office\" psout   )", "M323 Office"},
      {"unassigned fileref", pgopt::fileref, "", "nosuch", nullptr, false, false, st::reported, "", "", 0, 0, "",
       "M342 nosuch"},
      {"registry output to disk", 0, "Disk", "", nullptr, false, false, 0, "Disk", "/tmp/yol-disk-out.pcl",
       pgopt::path, pgkind::pcl, "(\"Disk\" \"/tmp/yol-disk-out.pcl\")", "M323 Disk"},
      {"registry output to a queue is no file", 0, "Queue", "", nullptr, false, false, 0, "Queue", "", 0,
       pgkind::unknown, "(\"Queue\")", "M324 Queue"},
      {"option names a printer, the device a fileref", 0, "", "", "Laser", true, false, 0, "Laser", lj,
       pgopt::fileref, pgkind::pcl, "(\"Laser\" LPT9    )", "M323 Laser"},
      {"a file text wins over the device", 0, "", out.c_str(), "Laser", true, false, 0, "Laser", out, pgopt::path,
       pgkind::pcl, "(\"Laser\" \"" + out + "\")", "M323 Laser"},
      {"option holds a target", 0, "", "", "('Dis''k' \"/tmp/a b.pdf\")", false, false, 0, "Dis'k", "/tmp/a b.pdf",
       pgopt::path, pgkind::pdf, "(\"Dis'k\" \"/tmp/a b.pdf\")", "M323 Dis'k"},
      {"target without its parenthesis", 0, "", "", "(\"Laser\" psout", false, false, st::reported, "", "", 0, 0,
       "", ""},
      {"quotes in a printer name are doubled", 0, "a\"b", "", nullptr, false, false, 0, "a\"b", "", 0,
       pgkind::unknown, "(\"a\"\"b\")", "M324 a\"b"},
  };
  for (const Case& c : cases) {
    log_.clear();
    // Starts each case without options. SYSPRINT is then set to a known value to show that the
    // set-up leaves it, or puts it back, as it was.
    host_options_reset();
    if (c.path_option) {
      ASSERT_EQ(host_option_set("PRINTERPATH", c.path_option), 0) << c.name;
    }
    ASSERT_EQ(host_option_set("SYSPRINT", "sys"), 0);
    PrinterDescription d;
    d.no_printer = c.no_printer;
    // Copies exactly 8 bytes with the blanks, the same form in which the fileref LPT9 was assigned
    // above.
    if (c.device_named) std::memcpy(d.device_name, "LPT9    ", 8);
    host_printer_describe(d);
    GlobalRequest r;
    r.options = c.options;
    r.printer = c.printer;
    r.file = c.file;
    Status s = 0;
    // Drops earlier notices, so that the count after term_global belongs to this case.
    host_results_take();
    PageGlobals* g = setup(r, &s);
    EXPECT_EQ(s, c.status) << c.name << "\n" << log_;
    if (*c.note) {
      EXPECT_NE(log_.find(c.note), std::string::npos) << c.name << "\n" << log_;
    } else {
      EXPECT_EQ(log_.find("M32"), std::string::npos) << c.name << "\n" << log_;
    }
    std::string option;
    // Checked while the record is still open: the option names the target only during the opening
    // of the device, so by now it must be back to the case's text, or unset if the case set none.
    EXPECT_EQ(xoptcgt("PRINTERPATH", &option) == 0, c.path_option != nullptr) << c.name << " put back";
    if (c.path_option) {
      EXPECT_EQ(option, c.path_option) << c.name;
    }
    EXPECT_EQ(xoptcgt("SYSPRINT", &option), 0);
    EXPECT_EQ(option, "sys") << c.name;
    if (c.status != 0) {
      EXPECT_EQ(g, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(g, nullptr) << c.name;
    EXPECT_EQ(std::string(g->printer.text, static_cast<size_t>(g->printer.length)), c.printer_chosen) << c.name;
    // The text may be null when no file was chosen, and a string can't be built from a null
    // pointer.
    EXPECT_EQ(std::string(g->file_path.text ? g->file_path.text : "", static_cast<size_t>(g->file_path.length)),
              c.file_chosen)
        << c.name;
    // Only the two bits that tell how the file was named are compared, and exactly, so a wrong
    // second bit fails too.
    EXPECT_EQ(g->flags & (pgopt::fileref | pgopt::path), c.file_bits) << c.name;
    EXPECT_EQ(g->kind, c.kind) << c.name;
    EXPECT_EQ(std::string(g->target.text, static_cast<size_t>(g->target.length)), c.target) << c.name;
    const auto* device = static_cast<const PrinterDevice*>(g->drawing_device);
    ASSERT_NE(device, nullptr) << c.name;
    // Compares the whole flags value: an ordinary output device must carry none, and the display
    // and measuring devices just their own.
    EXPECT_EQ(device->flags, c.options == pgopt::display   ? gdev::display
                             : c.options == pgopt::rtf_measure ? gdev::measuring
                                                               : 0)
        << c.name;
    // A file of a known kind is announced when it opens and when it is done.
    const bool announced = !c.file_chosen.empty() && c.kind != pgkind::unknown;
    // The notice says how the file was named, so a file found through a fileref is announced
    // differently from one given as a path, even if the path in the record is the same.
    const int32_t notice_kind = c.file_bits == pgopt::fileref ? filenotice::by_fileref : filenotice::by_path;
    // The notices are taken only after this call because the second one is sent when the record
    // ends.
    term_global(g);
    const auto notices = host_results_take();
    ASSERT_EQ(notices.size(), announced ? 2u : 0u) << c.name;
    for (size_t k = 0; k < notices.size(); ++k) {
      int32_t kind = 0;
      std::string path;
      EXPECT_EQ(notices[k].cls, filenotice::message_class) << c.name;
      EXPECT_EQ(notices[k].arg, k == 0 ? filenotice::opened : filenotice::finished) << c.name;
      ASSERT_TRUE(file_notice_read(notices[k].record, &kind, &path)) << c.name;
      EXPECT_EQ(kind, notice_kind) << c.name;
      EXPECT_EQ(path, c.file_chosen) << c.name;
    }
  }
  // The assignments aren't part of a set-up and don't end with one, so the test lets them go
  // itself.
  EXPECT_EQ(xxrdasg(ref), 0);
  EXPECT_EQ(xxrdasg(device_ref), 0);
}

// A file device whose output fails at its close, as a full disk does: the
// back end ends (and its file goes), and the close answers the failure.
Status (*real_close)(PrinterDevice*) = nullptr;
// Stands in for the device's close. It runs the saved function first, so the back end still
// releases what it holds, and then answers the failure whatever that function returned. The saved
// pointer is a global because the close function receives only the device.
Status close_on_a_full_disk(PrinterDevice* device) {
  if (real_close) real_close(device);
  return gdev::write_failed;
}

// The file is closed before anything claims it: pages are reported and the
// file announced finished only when the close wrote it whole; a close that
// failed names the file and answers the failure.
TEST_F(PageSetup, AFileIsReportedOnlyOnceItsCloseWroteItWhole) {
  // Runs the same set-up twice, first with a close that works and then with one that fails, so
  // that the differences below come from the close alone.
  for (const bool full : {false, true}) {
    log_.clear();
    const std::string out = (libraries_.root() / "pages.ps").string();
    GlobalRequest r;
    r.file = out;
    Status s = 0;
    host_results_take();
    PageGlobals* g = setup(r, &s);
    ASSERT_NE(g, nullptr) << log_;
    // Gives the record a page count, which the closing message must show as "M380 Printer 2".
    g->pages[0] = 2;
    auto* device = static_cast<PrinterDevice*>(g->drawing_device);
    ASSERT_NE(device, nullptr);
    if (full) {
      real_close = device->close;
      device->close = close_on_a_full_disk;
    }
    EXPECT_EQ(term_global(g), full ? gdev::write_failed : 0) << full;
    // Cleared only after term_global, which is where the close runs.
    real_close = nullptr;
    // Both sides are truth values: the pages must be reported exactly when the close succeeded,
    // and the error naming the file exactly when it failed.
    EXPECT_EQ(log_.find("M380 Printer 2") != std::string::npos, !full) << log_;
    EXPECT_EQ(log_.find("The file " + out + " could not be opened: it could not be written whole.") != std::string::npos,
              full)
        << log_;
    const auto notices = host_results_take();
    // The opened notice was already sent during the set-up and appears in both runs. Only the
    // finished one depends on the close, so a failure leaves one notice instead of two.
    ASSERT_EQ(notices.size(), full ? 1u : 2u) << full;
    EXPECT_EQ(notices.back().arg, full ? filenotice::opened : filenotice::finished) << full;
  }
}

// A path is given a fileref of its own for the output, let go at the end.
TEST_F(PageSetup, PathGetsAFilerefOfItsOwn) {
  const std::string out = (libraries_.root() / "own.ps").string();
  GlobalRequest r;
  r.file = out;
  Status s = 0;
  PageGlobals* g = setup(r, &s);
  ASSERT_NE(g, nullptr) << log_;
  EXPECT_EQ(g->fileref_assigned, 1);
  // Copied out before term_global, since the record is gone when the name is looked up again. The
  // field has 8 bytes and no terminator to rely on.
  const std::string ref(g->fileref, 8);
  std::string path;
  ASSERT_EQ(xxrpath(g->fileref, &path), 0);
  EXPECT_EQ(path, out);
  term_global(g);
  EXPECT_NE(xxrpath(ref.data(), &path), 0) << "the fileref goes with the set-up";
}

// While the device opens the printer-path option names the target; when it
// names it already nothing changes and a note says so.
TEST_F(PageSetup, PathOptionAlreadyNamingTheTarget) {
  // This is the very text the set-up would write for the printer Laser, so the option needs no
  // change. M391 says so, and path_option stays 0.
  ASSERT_EQ(host_option_set("PRINTERPATH", "(\"Laser\")"), 0);
  Status s = 0;
  PageGlobals* g = setup({}, &s);
  ASSERT_NE(g, nullptr) << log_;
  EXPECT_NE(log_.find("M391"), std::string::npos) << log_;
  EXPECT_EQ(g->path_option, 0);
  term_global(g);
  // The printer path still names the target, so the second set-up meets the same condition and
  // only the GENERIC option accounts for the missing note.
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  log_.clear();
  g = setup({}, &s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(log_.find("M391"), std::string::npos) << "GENERIC keeps it quiet";
  term_global(g);
}

// PDF marks need a driver that can write them.
TEST_F(PageSetup, MarksWithAnUnknownDriver) {
  const struct {
    const char* printer;
    bool noted;
  } cases[] = {{"Other", true}, {"Laser", false}, {"Nodriver", false}};
  // Other is noted because its driver is there but unknown. Laser has a known driver, and Nodriver
  // has no registry entry at all, so there is no driver to object to. The note never stops the
  // set-up.
  for (const auto& c : cases) {
    log_.clear();
    GlobalRequest r;
    r.options = pgopt::pdf_marks;
    r.printer = c.printer;
    Status s = 0;
    PageGlobals* g = setup(r, &s);
    ASSERT_NE(g, nullptr) << c.printer << log_;
    EXPECT_EQ(log_.find("M339") != std::string::npos, c.noted) << c.printer << "\n" << log_;
    term_global(g);
  }
}

// The newest set-up's record, device and device information are named values;
// each record that goes hands them back to the one before it, in any order.
TEST_F(PageSetup, NewestDeviceIsNamed) {
  // Looks a name up in the current context and turns the stored 64-bit value back into a pointer.
  // A name that doesn't exist gives null, the same answer as a stored zero.
  auto named = [](const char* name) {
    int64_t v = 0;
    return xytngl(host_current_context(), 0, name, static_cast<int32_t>(std::strlen(name)), &v) == 0
               ? reinterpret_cast<void*>(v)
               : nullptr;
  };
  Status s = 0;
  // Three identifications give three separate records; the fixture's default name would have made
  // them one and the same.
  GlobalRequest a, b, c;
  a.identification = "A";
  b.identification = "B";
  c.identification = "C";
  PageGlobals* ga = setup(a, &s);
  PageGlobals* gb = setup(b, &s);
  PageGlobals* gc = setup(c, &s);
  ASSERT_TRUE(ga && gb && gc);
  EXPECT_EQ(named("YOL_ANY_GLOBAL"), gc);
  EXPECT_EQ(named("YOL_EASEL"), gc->drawing_device);
  EXPECT_EQ(named("YOL_DEVICE_INFO"), gc->device_info);
  PrinterDescription info;
  // Copied into a local description, so that its fields can be read whatever the alignment of the
  // block.
  std::memcpy(&info, gc->device_info, sizeof info);
  EXPECT_DOUBLE_EQ(info.width_mm, PrinterDescription{}.width_mm) << "the device's information block is copied";
  // Nothing visible changes yet, since C is still the newest. The link behind it must skip the
  // released record, though, or ending C would hand the names to a record that no longer exists.
  term_global(gb);  // from the middle: C now goes back to A
  EXPECT_EQ(named("YOL_ANY_GLOBAL"), gc);
  term_global(gc);
  EXPECT_EQ(named("YOL_ANY_GLOBAL"), ga);
  EXPECT_EQ(named("YOL_EASEL"), ga->drawing_device);
  term_global(ga);
  // With the last record gone the names must not keep pointers to it or to its device.
  EXPECT_EQ(named("YOL_ANY_GLOBAL"), nullptr);
  EXPECT_EQ(named("YOL_EASEL"), nullptr);
}

// A measuring set-up taken again measures on a second device and draws on the
// first; both close with the record.
TEST_F(PageSetup, MeasuringAgainOpensAMeasuringDevice) {
  GlobalRequest r;
  r.options = pgopt::rtf_measure;
  Status s = 0;
  PageGlobals* g = setup(r, &s);
  ASSERT_NE(g, nullptr);
  // The first use has a single device that serves for both measuring and drawing.
  EXPECT_EQ(g->measuring_device, g->drawing_device);
  // The same request without the reuse option still finds the record here, and this second use is
  // what opens the separate measuring device.
  EXPECT_EQ(setup(r, &s), g);
  ASSERT_NE(g->measuring_device, g->drawing_device);
  EXPECT_EQ(static_cast<PrinterDevice*>(g->measuring_device)->flags, gdev::measuring);
  // Two set-ups took the record, so it takes two calls to end it and close both devices.
  term_global(g);
  term_global(g);
  EXPECT_EQ(find_global("Printer"), nullptr);
}

}  // namespace
}  // namespace testing_support
