// The report side of the document destination: the report helper's records
// delivery after delivery, the report view storing a report's rows beside
// its output, and the views that store nothing (REP) or say what they keep
// (PRINT), each by the destination's flags.
#include <cstring>

#include "views_fixture.h"

namespace document_test {
namespace {

// What the report data under test answers: integers and doubles per row, and
// the value a delivery's header keeps.
struct ReportShape {
  int32_t integers = 2;
  int32_t doubles = 1;
  int32_t header = 77;
  Object* reader = nullptr;  // the view that registered for the rows
};
ReportShape& shape() {
  static ReportShape s;
  return s;
}

Status answer(AttributeItem* items, int32_t value) {
  items[0] = item_i32(items[0].id, value);
  items[0].status = 0;
  return 0;
}
Status integers(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* it, Callable*) {
  return answer(it, shape().integers);
}
Status doubles(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* it, Callable*) {
  return answer(it, shape().doubles);
}
Status header(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* it, Callable*) {
  return answer(it, shape().header);
}

// The view registering for the rows is kept, so the test can deliver to it as
// the report data would.
Status init_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  shape().reader = Items(count, items).obj(attr::reader);
  return wobmth(self, context->parent, selector, count, items);
}

class ReportViews : public DocumentViews {
 protected:
  void SetUp() override {
    DocumentViews::SetUp();
    shape() = ReportShape{};
    ClassRecord* data = nullptr;
    ASSERT_EQ(host_find_class("yol", "data", &data), 0);
    // A data object that also answers as a report's data.
    testing_support::add_test_class(
        {"TDOC", "REPORT_DATA", "YOL.DATA", data->layout->instance_size,
         {{attr::report_integer_count, integers, 3}, {attr::report_double_count, doubles, 3},
          {attr::report_header, header, 3}, {sel::init_transfer, init_transfer}},
         {{attr::report_integer_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
          {attr::report_double_count, -1, attraccess::read_only, ty::i16, 0, 0, 0},
          {attr::report_header, -1, attraccess::read_only, ty::i32, 0, 0, 0}}});
  }
  Object* report_data() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("tdoc", "report_data", &o, nullptr), 0) << log_;
    if (!o) return nullptr;
    EXPECT_EQ(send(o, sel::new_col, name("n"), item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, &n_)),
              0);
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  // A table output stored, the store opened for update and the output's
  // pooled directory opened in it, for a helper to write under.
  void stored_output(IsHandle* s, std::string* pool, IsHandle* dir) {
    store("Report", "Table", {});
    *s = open_store("WORK.VIEWS", is_access::update);
    *pool = pooled(*s, "Report#1\\Table#1");
    ASSERT_EQ(xysopen(*s, dir, pool->data(), int32_t(pool->size()), nullptr, is_kind::directory, is_access::update,
                      nullptr),
              0);
  }
  // One delivery: `rows` rows of integers 10·r + k and doubles r + 0.5.
  static Status deliver(Object* to, int32_t rows, int32_t code) {
    std::vector<int64_t> ints;
    std::vector<double> reals;
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t k = 0; k < shape().integers; ++k) ints.push_back(10 * r + k);
      for (int32_t k = 0; k < shape().doubles; ++k) reals.push_back(r + 0.5);
    }
    return send(to, sel::process_data, item_ptr(0, ints.data()), item_ptr(0, reals.data()), item_i32(0, rows),
                item_i32(0, code));
  }
  // The records a delivery writes, as the bytes of the member.
  static void put_i32(std::vector<uint8_t>& b, int32_t v) {
    while (b.size() % 4) b.push_back(0);
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
  }
  // A value on its own is aligned to its size; the elements of a counted
  // value follow its count at once.
  static void put_i64(std::vector<uint8_t>& b, int64_t v, bool aligned = true) {
    while (aligned && b.size() % 8) b.push_back(0);
    for (int k = 7; k >= 0; --k) b.push_back(uint8_t(uint64_t(v) >> (8 * k)));
  }
  static void put_row(std::vector<uint8_t>& b, int32_t r) {
    put_i32(b, shape().integers);
    for (int32_t k = 0; k < shape().integers; ++k) put_i64(b, 10 * r + k, false);
    put_i32(b, shape().doubles);
    for (int32_t k = 0; k < shape().doubles; ++k) {
      double d = r + 0.5;
      int64_t bits = 0;
      std::memcpy(&bits, &d, sizeof d);
      put_i64(b, bits, false);
    }
  }
};

// Deliveries with code 0, then 2, then 0, and one of no rows: the header
// record starts the member and the delivery after a code 2.
TEST_F(ReportViews, TheReportHelperWritesEachDeliveryAfterAHeaderWhenOneIsDue) {
  IsHandle s = 0, dir = 0;
  std::string pool;
  ASSERT_NO_FATAL_FAILURE(stored_output(&s, &pool, &dir));
  Object* helper = nullptr;
  ASSERT_EQ(host_new_inst("Document", "Report_helper", &helper, nullptr), 0) << log_;
  Object* source = report_data();
  ASSERT_EQ(send(helper, sel::begin_process_data, item_obj(0, source), item_stream(0, dir)), 0) << log_;
  struct Delivery {
    int32_t rows, code;
    bool header;
  };
  const Delivery deliveries[] = {{2, 0, true}, {1, 2, false}, {0, 0, true}, {1, 0, false}};
  std::vector<uint8_t> expected;
  put_i64(expected, 4);
  for (const Delivery& d : deliveries) {
    ASSERT_EQ(deliver(helper, d.rows, d.code), 0) << log_;
    if (d.header) put_i32(expected, shape().header);
    put_i32(expected, d.rows);
    put_i32(expected, d.code);
    for (int32_t r = 0; r < d.rows; ++r) put_row(expected, r);
  }
  EXPECT_EQ(send(helper, sel::end_process_data), 0);
  EXPECT_EQ(host_delete(helper), 0);
  EXPECT_EQ(host_delete(source), 0);
  xysclos(dir, 0);
  EXPECT_EQ(member_bytes(s, pool + "\\_data_\\_buffers_"), expected);
  xysclos(s, 0);
}

// A delivery the helper cannot take is refused; the records before it stay.
TEST_F(ReportViews, ABadDeliveryIsRefusedAndWhatWasStoredStays) {
  IsHandle s = 0, dir = 0;
  std::string pool;
  ASSERT_NO_FATAL_FAILURE(stored_output(&s, &pool, &dir));
  Object* helper = nullptr;
  ASSERT_EQ(host_new_inst("Document", "Report_helper", &helper, nullptr), 0);
  EXPECT_TRUE(failed(send(helper, sel::process_data, item_ptr(0, nullptr), item_ptr(0, nullptr), item_i32(0, 0),
                          item_i32(0, 0))))
      << "nothing begun yet";
  Object* source = report_data();
  ASSERT_EQ(send(helper, sel::begin_process_data, item_obj(0, source), item_stream(0, dir)), 0);
  ASSERT_EQ(deliver(helper, 1, 0), 0);
  EXPECT_TRUE(failed(send(helper, sel::process_data, item_ptr(0, nullptr), item_ptr(0, nullptr), item_i32(0, 3),
                          item_i32(0, 0))))
      << "rows without values";
  EXPECT_TRUE(failed(deliver(helper, -1, 0)));
  EXPECT_EQ(host_delete(helper), 0);
  EXPECT_EQ(host_delete(source), 0);  // a helper deleted before its end closes what it holds
  xysclos(dir, 0);
  std::vector<uint8_t> expected;
  put_i64(expected, 4);
  put_i32(expected, shape().header);
  put_i32(expected, 1);
  put_i32(expected, 0);
  put_row(expected, 0);
  EXPECT_EQ(member_bytes(s, pool + "\\_data_\\_buffers_"), expected);
  xysclos(s, 0);
}

// A report output: its entry is of the report kind and its rows, as the
// report data delivers them to the view, are stored beside it.
TEST_F(ReportViews, AReportsRowsAreStoredBesideItsOutput) {
  OutputInterface out{};
  ASSERT_EQ(add(out, "REPORT_VIEW", output_level(level(nullptr, "Report"), "Table"), report_data()), 0) << log_;
  Object* view = shape().reader;
  ASSERT_NE(view, nullptr) << "the output's view";
  EXPECT_EQ(std::string(view->cls->layout->name), "DOCUMENT.REPORT_VIEW");
  ASSERT_EQ(deliver(view, 2, 0), 0) << log_;
  // The output's end ends its view; the data (a table's here, which would
  // deliver a table's rows at its own end) goes after it.
  EXPECT_EQ(send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out)), 0) << log_;
  EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, out.path_node)), 0) << log_;
  EXPECT_EQ(host_delete(out.data), 0);
  IsHandle s = open_store("WORK.VIEWS");
  const std::string entry = "Report#1\\Table#1";
  EXPECT_EQ(header_of(s, entry).app_data, 0x10001);
  std::vector<uint8_t> expected;
  put_i64(expected, 4);
  put_i32(expected, shape().header);
  put_i32(expected, 2);
  put_i32(expected, 0);
  put_row(expected, 0);
  put_row(expected, 1);
  EXPECT_EQ(member_bytes(s, pooled(s, entry) + "\\_data_\\_buffers_"), expected);
  xysclos(s, 0);
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

// The REP view stores no rows and says so unless the document is the
// internal one (both flags); the PRINT view says what it keeps unless either
// flag is set. The flags stay set once a presentation gave them.
TEST_F(DocumentViews, ViewsThatKeepNoPrintedFormSaySoByTheDestinationsFlags) {
  struct Case {
    std::vector<AttributeItem> flags;
    bool rep_message, print_message;
  };
  const Case cases[] = {
      {{}, true, true},
      {{item_flag(attr::default_member, 1)}, true, false},
      {{item_flag(attr::temporary_document, 1)}, false, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    if (!c.flags.empty()) {
      ASSERT_EQ(present(c.flags), 0) << log_;
    }
    OutputPathNode* procedure = level(nullptr, ("Proc" + std::to_string(++k)).c_str());
    for (const char* view : {"REP_VIEW", "PRINT_VIEW"}) {
      log_.clear();
      OutputInterface out{};
      ASSERT_EQ(add(out, view, output_level(procedure, view), table()), 0) << log_;
      ASSERT_EQ(end(out), 0) << log_;
      const bool rep = std::string(view) == "REP_VIEW";
      const char* text = rep ? "The REPORT output cannot be kept in a document" : "The PRINT output is kept";
      EXPECT_EQ(log_.find(text) != std::string::npos, rep ? c.rep_message : c.print_message)
          << view << " case " << k << ": " << log_;
    }
  }
}

}  // namespace
}  // namespace document_test
