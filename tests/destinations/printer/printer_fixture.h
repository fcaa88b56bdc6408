// The printer destination under test: the generic document session with the
// root, generic and printer modules in process, a private directory for the
// files, and helpers that make printer documents and adapters there. The
// adapters connect to a server double that knows no styles.
#pragma once
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "../rtf/rtf_fixture.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/oda/quvoda.h"
#include "destinations/printer/adapter/oda.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/quvpso.h"
#include "host/core/narrowing.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/graphics_control.h"
#include "host/core/options.h"
#include "host/graphics/printer_device.h"
#include "support/consumers.h"

namespace printer_test {

class PrinterTest : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    host_register_module("quvoda", quvoda);
    host_register_module("quvpso", quvpso);
    real_server_ = rtf_test::add_server_double();
    rtf_test::add_style_class();
    copy_style_ = make("TRTF", "STYLE");
    dir_ = std::filesystem::temp_directory_path() /
           ("yol_pso_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (GraphicsControlBlock* b = gzcomget()) *b = blank_block();
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    rtf_test::remove_server_double(real_server_);
    std::filesystem::remove_all(dir_);
    GendocTest::TearDown();
  }
  using GendocTest::send;

  static GraphicsControlBlock blank_block() {
    GraphicsControlBlock b{};
    std::memset(b.device, ' ', 8);
    std::memset(b.target_device, ' ', 8);
    return b;
  }

  std::string_view path(const std::string& name) { return paths_.emplace_back((dir_ / name).string()); }

  // A printer document writing the named file (a PDF unless the items say
  // otherwise); the caller deletes it.
  Object* printer_document(const std::string& name, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_obj(attr::style, style_));
    extra.push_back(item_text(attr::file_path, path(name)));
    Object* doc = nullptr;
    EXPECT_EQ(host_new_inst("printer", "document", &doc, nullptr, size32(extra.size()), extra.data()),
              0)
        << log_;
    return doc;
  }

  Status present(std::vector<AttributeItem> options) {
    if (!adapter_) {
      EXPECT_EQ(host_new_inst("printer", "oda", &adapter_, nullptr, 0, nullptr), 0);
      if (!adapter_) return st::reported;
    }
    options.insert(options.begin(), item_ptr(0, &selection_));
    return wobmth(adapter_, nullptr, sel::presentation, size32(options.size()), options.data());
  }

  // Ghostscript reads the PostScript file `stem`.ps and makes `stem`.pdf of
  // it; false (with a test failure) when either fails.
  bool postscript_to_pdf(const std::string& stem) {
    bool ok = false;
    testing_support::run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage " + (dir_ / (stem + ".ps")).string(), &ok);
    EXPECT_TRUE(ok) << "ghostscript reads the PostScript";
    if (ok)
      testing_support::run("ps2pdf " + (dir_ / (stem + ".ps")).string() + " " + (dir_ / (stem + ".pdf")).string(), &ok);
    EXPECT_TRUE(ok) << "ps2pdf";
    return ok;
  }

  int count_in_log(std::string_view needle) const {
    int n = 0;
    for (size_t p = log_.find(needle); p != std::string::npos; p = log_.find(needle, p + 1)) ++n;
    return n;
  }

  std::filesystem::path dir_;
  Object* adapter_ = nullptr;
  Object* real_server_ = nullptr;
  Object* copy_style_ = nullptr;  // a style the adapter can copy
  std::deque<std::string> paths_;
  SelectionList selection_{};
};

// A PostScript printer document whose drawing goes to a capture device
// instead of its file, for tests that read what was drawn.
class CapturedPrinterTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    host_printer_describe(PrinterDescription{});
    doc_ = printer_document("unused.ps", {item_i32(attr::postscript, 1)});
    ASSERT_NE(doc_, nullptr);
    g_ = gendoc_data(doc_)->globals;
    ASSERT_NE(g_, nullptr);
    file_device_ = g_->drawing_device;
    ASSERT_EQ(yuggpre(0, &capture_), 0);
    g_->drawing_device = capture_;
  }
  void TearDown() override {
    if (doc_) {
      g_->drawing_device = file_device_;
      host_delete(doc_);
    }
    if (capture_) yuggcls(capture_);
    PrinterTest::TearDown();
  }
  std::vector<DrawOp> ops() const { return host_draw_ops(capture_); }
  // The words drawn, by page (from 1), in drawing order.
  std::map<int, std::vector<DrawOp>> pages() const {
    std::map<int, std::vector<DrawOp>> by_page;
    int page = 1;
    for (const DrawOp& o : ops()) {
      if (o.op == drawop::flush) ++page;
      if (o.op == drawop::text && !o.raw) by_page[page].push_back(o);
    }
    return by_page;
  }

  Object* doc_ = nullptr;
  PageGlobals* g_ = nullptr;
  void* file_device_ = nullptr;
  PrinterDevice* capture_ = nullptr;
};

// The captured document begun, without page numbers or dates, so that the
// words drawn are the test's own.
class PlainPagesTest : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
    ASSERT_EQ(host_option_set("NODATE", ""), 0);
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }
  void TearDown() override {
    host_options_reset();
    CapturedPrinterTest::TearDown();
  }  // A table row of one text cell per entry, sent to the document.
  Status row(const std::vector<std::string>& cells) {
    Status s = ::send(doc_, sel::row_start);
    for (const std::string& text : cells) {
      if (!failed(s)) s = ::send(doc_, sel::cell_start, item_text(attr::cell_text, text));
      if (!failed(s)) s = ::send(doc_, sel::cell_end);
    }
    return failed(s) ? s : ::send(doc_, sel::row_end);
  }
};

}  // namespace printer_test
