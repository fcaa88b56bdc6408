// Batch listings and graphics segments through the manager: printed lines
// captured between batch start and end reach the destinations' batch views in
// order, the task prints them itself only when a listing wants them, a new
// batch ends the one before, the FORMCHAR note comes once a session, and a
// graphics segment goes out with its four scalars.
#include "destinations/oda/include/batch_view.h"
#include "destinations/oda/include/oda.h"
#include "destinations/oda/quvoda.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/print.h"
#include "tests/yol/output/manager_fixture.h"
#include "yol/core/keyed_values.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

struct Captured {
  std::vector<std::string> view_lines;   // "<family> <control><text>" per format_row
  std::vector<std::string> printed;      // what reached the print file
  std::vector<std::string> views;        // "<family> setup" / "<family> delete"
  std::vector<std::string> segments;     // scalars a segment view saw
};
Captured& captured() {
  static Captured c;
  return c;
}

std::string family_of(Object* self) { return self->cls->layout->package; }

Status record_line(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  BatchViewData* d = batch_view_data(self);
  int32_t length = 0;  // the row's length word is in front of the text
  std::memcpy(&length, d->line_text - sizeof length, sizeof length);
  const auto* text = reinterpret_cast<const char*>(d->line_text);
  captured().view_lines.push_back(family_of(self) + " " + static_cast<char>(d->control) +
                                  std::string(text, static_cast<size_t>(length)));
  return 0;
}

Status record_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  captured().views.push_back(family_of(self) + " delete");
  return wobmth(self, context->parent, sel::delete_, 0, nullptr);
}

// A batch view whose document cannot take the listing's rows: it answers
// this status.
Status g_refusal = st::reported;
Status refuse_line(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  captured().views.push_back("FCAP refused");
  return g_refusal;
}

// These destinations end a view with its output (the output object tells its
// dependents when it ends).
Status end_with_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  if (count > 0 && items[0].id == attr::output_interface) return send(self, sel::delete_);
  return wobmth(self, context->parent, selector, count, items);
}

std::string scalar_text(Object* strings, const AttributeItem& v) {
  if (v.type == ty::handle) return "'" + yolgstr_copy(strings, static_cast<StringHandle>(v.v.ptr)) + "'";
  if (v.type == ty::text) return "'" + std::string(v.text_view()) + "'";
  return std::to_string(item_int(v));
}

// A segment view that reads its data object's four scalars.
Status segment_setup(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ViewData* d = data_of<ViewData>(self, self->cls);
  Object* strings = d->interface_copy.string_manager;
  AttributeItem scalars = item_obj_out(attr::scalar_name);
  send(d->interface_copy.data, sel::get_attrs, scalars);
  std::string line;
  for (const char* name : {"libname", "memname", "entry", "BORDER"}) {
    const AttributeItem v = yolscvl(scalars.v.obj, yolstxt(strings, name, static_cast<int32_t>(std::strlen(name))), false);
    line += std::string(name) + "=" + scalar_text(strings, v) + " ";
  }
  captured().segments.push_back(line);
  return 0;
}

void print_sink(void*, std::string_view line, int32_t) { captured().printed.emplace_back(line); }

class ManagerBatch : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    captured() = Captured{};
    host_register_module("quvoda", quvoda);
    // MCAP is a listing, HCAP an HTML destination: both make real root views.
    for (const char* family : {"MCAP", "HCAP"}) {
      add_test_class({family, "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)), {}, {}});
      add_test_class({family, "BATCH_VIEW", "YOL.BATCH_VIEW", static_cast<int32_t>(sizeof(BatchViewData)),
                      {{sel::format_row, record_line, 1}, {sel::delete_, record_delete, 1}, {sel::update, end_with_output, 1}},
                      {}});
      add_test_class({family, "GRSEG_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(ViewData)),
                      {{sel::setup, segment_setup, 1}, {sel::update, end_with_output, 1}}, {}});
    }
    add_test_class({"FCAP", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)), {}, {}});
    add_test_class({"FCAP", "BATCH_VIEW", "YOL.BATCH_VIEW", static_cast<int32_t>(sizeof(BatchViewData)),
                    {{sel::format_row, refuse_line, 1}, {sel::delete_, record_delete, 1}}, {}});
    host_print_sink(print_sink, nullptr);
    host_print_line_size_override(20);
  }
  void TearDown() override {
    ManagerSession::TearDown();
    host_print_sink(nullptr, nullptr);
    host_print_line_size_override(0);
    host_options_reset();
  }
  static void print(std::string_view line, int32_t control = ' ') {
    xpline(line.data(), size32(line.size()), control);
  }
  std::vector<std::string> lines_of(const char* family) {
    std::vector<std::string> out;
    for (const std::string& l : captured().view_lines)
      if (l.rfind(std::string(family) + " ", 0) == 0) out.push_back(l.substr(std::strlen(family) + 1));
    return out;
  }
};

// The capture goes to the view of every open destination in order; with a
// listing open that takes the output, the task prints the lines too.
TEST_F(ManagerBatch, CapturedLinesReachTheBatchViewsInOrder) {
  Object* m = manager();
  open("MCAP");
  open("HCAP");
  ASSERT_EQ(send(m, sel::batch_start), 0);
  EXPECT_EQ(xpopget(printopt::suppress), 0);
  print("first");
  print("second", '0');
  print("a line longer than twenty characters");
  print("100% %s%n %d");  // a line is data, never a format
  ASSERT_EQ(send(m, sel::end_batch), 0);
  const std::vector<std::string> expected = {" first", "0second", " a line longer than t", " 100% %s%n %d"};
  EXPECT_EQ(lines_of("MCAP"), expected);
  EXPECT_EQ(lines_of("HCAP"), expected);
  EXPECT_EQ(captured().printed.size(), 4u);
  // After the end nothing is captured any more.
  print("after");
  EXPECT_EQ(lines_of("MCAP").size(), 4u);
  EXPECT_EQ(captured().printed.back(), "after");
}

// Without a listing the destinations still get the lines, and the task prints
// none of them.
TEST_F(ManagerBatch, WithoutAListingTheTaskPrintsNothing) {
  Object* m = manager();
  open("HCAP");
  ASSERT_EQ(send(m, sel::batch_start), 0);
  EXPECT_EQ(xpopget(printopt::suppress), 1);
  print("one");
  print("two");
  ASSERT_EQ(send(m, sel::end_batch), 0);
  EXPECT_EQ(lines_of("HCAP"), (std::vector<std::string>{" one", " two"}));
  EXPECT_TRUE(captured().printed.empty());
  EXPECT_EQ(xpopget(printopt::suppress), 0);  // printing is back after the end
}

// A second start ends the first batch (its output object ends, its views go)
// before the new one captures; the caller's record follows the open batch.
TEST_F(ManagerBatch, ASecondStartEndsTheFirst) {
  Object* m = manager();
  open("HCAP");
  void* first_owner = nullptr;
  void* second_owner = nullptr;
  ASSERT_EQ(send(m, sel::batch_start, item_ptr(attr::source, &first_owner)), 0);
  EXPECT_NE(first_owner, nullptr);
  print("in first");
  ASSERT_EQ(send(m, sel::batch_start, item_ptr(attr::source, &second_owner)), 0);
  EXPECT_EQ(first_owner, nullptr);
  EXPECT_NE(second_owner, nullptr);
  EXPECT_EQ(captured().views, (std::vector<std::string>{"HCAP delete"}));
  print("in second");
  ASSERT_EQ(send(m, sel::end_batch), 0);
  EXPECT_EQ(second_owner, nullptr);
  EXPECT_EQ(lines_of("HCAP"), (std::vector<std::string>{" in first", " in second"}));
  EXPECT_EQ(captured().views.size(), 2u);
  // An end without an open batch is no failure.
  EXPECT_EQ(send(m, sel::end_batch), 0);
}

// A new output ends an open listing and tells its owner, unless it asks to
// leave the listing running (item 285 = 0).
TEST_F(ManagerBatch, ANewOutputEndsAnOpenListingUnlessAskedNotTo) {
  Object* m = manager();
  open("HCAP");
  void* owner = nullptr;
  ASSERT_EQ(send(m, sel::batch_start, item_ptr(attr::source, &owner)), 0);
  print("kept open");
  Object* kept = add(m, table(m), {item_i32(attr::end_batch_first, 0)});
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(owner, nullptr);
  ASSERT_EQ(end(m, kept), 0);
  print("still captured");
  Object* ending = add(m, table(m, "Second"));
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(lines_of("HCAP"), (std::vector<std::string>{" kept open", " still captured"}));
  ASSERT_EQ(end(m, ending), 0);
  print("printed");
  EXPECT_EQ(captured().printed, (std::vector<std::string>{"printed"}));
}

// Ending a manager ends the listing it still captures.
TEST_F(ManagerBatch, TheManagersEndEndsItsBatch) {
  Object* m = manager();
  open("HCAP");
  ASSERT_EQ(send(m, sel::batch_start), 0);
  print("kept");
  forget(m);
  ASSERT_EQ(host_delete(m, 1, std::array{item_flag(attr::delete_principal, 1)}.data()), 0);
  EXPECT_EQ(lines_of("HCAP"), (std::vector<std::string>{" kept"}));
  print("free");
  EXPECT_EQ(captured().printed, (std::vector<std::string>{"free"}));
}

// A listing that cannot end (a view failed its rows) goes with its manager:
// its output object tells its views as it goes, so the views end then, and
// closing their destination afterwards reaches no freed output.
TEST_F(ManagerBatch, AListingThatCannotEndTakesItsViewsWithItsOutput) {
  g_refusal = st::bad_item;
  Object* m = manager();
  const int64_t failing = open("FCAP");
  open("HCAP");
  ASSERT_EQ(send(m, sel::batch_start), 0);
  print("refused");
  EXPECT_NE(send(m, sel::end_batch), 0);
  forget(m);
  ASSERT_EQ(host_delete(m, 1, std::array{item_flag(attr::delete_principal, 1)}.data()), 0);
  EXPECT_EQ(std::count(captured().views.begin(), captured().views.end(), "FCAP delete"), 1);
  EXPECT_EQ(std::count(captured().views.begin(), captured().views.end(), "HCAP delete"), 1);
  EXPECT_EQ(close(failing), 0);
  g_refusal = st::reported;
}

// A destination that failed (and said so) stops taking the listing's lines
// at once; the other destinations get every line and the listing ends.
TEST_F(ManagerBatch, AFailedDestinationStopsTakingLinesAndTheOthersGoOn) {
  Object* m = manager();
  open("FCAP");
  open("HCAP");
  ASSERT_EQ(send(m, sel::batch_start), 0);
  print("one");
  print("two");
  EXPECT_EQ(send(m, sel::end_batch), 0);
  EXPECT_EQ(lines_of("HCAP"), (std::vector<std::string>{" one", " two"}));
  EXPECT_EQ(std::count(captured().views.begin(), captured().views.end(), "FCAP refused"), 1);
  EXPECT_EQ(std::count(captured().views.begin(), captured().views.end(), "FCAP delete"), 1);
}

TEST_F(ManagerBatch, TheFormcharNoteComesOncePerSession) {
  const struct {
    const char* value;
    size_t notes;
  } cases[] = {
      {"|----|+|---+=|-/\\<>*", 0},
      {"|----|", 0},                    // the beginning of the default counts as equal
      {"|----|+|---+=|-/\\<>*+", 1},    // longer differs
      {"+++++++++++", 1},
  };
  for (const auto& c : cases) {
    block_->options &= ~sessopt::formchar_noted;
    log_.clear();
    ASSERT_EQ(host_option_set("FORMCHAR", c.value), 0);
    Object* m = manager();
    open("HCAP");
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(send(m, sel::batch_start), 0);
      ASSERT_EQ(send(m, sel::end_batch), 0);
    }
    EXPECT_EQ(count_in_log("FORMCHAR"), c.notes) << c.value;
  }
}

TEST_F(ManagerBatch, SegmentScalarsTakeTheirDefaults) {
  Object* m = manager();
  open("HCAP");
  const struct {
    std::vector<AttributeItem> items;
    const char* scalars;
  } cases[] = {
      {{}, "libname='        ' memname='GSEG' entry='' BORDER=0 "},
      {{item_text(attr::library, "WORK"), item_text(attr::member, "GRAPHS"), item_text(attr::entry_name, "GPLOT12"),
        item_i32(attr::image_border, 1)},
       "libname='WORK' memname='GRAPHS' entry='GPLOT12' BORDER=1 "},
  };
  for (const auto& c : cases) {
    captured().segments.clear();
    std::vector<AttributeItem> items = c.items;
    ASSERT_EQ(send(m, sel::add_grseg, std::span<AttributeItem>(items)), 0);
    ASSERT_EQ(captured().segments.size(), 1u);
    EXPECT_EQ(captured().segments[0], c.scalars);
  }
  EXPECT_TRUE(conditions().empty());
}

}  // namespace
