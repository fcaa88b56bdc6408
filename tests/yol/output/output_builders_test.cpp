/*
 * Runs the builder functions against recording doubles of the manager, data, factoid and matrix
 * classes and compares the requests they send, item by item. A double first writes its call into
 * one shared recorder, then answers a status forced by the test, and otherwise does its small
 * share of the work, such as making a data object or checking item ids. The fixture registers the
 * doubles before it makes objects of them, and its tear-down deletes those objects before it
 * clears the recorder that lists them. Expected lines therefore depend on the order of items as
 * well as their values.
 */
#include "yol/output/objects/output_builders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/ids.h"
#include "support/yol_session.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {

// Recording doubles of the manager and the data-object classes: each call is
// written as "CLASS selector id=value ...", so a test reads the items a
// builder sent in order.
struct Recorder {
  // Lines are in order of arrival. A call is written before its forced failure is answered, so
  // failed calls are listed too.
  std::vector<std::string> calls;
  std::map<int32_t, Status> fail_with;         // selector -> status to answer
  std::map<const void*, std::string> addresses;  // caller memory by name
  // Objects that TearDown deletes: the fixture's own and those the manager double makes for a
  // builder.
  std::vector<Object*> made;
};

// The doubles are plain functions with no access to the fixture, so they share this one static. It
// outlives each test, which is why TearDown resets it.
Recorder& recorder() {
  static Recorder r;
  return r;
}

// Gives three distinct results: null for no handle, quoted text for a good one, and bad when the
// string service does not set the status to 0.
std::string handle_text(const void* h) {
  if (!h) return "null";
  Status s = -1;
  std::string t = yolgstr_copy(nullptr, static_cast<StringHandle>(const_cast<void*>(h)), &s);
  return s == 0 ? "'" + t + "'" : "bad";
}

// Real addresses change from run to run, so a test names its memory beforehand; an address it did
// not name shows as "?".
std::string address_name(const void* p) {
  auto it = recorder().addresses.find(p);
  return it == recorder().addresses.end() ? "?" : it->second;
}

// The prefixes keep types apart: an i32 of -7 prints as "287=-7" but an i64 as "287=L5000000000".
// Doubles get six decimals, so 0.25 becomes D0.250000. Types without a case print as number and
// named address, such as "285=17:counts".
std::string describe(const AttributeItem& it) {
  std::string head = std::to_string(it.id) + "=";
  switch (it.type) {
    case ty::handle: return head + handle_text(it.v.ptr);
    case ty::i32: return head + std::to_string(it.v.i32);
    case ty::i64: return head + "L" + std::to_string(it.v.i64);
    case ty::dbl: return head + "D" + std::to_string(it.v.d);
    case ty::byte: return head + "b" + std::to_string(it.v.b);
    case ty::text: return head + "t:" + std::string(it.text_view());
    case ty::object: return head + "obj";
    default: return head + std::to_string(it.type) + ":" + address_name(it.v.ptr);
  }
}

// The class name comes from the class record, so one line format serves all four classes. Repeated
// ids are kept as sent.
void record(ClassRecord* ctx, int32_t selector, int32_t count, const AttributeItem* items) {
  std::string line = ctx->layout->class_name + " " + std::to_string(selector);
  for (int32_t i = 0; i < count; ++i) line += " " + describe(items[i]);
  recorder().calls.push_back(line);
}

// Looked up by selector alone, whichever class receives it; a selector without an entry answers 0.
Status forced(int32_t selector) {
  auto it = recorder().fail_with.find(selector);
  return it == recorder().fail_with.end() ? 0 : it->second;
}

// Answers the Part's status for an item id the method does not read.
Status check_ids(int32_t count, const AttributeItem* items, const std::set<int16_t>& known, Status unknown) {
  // The first id outside the set decides the answer, and an empty list passes.
  for (int32_t i = 0; i < count; ++i)
    if (!known.count(items[i].id)) return unknown;
  return 0;
}

// Makes a real object of the DATA double, so the builder's later column requests land in
// data_method and are recorded as well.
Status manager_new_inst(Object*, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  record(ctx, selector, count, items);
  if (Status s = forced(selector)) return s;
  Object* data = nullptr;
  Status s = host_new_inst("YOL", "DATA", &data, nullptr);
  if (s != 0) return s;
  // Listed before it is handed out, so it is released even when the builder fails later on.
  recorder().made.push_back(data);
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::result_object) items[i].v.obj = data;
  return 0;
}

Status data_method(Object*, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  record(ctx, selector, count, items);
  if (Status s = forced(selector)) return s;
  // Only the column request has its ids checked; the other two selectors registered for this
  // method just answer 0.
  if (selector != 338) return 0;
  return check_ids(count, items, {103, 104, 138, 296, 272, 270, 285, 289, 340, 311, 287}, st::bad_item);
}

Status factoid_add(Object*, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  record(ctx, selector, count, items);
  if (Status s = forced(selector)) return s;
  return check_ids(count, items, {296, 287, 340, 272}, st::bad_item);
}

// Differs from the st::bad_item of the data and factoid doubles, so the matrix failure test can
// force the status this class really gives.
constexpr Status kUnknownMatrixItem = st::make(0x8000802Cu);

// One id set serves all three matrix builders. An id that belongs to another builder passes here
// and is caught only by comparing the recorded line.
Status matrix_add(Object*, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  record(ctx, selector, count, items);
  if (Status s = forced(selector)) return s;
  return check_ids(count, items,
                   {105, 138, 267, 278, 280, 296, 339, 366, 371, 389, 390, 391, 394, 396, 397, 398, 399, 408, 409},
                   kUnknownMatrixItem);
}

class OutputBuilders : public YolSession {
 protected:
  // The classes must be registered before make() asks for them. Log capture starts last, so
  // messages from the set-up do not get into log_.
  void SetUp() override {
    YolSession::SetUp();
    add_double("SERVER");
    add_double("STATEMENT");
    ASSERT_NE(yolilcb(session_->context, tcbkind::procedure), nullptr);
    add_test_class({"YOL", "MANAGER", "YOL.YOL", 64, {{147, manager_new_inst}}, {}});
    add_test_class({"YOL", "DATA", "YOL.YOL", 64, {{338, data_method}, {346, data_method}, {298, data_method}}, {}});
    add_test_class({"YOL", "FACTOID", "YOL.YOL", 64, {{164, factoid_add}}, {}});
    add_test_class({"YOL", "MATRIX", "YOL.YOL", 64, {{388, matrix_add}}, {}});
    manager_ = make("MANAGER");
    facts_ = make("FACTOID");
    matrix_ = make("MATRIX");
    data_ = make("DATA");
    host_log_capture(&log_);
  }
  // Capture ends first because log_ is a member of the fixture, and the objects are deleted while
  // the session and its classes still exist.
  void TearDown() override {
    host_log_capture(nullptr);
    host_debug_log(false);
    for (Object* o : recorder().made) host_delete(o);
    recorder() = Recorder{};
    YolSession::TearDown();
  }
  // The returned object belongs to the recorder's list; a test must not delete it itself.
  Object* make(const char* cls) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("YOL", cls, &o, nullptr), 0);
    recorder().made.push_back(o);
    return o;
  }
  static StringHandle h(const char* text) { return yoltxt(text, -1); }
  // Has to run before the builder does, since addresses are turned into names at the moment a call
  // is recorded.
  static void name(const void* address, const char* as) { recorder().addresses[address] = as; }
  static std::vector<std::string>& calls() { return recorder().calls; }

  Object* manager_ = nullptr;
  Object* facts_ = nullptr;
  Object* matrix_ = nullptr;
  Object* data_ = nullptr;
  std::string log_;
};

// Case matters: 'L' gives type 4 and width 6, 'l' gives type 6 and width 30. Only 'p' brings a
// format name.
TEST(OutputBuilderLetters, GetFormatFollowsTheLetterTable) {
  struct Case {
    char letter;
    int32_t type, width, decimals;
    const char* format;
  } cases[] = {{'L', 4, 6, 0, nullptr},  {'c', 6, 9, 0, nullptr}, {'d', 3, 3, 0, nullptr}, {'g', 5, 12, 89, nullptr},
               {'i', 3, 6, 0, nullptr},  {'l', 6, 30, 0, nullptr}, {'n', 5, 8, 89, nullptr}, {'p', 5, 6, 0, "PVALUE"},
               {'s', 5, 5, 2, nullptr},  {'t', 6, 15, 0, nullptr}};
  for (const auto& c : cases) {
    // The odd starting values prove that each result is written, including a format reset to null.
    const char* format = "old";
    int32_t decimals = -1, type = -1, width = -1;
    get_format(c.letter, &format, &decimals, &type, &width);
    EXPECT_EQ(type, c.type) << c.letter;
    EXPECT_EQ(width, c.width) << c.letter;
    EXPECT_EQ(decimals, c.decimals) << c.letter;
    EXPECT_STREQ(format, c.format) << c.letter;
  }
  // An unknown letter clears the format and decimals but leaves type and width as the caller had
  // them, here 9 and 11.
  const char* format = "old";
  int32_t decimals = 7, type = 9, width = 11;
  get_format('x', &format, &decimals, &type, &width);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(decimals, 0);
  EXPECT_EQ(type, 9);
  EXPECT_EQ(width, 11);
}

// One request makes the object, each column is defined in turn, and a closing request follows the
// last one. The values of the letter table reappear in the items: 'i' has type 3, width 6 and no
// decimals, sent as 103=3, 272=6 and 270=0. The 'p' column, second in the table, needs an extra
// request with 347=2 to set its format.
TEST_F(OutputBuilders, YoltabCreatesDefinesAndInitialisesTheDataObject) {
  int32_t counts[3] = {};
  double pvalues[3] = {};
  char texts[3][40] = {};
  name(counts, "counts");
  name(pvalues, "pvalues");
  name(texts, "texts");
  TableColumn columns[] = {{h("Count"), "N", 'i', counts}, {h("Pr > F"), "ProbF", 'p', pvalues},
                           {h("Remark"), "Note", 'l', texts}};
  TableDescription table{h("Analysis"), "Anova", columns, 3};
  Object* data = yoltab(&table, manager_);
  ASSERT_NE(data, nullptr);
  // The fixture's four objects were listed earlier, so the last entry is the one the manager
  // double made for this table.
  EXPECT_EQ(data, recorder().made.back());
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "MANAGER 147 143=t:yol 146=t:data 144=obj 148=-1 138='Anova' 296='Analysis'",
                         "DATA 338 272=6 270=0 138='N' 296='Count' 285=17:counts 289=-32 103=3",
                         "DATA 338 272=6 270=0 138='ProbF' 296='Pr > F' 285=17:pvalues 289=-32 103=5",
                         "DATA 346 347=2 340='PVALUE'",
                         "DATA 338 272=30 270=0 138='Note' 296='Remark' 285=17:texts 289=-256 103=6",
                         "DATA 298"}));
}

TEST_F(OutputBuilders, YoltabFailuresAreLoggedAndAnswerNull) {
  double values[1] = {};
  TableColumn good{h("Mean"), "Mean", 'n', values};
  TableColumn bad{h("Odd"), "Odd", 'x', values};

  // The object is made but its column is refused; the last call must still be that column request,
  // with no closing one after it.
  TableDescription table{h("T"), "T", &good, 1};
  recorder().fail_with[338] = st::bad_item;
  EXPECT_EQ(yoltab(&table, manager_), nullptr);
  EXPECT_NE(log_.find("An unknown item was given."), std::string::npos) << log_;
  EXPECT_EQ(calls().back().rfind("DATA 338", 0), 0u) << "init must not follow a failed column";

  // Forced statuses stay until removed, so they are cleared between the parts of this test.
  recorder().fail_with.clear();
  calls().clear();
  recorder().fail_with[147] = st::class_not_found;
  EXPECT_EQ(yoltab(&table, manager_), nullptr);
  // Without an object there is nothing to define, so the creating request is the only one.
  EXPECT_EQ(calls().size(), 1u);

  recorder().fail_with.clear();
  calls().clear();
  TableDescription odd{h("T"), "T", &bad, 1};
  EXPECT_EQ(yoltab(&odd, manager_), nullptr);
  EXPECT_NE(log_.find("unknown type letter x"), std::string::npos) << log_;

  calls().clear();
  // These descriptions are refused before any request is sent. The huge one claims more columns
  // than the single one behind its pointer, so its count must be checked before any column is
  // read.
  TableDescription negative{h("T"), "T", &good, -1};
  TableDescription huge{h("T"), "T", &good, builders::kMaxColumns + 1};
  TableDescription missing{h("T"), "T", nullptr, 2};
  for (const auto* t : {&negative, &huge, &missing}) EXPECT_EQ(yoltab(t, manager_), nullptr);
  EXPECT_EQ(yoltab(nullptr, manager_), nullptr);
  EXPECT_EQ(yoltab(&table, nullptr), nullptr);
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(log_.find("invalid column count -1"), std::string::npos) << log_;
}

// The letters fall into groups: 'g' and 'L' send width and decimals first, 'c' and 'l' send item
// 289 and no width, and 'p' puts its format in front.
TEST_F(OutputBuilders, YolinscItemsDependOnTheLetterGroup) {
  double v[1] = {};
  name(v, "v");
  struct Case {
    char letter;
    const char* items;
  } cases[] = {
      {'g', "272=12 270=89 138='X' 296='Lab' 285=17:v 103=5"},
      {'L', "272=6 270=0 138='X' 296='Lab' 285=17:v 103=4"},
      {'c', "138='X' 296='Lab' 285=17:v 289=-32 103=6"},
      {'l', "138='X' 296='Lab' 285=17:v 289=-256 103=6"},
      // the p-value format comes with the column here, not through set_col
      {'p', "340='PVALUE' 138='X' 296='Lab' 285=17:v 289=-32 103=5"},
  };
  for (const auto& c : cases) {
    calls().clear();
    EXPECT_EQ(yolinsc(data_, h("Lab"), "X", c.letter, v), 0) << c.letter;
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], std::string("DATA 338 ") + c.items);
  }
  calls().clear();
  // An unknown letter or a missing object answers 1 without sending anything.
  EXPECT_EQ(yolinsc(data_, h("Lab"), "X", 'q', v), 1);
  EXPECT_EQ(yolinsc(nullptr, h("Lab"), "X", 'i', v), 1);
  EXPECT_TRUE(calls().empty());
  // Here the request does go out, once, and its status is reduced to the same answer of 1.
  recorder().fail_with[338] = st::make(0x8012200Eu);  // columns already ended
  EXPECT_EQ(yolinsc(data_, h("Lab"), "X", 'i', v), 1);
  EXPECT_EQ(calls().size(), 1u);
}

// The letter decides how the untyped value is read: 'd' as 64-bit, 'i' as 32-bit, 'n' and 'p' as
// double, 'l' and 's' as text. For text, item 272 carries the length sent, 9 for "Dependent".
TEST_F(OutputBuilders, YoladdfSendsTheValueForEachLetter) {
  // Too large for 32 bits, so a value cut down on the way would show in the recorded line.
  int64_t big = 5000000000;
  int32_t small = -7;
  double d = 0.25;
  // With 300 characters the two text letters differ: 'l' sends all of them, 's' only the first
  // 256.
  std::string long_text(300, 'a');
  struct Case {
    const void* value;
    const char* letter;
    std::string items;
  } cases[] = {
      {&big, "d", "296='F' 287=L5000000000"},
      {&small, "i", "296='F' 287=-7"},
      {&d, "n", "296='F' 287=D0.250000 340='BEST8.'"},
      {&d, "p", "296='F' 287=D0.250000 340='PNAME6.'"},
      {"Dependent", "l", "296='F' 287='Dependent' 272=9"},
      {long_text.c_str(), "l", "296='F' 287='" + long_text + "' 272=300"},
      {long_text.c_str(), "s", "296='F' 287='" + long_text.substr(0, 256) + "' 272=256"},
  };
  for (const auto& c : cases) {
    calls().clear();
    EXPECT_EQ(yoladdf(facts_, h("F"), c.value, c.letter), 0) << c.letter;
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], "FACTOID 164 " + c.items);
  }
}

TEST_F(OutputBuilders, YoladdfRejectsUnknownLettersAndReportsFailedAdds) {
  // TearDown switches debug logging off again, so it does not carry over to later tests.
  host_debug_log(true);
  calls().clear();
  int32_t v = 1;
  EXPECT_EQ(yoladdf(facts_, h("F"), &v, "z"), 1);
  EXPECT_NE(log_.find("yoladdfact: unknown format z"), std::string::npos) << log_;
  // A missing value or letter is refused before a request is built, which the empty call list
  // below confirms.
  EXPECT_EQ(yoladdf(facts_, h("F"), nullptr, "i"), 1);
  EXPECT_EQ(yoladdf(facts_, h("F"), &v, nullptr), 1);
  EXPECT_TRUE(calls().empty());
  recorder().fail_with[164] = st::bad_item;
  EXPECT_EQ(yoladdf(facts_, h("F"), &v, "i"), 1);
  EXPECT_NE(log_.find("An unknown item was given."), std::string::npos) << log_;
}

class MatrixBuilders : public OutputBuilders {
 protected:
  void SetUp() override {
    // Has to come first, because h() and name() below rely on the session and the recorder.
    OutputBuilders::SetUp();
    name(values_, "values");
    name(handles_, "handles");
    name(&keys_, "keys");
    out_ = {h("Corr"), h("PearsonCorr"), h("Correlations"), values_, 10, h("Variable")};
  }
  double values_[4] = {1, 0.5, 0.5, 1};
  // Filled from names_ by yolmat and yolvec and then sent by address, so the caller provides the
  // room, one handle for each name.
  StringHandle handles_[2] = {};
  // Only its address matters: yolmatv passes it on, and the test never looks at the value.
  int keys_ = 0;
  const char* names_[2] = {"Height", "Weight"};
  MatrixOutput out_{};
};

// yolmat and yolmatv send the same items except for the labels: 409 and 399 with the handles, or
// 408 and 398 with the caller's keys. yolvec sends 390=1 in place of 390=2, fewer items in all,
// and 280 twice, first 0 and then 1.
TEST_F(MatrixBuilders, EachBuilderSendsItsItems) {
  const std::string common = "MATRIX 388 339='Corr' 138='PearsonCorr' 296='Correlations' 389=11:values ";
  ASSERT_EQ(yolmat(matrix_, out_, 2, names_, handles_), 0);
  EXPECT_EQ(handle_text(handles_[0]), "'Height'");
  EXPECT_EQ(handle_text(handles_[1]), "'Weight'");
  ASSERT_EQ(yolmatv(matrix_, out_, 2, &keys_), 0);
  // Emptied so that the check after yolvec cannot pass on what yolmat left behind.
  handles_[0] = handles_[1] = nullptr;
  ASSERT_EQ(yolvec(matrix_, out_, 2, names_, handles_), 0);
  EXPECT_EQ(handle_text(handles_[1]), "'Weight'");
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         common + "390=2 391=2 105=t:sc 278=10 409=67:handles 399=67:handles 371=2 "
                                  "267='Correlations' 280=1 366=1 396=b0 397=b0 394='Variable'",
                         common + "390=2 391=2 105=t:sc 278=10 408=7:keys 398=7:keys 371=2 "
                                  "267='Correlations' 280=1 366=1 396=b0 397=b0 394='Variable'",
                         common + "390=1 391=2 278=10 399=67:handles 267='Correlations' 280=0 280=1 366=1"}));
}

// Orders of zero, below zero or above kMaxOrder, and missing names, handles, values or matrix
// object, are all refused before a request goes out.
TEST_F(MatrixBuilders, BadShapesAndFailedCallsAnswerOne) {
  EXPECT_EQ(yolmat(matrix_, out_, 0, names_, handles_), 1);
  EXPECT_EQ(yolvec(matrix_, out_, builders::kMaxOrder + 1, names_, handles_), 1);
  EXPECT_EQ(yolmatv(matrix_, out_, -3, &keys_), 1);
  EXPECT_EQ(yolmat(matrix_, out_, 2, names_, nullptr), 1);
  EXPECT_EQ(yolvec(matrix_, out_, 2, nullptr, handles_), 1);
  EXPECT_EQ(yolmat(nullptr, out_, 2, names_, handles_), 1);
  MatrixOutput no_values = out_;
  no_values.values = nullptr;
  EXPECT_EQ(yolmatv(matrix_, no_values, 2, &keys_), 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(log_.find("invalid number of rows or columns 0"), std::string::npos) << log_;

  // Now the shapes are good and the matrix refuses: each builder sends exactly one request and
  // answers 1.
  recorder().fail_with[388] = kUnknownMatrixItem;
  EXPECT_EQ(yolmat(matrix_, out_, 2, names_, handles_), 1);
  EXPECT_EQ(yolmatv(matrix_, out_, 2, &keys_), 1);
  EXPECT_EQ(yolvec(matrix_, out_, 2, names_, handles_), 1);
  EXPECT_EQ(calls().size(), 3u);
}

// One shared bit is enough, and the answer is 1 rather than the bit itself: with options 0x4, mask
// 0x6 gives 1 and mask 0x2 gives 0.
TEST_F(OutputBuilders, YolqbitTestsTheSessionOptions) {
  SessionControlBlock* b = yolggcb(nullptr);
  ASSERT_NE(b, nullptr);
  // The test overwrites the whole option word, so the old one is kept and put back before the
  // session is torn down.
  uint32_t saved = b->options;
  b->options = 0x4;
  EXPECT_EQ(yolqbit(nullptr, 0x4), 1);
  EXPECT_EQ(yolqbit(nullptr, 0x6), 1);
  EXPECT_EQ(yolqbit(nullptr, 0x2), 0);
  b->options = saved;
}

}  // namespace
