// The HTML views through an open HTML adapter: an output object to hang
// outputs on, a stored graph segment in a library of the test's own, the data
// object that names it, and a small report table (Sex by Mean in the columns,
// Region as the page when asked) for the report view, whose cell walk the
// test drives page by page.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "destinations/generic/report/report_view_internal.h"
#include "graph_replay_double.h"
#include "host/core/narrowing.h"
#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "standins/report_cell_view.h"
#include "standins/sample/report_sample.h"
#include "html_fixture.h"
#include "html_reader.h"
#include "support/temp_libraries.h"
#include "yol/include/output_interface.h"
#include "yol/include/style_element.h"

namespace html_test {

// The stand-ins' sample table without rows: Sex by Mean in the columns (two
// data columns) and, when asked, Region as the page. Each page visits both
// cells of its one row.
struct ReportTable : ReportSample {
  Pool* page_pool = nullptr;
  Object* view = nullptr;

  // The view of class `html.report_view` on the adapter and its document.
  Status make(Object* adapter, Object* document, bool page) {
    page_pool = wmrpc(0, 1024, 0, host_current_context());
    if (!page_pool) return st::out_of_memory;
    if (Status s = host_new_inst("html", "report_view", &view, nullptr); failed(s)) return s;
    ReportCellViewState& c = state();
    c.adapter = adapter;
    c.document = document;
    lay_out(c, false, page, page_pool);
    return send(view, sel::setup);
  }
  ~ReportTable() {
    host_delete(view);
    if (page_pool) xmpoold(page_pool);
  }
  ReportCellViewState& state() { return *report_cell_view_state(view); }

  // One page: both cells of the row (Sex F and M, region 1).
  Status page() {
    static const int64_t levels[2][3] = {{1, 0, 1}, {2, 0, 1}};
    const ReportCellVisit visits[] = {{0, levels[0]}, {0, levels[1]}};
    state().levels = levels[0];
    return report_cell_view_page(view, visits);
  }
};

class HtmlViewsTest : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    for (const char* e : {"Table", "Data", "Header", "Box", "BeforeCaption", "Graph"}) element(e, {});
    output_pool_ = wmrpc(0, 1024, 0, nullptr);
    replay_.emplace();
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    for (Object* o : data_) host_delete(o);
    for (Object* o : outputs_made_) host_delete(o);
    xmpoold(output_pool_);
    replay_.reset();
    libraries_.reset();
    HtmlTest::TearDown();
  }

  StringHandle handle(std::string_view text) { return yolstxt(manager_, text.data(), size32(text.size())); }
  AttributeItem handle_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }

  // The adapter on b.html (images into the test's directory), with more options.
  void open(std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), {item_text(attr::file_path, path("b.html")), item_text(attr::gpath_path, paths_.emplace_back(dir_.string())),
                               item_obj(attr::style, style())});
    ASSERT_EQ(present(more), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::adapter_family, "HTML"), item_text(attr::device, "PNG")}),
              0);
  }

  // An output of the view kind over the data object (and the output's
  // template, when it has one), as the server adds it: each output an object
  // of its own.
  Status add(std::string_view view, Object* data_object, Object* templ = nullptr) {
    Object* output = nullptr;
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool_);
    if (Status s = host_new_inst("base", "object", &output, &in_pool); failed(s)) return s;
    outputs_made_.push_back(output);
    OutputInterface& out = outputs_.emplace_back();
    out.output = output;
    out.data = data_object;
    out.string_manager = manager_;
    out.scope_count = -1;
    out.view_name = handle(view);
    out.templ = templ;
    return send(adapter_, sel::add_output, {item_ptr(0, &out)});
  }
  // The end of the last output, as the manager tells its dependents (its
  // view goes, closing what it opened) and then the adapter.
  Status end_last_output() {
    OutputInterface& out = outputs_.back();
    Status s = send(out.output, sel::changed, {item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
                                               item_ptr(attr::output_interface, &out)});
    Status e = send(adapter_, sel::end_output, {item_ptr(0, &out)});
    return failed(s) ? s : e;
  }

  // Entry GLIB.GSEG.PIE stored, and a data object naming it.
  Object* graph_data(int32_t border = 0) {
    if (!libraries_) libraries_.emplace("htmlgrseg");
    if (host_library_path("GLIB").empty()) {
      const auto dir = libraries_->root() / "g";
      std::filesystem::create_directories(dir);
      EXPECT_EQ(host_library_assign("GLIB", dir.string(), false), 0);
      GraphSegment s;
      s.name = "PIE";
      EXPECT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
    }
    Object* o = nullptr;
    AttributeItem made[] = {item_i32(attr::separator, 0), handle_item(attr::name, "GRSEG")};
    EXPECT_EQ(host_new_inst("yol", "dsuper", &o, nullptr, 2, made), 0);
    data_.push_back(o);
    for (const auto& [name, value] : {std::pair{"libname", "GLIB"}, {"memname", "GSEG"}, {"entry", "PIE"}})
      EXPECT_EQ(send(o, sel::scalar_set, {handle_item(attr::scalar_name, name), item_text(attr::scalar_value, value)}), 0);
    EXPECT_EQ(send(o, sel::scalar_set, {handle_item(attr::scalar_name, "BORDER"), item_i32(attr::scalar_value, border)}),
              0);
    return o;
  }

  int32_t table_counter() { return genio_doc(body())->table_counter; }

  // xmllint's HTML parser has nothing to say of the file.
  void expect_html_reader_accepts(const std::string& name) {
    EXPECT_EQ(html_reader_says(dir_ / name, dir_ / "xmllint.txt"), "") << read_file(dir_ / name);
  }

  Pool* output_pool_ = nullptr;
  std::vector<Object*> outputs_made_;
  std::vector<Object*> data_;
  std::deque<OutputInterface> outputs_;
  std::optional<testing_support::TempLibraries> libraries_;
  std::optional<GraphReplayDouble> replay_;
};

inline int count_of(const std::string& text, std::string_view needle) {
  int n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
  return n;
}

}  // namespace html_test
