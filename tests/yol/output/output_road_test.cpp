// The road of one output object, compared with an expected trace: the task's
// manager makes a table (new_inst), its column is declared and laid out, the
// output is added, three rows are put, the table is ended and the output is
// ended. The trace holds what the server, a "TEST" destination (an adapter
// derived from the root adapter) and its view (derived from the root view)
// receive, as the method trace writes it, and the table's own end.
// YOL_UPDATE_GOLDEN=1 writes the expected file anew.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "destinations/oda/include/oda.h"
#include "destinations/oda/quvoda.h"
#include "destinations/oda/include/view.h"
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

// A view and the output object it shows.
struct ShownOutput {
  Object* view;
  Object* output;
};
struct TestAdapter {
  std::vector<ShownOutput> views;
};
TestAdapter& test_adapter() {
  static TestAdapter a;
  return a;
}

// The root adapter leaves setup and end_output to its destinations: this one
// keeps its views. A view ends with its output object (the output tells its
// dependents of its end before the end is broadcast), so at end_output the
// adapter only forgets the views of that output.
Status adapter_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  const auto* out = count > 0 ? static_cast<const OutputInterface*>(items[0].v.ptr) : nullptr;
  if (count > 1 && items[1].v.obj) test_adapter().views.push_back({items[1].v.obj, out ? out->output : nullptr});
  return 0;
}

Status adapter_end_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  auto* out = count > 0 ? static_cast<OutputInterface*>(items[0].v.ptr) : nullptr;
  std::erase_if(test_adapter().views, [&](const ShownOutput& v) { return out && v.output == out->output; });
  return 0;
}

// What the root adapter only declares, heard.
Status adapter_heard(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

// The view writes one line per delivery: the rows offered and the final code.
Status view_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3) return st::bad_item;
  xpslog("rows=%d final=%d", item_int(items[1]), item_int(items[2]));
  return 0;
}

class OutputRoad : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    test_adapter() = TestAdapter{};
    host_register_module("quvoda", quvoda);
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1},
                     {sel::end_output, adapter_end_output, 1},
                     {sel::init, adapter_heard, 1},
                     {sel::title, adapter_heard, 1},
                     {sel::page, adapter_heard, 1},
                     {sel::directory_start, adapter_heard, 1},
                     {sel::dirf, adapter_heard, 1}},
                    {}});
    add_test_class({"TEST", "TRACE_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(ViewData)),
                    {{sel::process_data, view_process, 1}}, {}});
  }
};

// The lines of the road: what the server, the adapter and the view hear
// ("Entered." lines of their classes and of the root classes they inherit
// from), the rows the view gets, and the table's own delete.
std::string road(const std::string& log) {
  std::istringstream in(log);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const bool heard = line.find("Entered.") != std::string::npos &&
                       (line.find("OBJ(YOL.SERVER)") != std::string::npos ||
                        line.find("OBJ(YOL.ODA)") != std::string::npos ||
                        line.find("OBJ(TEST.") != std::string::npos ||
                        line.find("OBJ(YOL.VIEW)") != std::string::npos ||
                        (line.find("OBJ(YOL.D") != std::string::npos && line.find("OM_delete(4)") != std::string::npos));
    if (heard || line.rfind("rows=", 0) == 0) out += line + "\n";
  }
  return out;
}

std::string expected_path() { return std::string(YOL_SOURCE_DIR) + "/tests/yol/output/golden/output_road.trace"; }

TEST_F(OutputRoad, OneOutputObjectFromTheProcedureToAView) {
  open("TEST");
  Object* m = manager();
  ASSERT_NE(m, nullptr);
  write_trace_word(&block_->trace_mask, block_->trace_mask | trace::methods);
  log_.clear();

  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          handle_item(attr::name, "Road")};
  ASSERT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
  Object* table = make[2].v.obj;
  ASSERT_NE(table, nullptr);
  ObjectRef alive{};
  obj_ref_link(&alive, table);
  ASSERT_EQ(send(table, sel::new_col, handle_item(attr::name, "x"), item_i32(attr::value_type, 1)), 0);
  ASSERT_EQ(send(table, sel::odo_init), 0);
  Object* output = add(m, table, {handle_item(attr::view_name, "TRACE_VIEW")});
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(test_adapter().views.size(), 1u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(send(table, sel::put), 0);
  ASSERT_EQ(send(table, sel::term), 0);
  EXPECT_NE(alive.object, nullptr);  // its reader still holds it
  ASSERT_EQ(end(m, output), 0);
  EXPECT_EQ(alive.object, nullptr) << "the table ends itself with its last reader";
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::methods);
  EXPECT_TRUE(test_adapter().views.empty());
  EXPECT_TRUE(conditions().empty());

  // The table's end delivers its rows: the view's process_data nests inside term.
  const std::string term = "OBJ(YOL.DATA) OM_term(" + std::to_string(sel::term) + ") : ";
  const size_t entered = log_.find(term + "Entered."), exited = log_.find(term + "Exited.");
  const size_t rows = log_.find("OBJ(TEST.TRACE_VIEW) OM_process_data(766) : Entered.");
  ASSERT_NE(exited, std::string::npos) << log_;
  EXPECT_LT(entered, rows) << log_;
  EXPECT_LT(rows, exited) << log_;

  const std::string got = road(log_);
  if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(expected_path()) << got;
  std::ifstream file(expected_path());
  ASSERT_TRUE(file) << expected_path();
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(got, expected.str());
}

}  // namespace
