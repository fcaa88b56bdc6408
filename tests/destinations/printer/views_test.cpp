// The printer's views: a graph segment that cannot be drawn is reported as a
// warning naming its entry, and the output goes on.
#include <gtest/gtest.h>

#include <cstring>

#include "destinations/oda/include/grseg_view.h"
#include "host/core/pools.h"
#include "printer_fixture.h"

namespace {
using printer_test::PrinterTest;

TEST_F(PrinterTest, AGraphThatCannotBeDrawnIsReportedByItsEntry) {
  host_printer_describe(PrinterDescription{});
  ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("g.pdf")),
                     item_i32(attr::pdf, 1)}),
            0)
      << log_;
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("printer", "grseg_view", &view, &own_pool), 0) << log_;
  ASSERT_EQ(view->cls->layout->name, "PRINTER.GRSEG_VIEW");
  auto* g = data_of<GrsegViewData>(view, view->cls);
  g->view.adapter = adapter_;
  std::strcpy(g->libname, "NOLIB");
  std::strcpy(g->memname, "GSEG");
  std::strcpy(g->entry, "PIE");
  EXPECT_EQ(send(view, sel::format_row), 0) << log_;
  EXPECT_NE(log_.find("WARNING"), std::string::npos) << log_;
  EXPECT_NE(log_.find("NOLIB.GSEG.PIE"), std::string::npos) << log_;
  host_delete(view);
  Object* doc = pso_oda(adapter_)->document;
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "After the graph")}), 0) << log_;
  ASSERT_EQ(send(doc, sel::paragraph_end), 0) << log_;
}
}  // namespace
