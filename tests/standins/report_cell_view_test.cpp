// REPORT.CELL_VIEW made by a destination: `model` takes the adapter and its
// document, asks the output's template to lay the table out in the view's
// state (the template learns which view it will drive), and sets the view
// up; what is missing answers a status, never a half-bound view.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/services/report_cell_view.h"
#include "host/core/tasks.h"
#include "standins/report_cell_view.h"
#include "support/class_builder.h"
#include "yol/include/output_interface.h"

namespace {
using testing_support::add_test_class;

// Exercises the `model` call of a real REPORT.CELL_VIEW against two stub classes. The fixture
// registers an adapter and a template class, makes one object of each, and points an
// OutputInterface at the template. When `model` runs, the adapter stub answers with g_document,
// and the template stub notes the view in g_seen_view and hands the view's state to g_lay_out. The
// stubs are free functions without access to the fixture, so these globals carry data between them
// and the tests, and SetUp has to set them afresh.
Object* g_document = nullptr;
Object* g_seen_view = nullptr;
std::function<void(ReportCellViewState&)> g_lay_out;

// Fills the items in place and stops at the first id it does not know. A set-up that asked the
// adapter for anything beyond these two would therefore fail with attr_not_set instead of going on
// with an unset item.
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::document_object) items[i] = item_obj(attr::document_object, g_document);
    else if (items[i].id == attr::newfile) items[i] = item_i32(attr::newfile, 2);
    else return st::attr_not_set;
  }
  return 0;
}

// Unknown items are passed over here, unlike in the adapter stub. With g_lay_out empty the call
// still answers 0 and leaves the state as it came, which is how the case of a template that lays
// nothing out is produced.
Status template_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::reader) g_seen_view = items[i].v.obj;
    else if (items[i].id == attr::report && g_lay_out) g_lay_out(*static_cast<ReportCellViewState*>(items[i].v.ptr));
  }
  return 0;
}

// The least table the view's set-up accepts: one column crossing, one cell.
const Crossing kCrossing{};
const Crossing* const kColumns[1] = {&kCrossing};
const CrossingCell kCell{};
const uint8_t kFlags[1] = {0};
// The state receives plain pointers, so they must lead to constants at namespace scope; arrays
// local to this function would be gone by the time the view reads them.
void least_table(ReportCellViewState& c) {
  c.columns = {kColumns, 1, 0};
  c.cells = &kCell;
  c.cell_count = 1;
  c.options.column_level_flags = kFlags;
}

class ReportCellViewModel : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    add_test_class({"TRCV", "ADAPTER", "BASE.OBJECT", 0, {{sel::get_attrs, adapter_get}}, {}});
    add_test_class({"TRCV", "TEMPLATE", "BASE.OBJECT", 0, {{sel::export_interface, template_export}}, {}});
    ASSERT_EQ(host_new_inst("trcv", "adapter", &adapter_, nullptr), 0);
    ASSERT_EQ(host_new_inst("trcv", "template", &template_, nullptr), 0);
    ASSERT_EQ(host_new_inst("base", "object", &g_document, nullptr), 0);
    // A destination makes every view with these two items.
    AttributeItem made[] = {item_i32(attr::separator, -1), item_i32(attr::shared_pool, 0)};
    ASSERT_EQ(host_new_inst("report", "cell_view", &view_, nullptr, 2, made), 0);
    // Capture starts only after the objects are made, so log_ holds what the tests cause and
    // nothing from the set-up.
    host_log_capture(&log_);
    g_seen_view = nullptr;
    g_lay_out = least_table;
  }
  void TearDown() override {
    // The capture is detached first because the host holds a pointer to log_, a member of the
    // fixture. The objects then go before the session they were made in ends.
    host_log_capture(nullptr);
    for (Object* o : {view_, adapter_, template_, g_document}) host_delete(o);
    g_document = nullptr;
    g_lay_out = nullptr;
    host_session_end(session_);
    host_classes_reset();
  }
  Status model(bool with_adapter, bool with_template) {
    // A missing template is a null in the output, while a missing adapter is an item left out of
    // the call altogether.
    out_.templ = with_template ? template_ : nullptr;
    if (!with_adapter) return send(view_, sel::model, item_ptr(attr::output_interface, &out_));
    return send(view_, sel::model, item_obj(attr::adapter_object, adapter_), item_ptr(attr::output_interface, &out_));
  }

  Session* session_ = nullptr;
  Object* adapter_ = nullptr;
  Object* template_ = nullptr;
  Object* view_ = nullptr;
  OutputInterface out_{};
  std::string log_;
};

TEST_F(ReportCellViewModel, TheTemplateLaysTheTableOutForTheViewItWillDrive) {
  ASSERT_EQ(model(true, true), 0) << log_;
  const ReportCellViewState& c = *report_cell_view_state(view_);
  EXPECT_EQ(c.adapter, adapter_);
  EXPECT_EQ(c.document, g_document);
  EXPECT_EQ(c.new_file_mode, 2);
  EXPECT_EQ(c.cell_count, 1);
  EXPECT_EQ(g_seen_view, view_);
  AttributeItem shared = item_of(attr::shared_pool, ty::i32), strings = item_of(attr::separator, ty::i32);
  ASSERT_EQ(send(view_, sel::get_attrs, shared), 0);
  ASSERT_EQ(send(view_, sel::get_attrs, strings), 0);
  EXPECT_EQ(item_int(shared), 0) << "a report view lives in a pool of its own";
  EXPECT_EQ(item_int(strings), -1) << "and keeps no string set";
}

TEST_F(ReportCellViewModel, WhatIsMissingAnswersAStatus) {
  const struct {
    const char* why;
    bool adapter, templ, lays_out;
    const char* logged;
  } kCases[] = {
      {"no adapter", false, true, true, ""},
      {"an output without its template", true, false, true, "without its template"},
      {"a template that lays nothing out", true, true, false, "the number of crossings"},
  };
  for (const auto& c : kCases) {
    // The three cases share one view and one log. Without this, a line logged by an earlier case
    // could satisfy the search of a later one.
    log_.clear();
    if (!c.lays_out) g_lay_out = nullptr;
    EXPECT_EQ(model(c.adapter, c.templ), st::bad_item) << c.why;
    EXPECT_NE(log_.find(c.logged), std::string::npos) << c.why << ": " << log_;
    // Puts the layout back, so that only the case that asks for it runs without one.
    g_lay_out = least_table;
  }
}

}  // namespace
