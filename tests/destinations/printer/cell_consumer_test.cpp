// A printer cell drawn into real files, read back by the programs their
// users open them with: on the PDF device and as PostScript with pdfmarks
// (through ghostscript), the cell's words are on the page, its link is an
// annotation going to its address, and the document's title is in its
// information cut to 256 bytes.
#include <gtest/gtest.h>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/printer/pages/page_flow.h"
#include "host/graphics/printer_device.h"
#include "printer_fixture.h"
#include "support/consumers.h"

namespace {
using printer_test::PrinterTest;
using testing_support::have;
using testing_support::run;
constexpr int32_t kUrlSlot = 23;

class CellConsumer : public PrinterTest {
 protected:
  // Writes one page holding a linked cell; the file is closed when it returns.
  void write(const std::string& name, std::vector<AttributeItem> kind) {
    host_printer_describe(PrinterDescription{});
    Object* doc = printer_document(name, std::move(kind));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(::send(doc, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
    PageGlobals* g = gendoc_data(doc)->globals;
    g->flags |= psoopt::pdf_marks;
    const std::string title = "Title (" + std::string(300, 'x');
    ASSERT_EQ(set_gen_string(nullptr, g->pool, &g->title, title.data(), int32_t(title.size()), kNoSplit,
                             genflag::verbatim),
              0);
    for (int32_t k = 0; k < kEnvSlots; ++k) slots_[k] = item_of(gen_slot_id(k), 0);
    slots_[kUrlSlot] = item_text(gen_slot_id(kUrlSlot), "https://example.org/Path(1)?a=B");
    Object* cell = nullptr;
    AttributeItem made[] = {item_ptr(attr::page_globals, g), item_obj(attr::document, doc)};
    ASSERT_EQ(host_new_inst("printer", "tcell", &cell, nullptr, 2, made), 0) << log_;
    ASSERT_EQ(::send(cell, sel::cell_start, item_text(attr::cell_text, "Quarterly Sales Report"),
                     item_list(attr::resolved, slots_, kEnvSlots), item_i32(attr::text_flags, genflag::verbatim)),
              0)
        << log_;
    ASSERT_EQ(::send(cell, sel::cell_end), 0);
    ASSERT_EQ(::send(cell, sel::set_attrs, item_i32(attr::layout_y, 100)), 0);
    ASSERT_EQ(pso_render_page(doc, renderflag::begin), 0) << log_;
    ASSERT_EQ(::send(cell, sel::render), 0) << log_;
    host_delete(cell);
    ASSERT_EQ(pso_next_physical_page(doc), 0);
    ASSERT_EQ(::send(doc, sel::doc_end), 0) << log_;
    ASSERT_EQ(host_delete(doc), 0) << log_;
  }
  void check_pdf(const std::filesystem::path& pdf) {
    bool ok = false;
    const std::string checked = run("qpdf --check " + pdf.string() + " 2>&1", &ok);
    EXPECT_TRUE(ok) << checked;
    EXPECT_NE(run("pdftotext " + pdf.string() + " -").find("Quarterly Sales Report"), std::string::npos);
    const std::string json = run("qpdf --json " + pdf.string());
    EXPECT_NE(json.find("/Link"), std::string::npos) << "a link annotation";
    EXPECT_NE(json.find("https://example.org/Path(1)?a=B"), std::string::npos) << "to its address, case kept";
    const std::string info = run("pdfinfo " + pdf.string());
    const std::string title = "Title (" + std::string(256 - 7, 'x');
    EXPECT_NE(info.find(title + "\n"), std::string::npos) << info;
  }
  AttributeItem slots_[kEnvSlots];
};

TEST_F(CellConsumer, OnThePdfDevice) {
  write("cell.pdf", {item_i32(attr::pdf, 1)});
  if (!have("qpdf") || !have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf(dir_ / "cell.pdf");
}

TEST_F(CellConsumer, AsPostScriptWithMarks) {
  write("cell.ps", {item_i32(attr::postscript, 1), item_i32(attr::pdfmark, 1)});
  if (!have("ps2pdf") || !have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "ghostscript or qpdf missing";
  ASSERT_TRUE(postscript_to_pdf("cell"));
  check_pdf(dir_ / "cell.pdf");
}
}  // namespace
