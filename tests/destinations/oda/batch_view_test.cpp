// The root batch view: only a table of a one-byte carriage control and a text
// is a listing; each row offered reaches format_row once, in row order, with
// its control and text; a failing format_row ends the delivery. Also the view
// through the allocation-failure loop.
#include "destinations/oda/include/batch_view.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "oda_fixture.h"
#include "oda_loop_env.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

constexpr Status kNotABatchTable = st::make(0x80122043u);

struct Lines {
  std::vector<std::string> got;  // control byte, then the text
  int32_t fail_at = -1;          // the format_row call (from 0) that fails
};
Lines& lines() {
  static Lines l;
  return l;
}

Status format_line(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  BatchViewData* d = batch_view_data(self);
  if (size32(lines().got.size()) == lines().fail_at) return st::make(0x80122099u);
  int32_t length = 0;
  std::memcpy(&length, d->line_text - sizeof length, sizeof length);
  lines().got.push_back(static_cast<char>(d->control) +
                        std::string(reinterpret_cast<const char*>(d->line_text), static_cast<size_t>(length)));
  return 0;
}

void add_batch_view() {
  add_test_class({"TEST", "BATCH_VIEW", "YOL.BATCH_VIEW", static_cast<int32_t>(sizeof(BatchViewData)),
                  {{sel::format_row, format_line, 1}}, {}});
}

struct Column {
  int32_t type;
  int32_t length;  // 0: none given
};

// The row record each put reads: a counted text where a text column reads it,
// and the control byte after it.
struct Line {
  uint16_t capacity;
  uint16_t length;
  uint32_t unused;
  const char* text;
  uint8_t control;
};

class BatchView : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    lines() = Lines{};
    add_batch_view();
  }
  // A table of the columns given, in that order.
  Object* table(std::vector<Column> columns) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    tables_.push_back(o);
    int i = 0;
    for (const Column& c : columns) {
      const std::string name = "c" + std::to_string(++i);
      AttributeItem n = item_of(attr::name, ty::handle);
      n.v.ptr = yolstxt(strings_, name.data(), size32(name.size()));
      const int32_t offset = c.type == coltype::byte ? static_cast<int32_t>(offsetof(Line, control)) : 0;
      std::vector<AttributeItem> col = {n, item_i32(attr::value_type, c.type), item_i32(attr::offset, offset)};
      if (c.length) col.push_back(item_i32(attr::length, c.length));
      EXPECT_EQ(send(o, sel::new_col, std::span<AttributeItem>(col)), 0);
    }
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  Object* batch_table() { return table({{coltype::byte, 0}, {coltype::counted, 21}}); }
  Status show(Object* data_object) {
    Object* a = adapter("TEST");
    OutputInterface out = interface("BATCH_VIEW", data_object);
    return add_output(a, out);
  }
  void TearDown() override {
    for (Object* a : adapters_) host_delete(a);
    adapters_.clear();
    for (Object* t : tables_) host_delete(t);
    OdaTest::TearDown();
  }
  std::vector<Object*> tables_;
};

TEST_F(BatchView, OnlyAControlByteAndATextMakeAListing) {
  const struct {
    const char* what;
    std::vector<Column> columns;
  } refused[] = {
      {"three columns", {{coltype::byte, 0}, {coltype::counted, 21}, {coltype::i32, 0}}},
      {"one column", {{coltype::byte, 0}}},
      {"a wide first column", {{coltype::i32, 0}, {coltype::counted, 21}}},
      {"a number for the text", {{coltype::byte, 0}, {coltype::number, 0}}},
  };
  // The adapter reports the view's refusal in the log and fails the output.
  std::string log;
  host_log_capture(&log);
  for (const auto& c : refused) {
    log.clear();
    EXPECT_TRUE(failed(show(table(c.columns)))) << c.what;
    EXPECT_NE(log.find(host_status_text(kNotABatchTable)), std::string::npos) << c.what << ": " << log;
  }
  log.clear();
  EXPECT_EQ(show(batch_table()), 0);
  EXPECT_EQ(log, "");
  host_log_capture(nullptr);
}

// Ten rows put before the end arrive in one delivery: ten calls in row order.
TEST_F(BatchView, TenRowsInOneCallGiveTenLinesInOrder) {
  Object* o = batch_table();
  ASSERT_EQ(show(o), 0);
  std::vector<std::string> texts, expected;
  for (int i = 0; i < 10; ++i) texts.push_back("line " + std::to_string(i));
  for (int i = 0; i < 10; ++i) {
    const char control = i == 0 ? '1' : ' ';
    Line line{0, static_cast<uint16_t>(texts[i].size()), 0, texts[i].data(), static_cast<uint8_t>(control)};
    ASSERT_EQ(send(o, sel::put, item_ptr(attr::source, &line)), 0);
    expected.push_back(control + texts[i]);
  }
  EXPECT_TRUE(lines().got.empty());
  ASSERT_EQ(send(o, sel::term, item_i32(attr::group_end_second, 1)), 0);
  EXPECT_EQ(lines().got, expected);
  for (const std::string& c : recorder().calls) EXPECT_EQ(c.find("view 766"), std::string::npos) << c;
}

// A failing line ends the delivery with its status.
TEST_F(BatchView, AFailingLineEndsTheDelivery) {
  Object* o = batch_table();
  ASSERT_EQ(show(o), 0);
  lines().fail_at = 2;
  const std::string text = "x";
  for (int i = 0; i < 4; ++i) {
    Line line{0, 1, 0, text.data(), ' '};
    ASSERT_EQ(send(o, sel::put, item_ptr(attr::source, &line)), 0);
  }
  EXPECT_EQ(send(o, sel::term, item_i32(attr::group_end_second, 1)), st::make(0x80122099u));
  EXPECT_EQ(lines().got.size(), 2u);
}

// The listing table is made before the loop (a table's first buffer shrinks
// when memory is short, by design); the loop covers the view's life on it.
struct Env : OdaLoopEnv {
  Env() : OdaLoopEnv(add_batch_view, {"BATCH_VIEW", "c1", "c2"}) {
    EXPECT_EQ(host_new_inst("yol", "data", &listing, nullptr), 0);
    AttributeItem c1 = item_of(attr::name, ty::handle), c2 = item_of(attr::name, ty::handle);
    c1.v.ptr = handle_of("c1");
    c2.v.ptr = handle_of("c2");
    EXPECT_EQ(send(listing, sel::new_col, c1, item_i32(attr::value_type, coltype::byte),
                   item_i32(attr::offset, static_cast<int32_t>(offsetof(Line, control)))),
              0);
    EXPECT_EQ(send(listing, sel::new_col, c2, item_i32(attr::value_type, coltype::counted), item_i32(attr::length, 8)),
              0);
    EXPECT_EQ(send(listing, sel::odo_init), 0);
  }
  ~Env() { host_delete(listing); }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  Object* listing = nullptr;
};

Status show_listing(Env& e, Object* adapter) {
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "TEST"));
  if (failed(s)) return s;
  OutputInterface out{};
  out.output = e.output;
  out.string_manager = e.strings;
  out.view_name = e.handle_of("BATCH_VIEW");
  out.data = e.listing;
  recorder().views.clear();
  if (s = send(adapter, sel::add_output, item_ptr(0, &out)); failed(s)) return s;
  return recorder().views.empty() ? st::out_of_memory : send(recorder().views.back(), sel::end_output);
}

const FailureCase<Env> kCases[] = {
    {"YOL.BATCH_VIEW",
     [](Env& e) {
       return object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                          [&e](Object* a) { return show_listing(e, a); });
     }},
};
YOL_FAILURE_LOOP(BatchViewLoop, Env, kCases);

}  // namespace
