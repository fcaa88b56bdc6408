// The PDF mark writer: the pieces of a mark in order, body and page
// coordinates, keyless array items, kinds it does not know, the escaping of
// strings and names, the nesting limit, and the record handed whole to a
// device that writes PDF itself.
#include "destinations/printer/pages/pdf_marks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/pages/page_rules.h"
#include "host/graphics/draw_device.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/graphics/printer_device.h"
#include "support/consumers.h"

namespace {

// The item keeps the key as a pointer with its length, so the characters have to outlive it; the
// tests pass literals. The value stays unset, and callers fill in the member that fits the kind.
PdfmarkItem item(const char* key, int32_t kind) {
  PdfmarkItem it;
  it.key = key;
  it.key_length = static_cast<int32_t>(std::strlen(key));
  it.value_kind = kind;
  return it;
}
// The text goes in as pointer and length, since a string_view need not end in a zero byte. What it
// views must live until the pieces are built.
PdfmarkItem text(const char* key, int32_t kind, std::string_view value) {
  PdfmarkItem it = item(key, kind);
  it.value.text = value.data();
  it.extra.length = size32(value.size());
  return it;
}

// A letter page at 72 units per inch: margins of an inch, the body 612 - 144
// wide and 792 - 144 high.
std::unique_ptr<PageGlobals> letter() {
  // At 72 units per inch one unit is one PostScript point, so expected coordinates differ from the
  // input only by the margins and the upward y axis, not by a scale.
  auto g = std::make_unique<PageGlobals>();
  g->res_x = g->res_y = 72;
  g->margins[0] = g->margins[1] = g->margins[2] = g->margins[3] = 72;
  g->printable_width = 468;
  g->printable_height = 648;
  return g;
}

// For specs that must succeed: a failing status is a test failure here. A test that expects an
// error calls pdfmark_pieces itself. g may be null when no item holds coordinates.
std::vector<std::string> pieces(const PageGlobals* g, const PdfmarkSpec& spec) {
  Status s = 0;
  std::vector<std::string> out = pdfmark_pieces(g, spec, &s);
  EXPECT_EQ(s, 0);
  return out;
}

TEST(PdfMarks, DestinationIsNinePiecesInOrder) {
  auto g = letter();
  PdfmarkItem point = item("XYZ", markvalue::view);
  // Measured from the body's top left corner, downwards. On the page x is 72 + 10 = 82 and y,
  // counted up from the sheet's bottom, is 72 + 648 - 20 = 700.
  point.value.point = {10, 20};
  point.extra.zoom = 0;
  PdfmarkItem view = item("View", markvalue::list);
  view.value.items = &point;
  view.extra.count = 1;
  // The array copies view, but the copy still points at the local point, so view must be complete
  // by now and point must stay in scope until the pieces are made.
  const PdfmarkItem items[] = {text("Dest", markvalue::name, "IDX1"), view};
  PdfmarkSpec spec;
  spec.kind = markkind::dest;
  spec.items = items;
  spec.item_count = 2;
  EXPECT_EQ(pieces(g.get(), spec), (std::vector<std::string>{"[", "/Dest", "/IDX1", "/View", "[", "/XYZ",
                                                               "82.0 700.0 0", "]", "/DEST pdfmark"}));
}

TEST(PdfMarks, RectanglesInBodyAndPageCoordinates) {
  auto g = letter();
  PdfmarkItem rect = item("Rect", markvalue::rect);
  rect.value.point = {10, 20};
  rect.extra.size = {100, 30};
  PdfmarkItem view = item("View", markvalue::list);
  view.value.items = &rect;
  view.extra.count = 1;
  // The same rectangle is written twice. On its own it is in body coordinates with brackets: y
  // runs from 648 - 20 - 30 = 598 to 628. Inside the list it is in page coordinates, 72 more each
  // way (82, 670, 182, 700), and the list supplies the brackets.
  const PdfmarkItem items[] = {rect, view};
  PdfmarkSpec spec;
  spec.kind = markkind::ann;
  spec.items = items;
  spec.item_count = 2;
  // The subtype is no item; it comes out after all of them, just before the closing operator.
  spec.subtype = "Link";
  spec.subtype_length = 4;
  EXPECT_EQ(pieces(g.get(), spec),
            (std::vector<std::string>{"[", "/Rect", "[10.0 598.0 110.0 628.0]", "/View", "[", "/Rect",
                                      "82.0 670.0 182.0 700.0", "]", "/Subtype /Link", "/ANN pdfmark"}));
}

TEST(PdfMarks, ArraysAreKeylessAndUnknownKindsWriteTheKeyAlone) {
  PdfmarkItem one = item("ignored", markvalue::integer);
  one.value.integer = 2;
  PdfmarkItem real = item("also", markvalue::real);
  real.value.real = 0.5;
  // Between array_start and array_end only the values are written, so the keys "ignored" and
  // "also" must not show up, nor the "x" of the end item. Kind 11 leaves just "/Odd", and the raw
  // value passes without added parentheses or escapes.
  const PdfmarkItem items[] = {item("Border", markvalue::array_start), one, real, item("x", markvalue::array_end),
                               item("Odd", 11), text("Title", markvalue::raw, "(as given)")};
  PdfmarkSpec spec;
  spec.kind = markkind::out;
  spec.items = items;
  spec.item_count = 6;
  EXPECT_EQ(pieces(nullptr, spec), (std::vector<std::string>{"[", "/Border", "[", "2", "0.5", "]", "/Odd", "/Title",
                                                              "(as given)", "/OUT pdfmark"}));
}

// Texts from users cannot end a string early or break out of a name.
TEST(PdfMarks, StringsAndNamesAreEscaped) {
  // Parentheses and backslashes get a backslash; bytes outside printable ASCII become three octal
  // digits each, so the two UTF-8 bytes C3 A9 turn into \303\251 and the newline into \012.
  const std::pair<std::string_view, std::string> strings[] = {
      {"plain", "(plain)"},
      {"a (b", "(a \\(b)"},
      {"close) /S /Launch", "(close\\) /S /Launch)"},
      {"back\\", "(back\\\\)"},
      {"caf\xc3\xa9\n", "(caf\\303\\251\\012)"},
  };
  for (const auto& [in, out] : strings) EXPECT_EQ(pdf_string(in), out) << in;
  // A name that cannot stand after a slash is written as an escaped string that cvn turns into a
  // name when the PostScript runs. That covers spaces, delimiters, "#", non-ASCII bytes and the
  // empty name.
  const std::pair<std::string_view, std::string> names[] = {
      {"IDX1", "/IDX1"},
      {"a b", "(a b) cvn"},
      {"x/y(z)", "(x/y\\(z\\)) cvn"},
      {"#1", "(#1) cvn"},
      {"back\\slash", "(back\\\\slash) cvn"},
      {"\xc3\xa9", "(\\303\\251) cvn"},
      {"", "() cvn"},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(pdf_name(in), out) << in;
}

TEST(PdfMarks, AnEleventhNestedListFailsOnce) {
  std::string log;
  host_log_capture(&log);
  host_debug_log(true);
  PdfmarkItem lists[12];
  // Each list holds the next one and the last is empty, so starting at lists[k] gives 12 - k
  // levels: ten from index 2, eleven from index 1.
  for (int k = 0; k < 12; ++k) {
    lists[k] = item("L", markvalue::list);
    lists[k].value.items = k < 11 ? &lists[k + 1] : nullptr;
    lists[k].extra.count = k < 11 ? 1 : 0;
  }
  PdfmarkSpec spec;
  spec.kind = markkind::obj;
  spec.items = &lists[2];  // ten nested lists: written
  spec.item_count = 1;
  Status s = 0;
  EXPECT_FALSE(pdfmark_pieces(nullptr, spec, &s).empty());
  EXPECT_EQ(s, 0);
  spec.items = &lists[1];  // eleven
  EXPECT_TRUE(pdfmark_pieces(nullptr, spec, &s).empty());
  EXPECT_TRUE(status_is(s, st::reported));
  // The checks above are EXPECTs, which do not leave the test, so the log settings are put back
  // even when one fails and the capture ends before the local string goes away.
  host_debug_log(false);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("Value stack overflow in pdfmark code."), std::string::npos) << log;
}

TEST(PdfMarks, TheDeviceGetsTheRecordOrThePieces) {
  for (const bool records : {true, false}) {
    host_printer_describe(PrinterDescription{});
    PrinterDevice* device = nullptr;
    ASSERT_EQ(yuggpre(0, &device), 0);  // no file: the device captures
    auto g = letter();
    g->drawing_device = device;
    // Bit 0x100 is set both times; adding 0x4 makes pdf_spcl hand over the record instead of text,
    // so the two forms never appear together.
    g->flags = records ? 0x4 | 0x100 : 0x100;
    const PdfmarkItem items[] = {text("Title", markvalue::string, "T(1)")};
    PdfmarkSpec spec;
    spec.kind = markkind::docinfo;
    spec.items = items;
    spec.item_count = 1;
    ASSERT_EQ(pdf_spcl(g.get(), spec), 0);
    std::vector<std::string> passed;
    int32_t marks = 0;
    for (const DrawOp& c : host_draw_ops(device)) {
      if (c.op == drawop::mark) ++marks;
      if (c.op == drawop::text && c.raw) passed.push_back(c.text);
    }
    if (records) {
      EXPECT_EQ(marks, 1);
      EXPECT_TRUE(passed.empty());
    } else {
      EXPECT_EQ(marks, 0);
      EXPECT_EQ(passed, (std::vector<std::string>{"[", "/Title", "(T\\(1\\))", "/DOCINFO pdfmark"}));
    }
    yuggcls(device);
  }
}

}  // namespace

namespace {
using testing_support::have;
using testing_support::run;

// Marks written as pdfmark text on the PostScript device: ghostscript turns
// them into the PDF's named destinations, names with delimiters included.
TEST(PdfMarksConsumer, GhostscriptMakesTheNamedDestinations) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("yol_pso_marks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "marks.ps";
  host_printer_describe(PrinterDescription{});
  const std::string target = "(\"POSTSCRIPT\" \"" + file.string() + "\")";
  // yuggpre is given no path, so the option has to be set before the device is opened.
  ASSERT_EQ(xyrcsef(option::printer_path, target.data(), size32(target.size())), 0);
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  xyrcsef(option::printer_path, nullptr, -1);
  double ppmm_x = 0, ppmm_y = 0, width = 0, height = 0;
  ASSERT_EQ(yuginfo(device, &ppmm_x, &ppmm_y, &width, &height), 0);
  auto g = std::make_unique<PageGlobals>();
  g->drawing_device = device;
  g->flags = 0x100;  // pdfmark output on a device that does not take marks whole
  // Pixels per millimetre become pixels per inch. Rounding matters: 11.811 * 25.4 is 299.9994,
  // which truncation would make 299 instead of 300.
  g->res_x = g->res_y = static_cast<int32_t>(std::lround(ppmm_x * 25.4));
  g->printable_height = static_cast<int32_t>(height);
  const char* names[] = {"Plain", "Sect(1)", "two words/x"};
  // One page per name: yugeras begins it, the prologue and the mark follow, yugflsh ends it.
  for (const char* name : names) {
    ASSERT_EQ(yugeras(device), 0);
    // The prologue goes before the mark because it defines pdfmark as cleartomark where the
    // interpreter lacks it, which then drops everything back to the opening "[".
    for (std::string_view line : kPdfmarkPrologue)
      ASSERT_EQ(yugtext(device, 0, 0, line.data(), -size32(line.size())), 0);
    PdfmarkItem point = item("XYZ", markvalue::view);
    point.value.point = {0, 0};
    PdfmarkItem view = item("View", markvalue::list);
    view.value.items = &point;
    view.extra.count = 1;
    const PdfmarkItem items[] = {text("Dest", markvalue::name, name), view};
    PdfmarkSpec spec;
    spec.kind = markkind::dest;
    spec.items = items;
    spec.item_count = 2;
    ASSERT_EQ(pdf_spcl(g.get(), spec), 0);
    ASSERT_EQ(yugflsh(device), 0);
  }
  // Closing comes first so that the programs below read a finished file.
  ASSERT_EQ(host_device_close(device), 0);
  if (!have("ps2pdf") || !have("pdfinfo")) GTEST_SKIP() << "ghostscript or poppler-utils missing";
  bool ok = false;
  // The nullpage device draws nothing; this run only shows that the PostScript executes without an
  // error, apart from the PDF conversion.
  run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage " + file.string(), &ok);
  EXPECT_TRUE(ok) << "ghostscript reads the PostScript";
  const std::filesystem::path pdf = dir / "marks.pdf";
  run("ps2pdf " + file.string() + " " + pdf.string(), &ok);
  ASSERT_TRUE(ok);
  const std::string dests = run("pdfinfo -dests " + pdf.string());
  // The names are looked for as first given, without backslashes or cvn, so "Sect(1)" is found
  // only if the escaping was undone on the way into the PDF.
  for (const char* name : names) EXPECT_NE(dests.find(name), std::string::npos) << name << "\n" << dests;
  // An extra check of the PDF's structure; without qpdf the test still counts.
  if (have("qpdf")) {
    run("qpdf --check " + pdf.string(), &ok);
    EXPECT_TRUE(ok);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
