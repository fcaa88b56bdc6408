// YOL.EQUATION and YOL.TREE_VIEW together: an equation builds its tree
// through a recording manager, whose add_output hands the output to a test
// adapter; the adapter's tree view (derived from YOL.TREE_VIEW) records the
// lines the root view lays out. Function trees are put straight into a tree.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "destinations/oda/include/tree_view.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "support/class_builder.h"

#include "oda_fixture.h"

using namespace testing_support;

namespace {

// A line as recorded: left text, "|", right text; continuations follow as
// lines of their own with an empty left text.
std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}
std::vector<std::string>& manager_calls() {
  static std::vector<std::string> c;
  return c;
}

Status recording_tree_view(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*) {
  Status s = wobmth(self, context->parent, selector, count, items);
  lines().clear();
  const auto* d = data_of<TreeViewData>(self, context);
  for (const TreeLine* l = d->first_line; l; l = l->next)
    for (const TreeLine* part = l; part; part = part->continuation)
      lines().push_back(std::string(part->left, static_cast<size_t>(part->left_length)) + "|" +
                        std::string(part->right, static_cast<size_t>(part->right_length)));
  return s;
}

// The template: answers what the test sets, by attribute id.
std::map<int32_t, StringHandle>& template_texts() {
  static std::map<int32_t, StringHandle> t;
  return t;
}
int32_t g_terms_per_line = -1;  // -1: not answered
uint8_t g_option_byte = 0;

Status template_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1 && items[1].v.ptr) static_cast<uint8_t*>(items[1].v.ptr)[7] = g_option_byte;
  for (int32_t i = 2; i < count; ++i) {
    AttributeItem& it = items[i];
    it.status = 1;
    if (it.id == attr::caption_option && g_terms_per_line >= 0) {
      it.v.i32 = g_terms_per_line;
      it.status = 0;
    } else if (auto f = template_texts().find(it.id); f != template_texts().end()) {
      it.v.ptr = f->second;
      it.status = 0;
    }
  }
  return 0;
}

// The manager: makes objects through the class factory, hands each output to
// the test adapter.
Object* g_adapter = nullptr;
Object* g_template = nullptr;
Object* g_output = nullptr;
Object* g_strings = nullptr;
OutputInterface g_interface{};

Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  manager_calls().push_back("new_inst");
  return wobmth(xobinit(nullptr), nullptr, sel::new_inst, count, items);
}

Status manager_add_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  manager_calls().push_back("add_output");
  if (count < 2) return st::bad_item;
  g_interface = OutputInterface{};
  g_interface.output = g_output;
  g_interface.data = items[1].v.obj;
  g_interface.templ = g_template;
  g_interface.string_manager = g_strings;
  g_interface.scope_count = -1;
  g_interface.view_name = yolstxt(g_strings, "TREE_VIEW", 9);
  items[0].v.obj = g_output;
  return send(g_adapter, sel::add_output, item_ptr(0, &g_interface));
}

Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  manager_calls().push_back("end_output");
  return 0;
}

class TreeViewTest : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    lines().clear();
    manager_calls().clear();
    template_texts().clear();
    g_terms_per_line = -1;
    g_option_byte = 0;
    add_test_class({"TRV", "TREE_VIEW", "YOL.TREE_VIEW", static_cast<int32_t>(sizeof(TreeViewData)),
                    {{sel::process_data, recording_tree_view, 1}}, {}});
    add_test_class({"TEST", "TREETEMPLATE", "BASE.OBJECT", 16, {{sel::export_interface, template_export, 1}}, {}});
    add_test_class({"TEST", "MANAGER", "BASE.OBJECT", 16,
                    {{sel::new_inst, manager_new_inst, 1},
                     {sel::add_output, manager_add_output, 1},
                     {sel::end_output, manager_end_output, 1}},
                    {}});
    g_adapter = adapter("TRV");
    ASSERT_EQ(host_new_inst("test", "treetemplate", &g_template, nullptr), 0);
    ASSERT_EQ(host_new_inst("test", "manager", &manager_, nullptr), 0);
    g_output = output_;
    g_strings = strings_;
    // The adapter made itself the task's principal object: the manager takes its place.
    yolilcb(session_->context, tcbkind::procedure)->principal = manager_;
  }
  void TearDown() override {
    yolilcb(session_->context, tcbkind::procedure)->principal = nullptr;
    host_delete(manager_);
    host_delete(g_template);
    OdaTest::TearDown();
  }
  StringHandle h(std::string_view s) { return yolstxt(strings_, s.data(), size32(s.size())); }
  void equation_template(int32_t terms_per_line = -1) {
    template_texts()[attr::value_type] = h("Equation");
    template_texts()[attr::times_text] = h("*");
    g_terms_per_line = terms_per_line;
  }
  Object* equation(int32_t keep_zero = 0) {
    Object* e = nullptr;
    AttributeItem keep = item_i32(attr::keep_zero_terms, keep_zero);
    EXPECT_EQ(host_new_inst("yol", "equation", &e, nullptr), 0);
    if (e) {
      EXPECT_EQ(send(e, sel::set_attrs, std::span(&keep, 1)), 0);
    }
    return e;
  }
  // `equation` with names given as string handles.
  Status fit(Object* e, double intercept, std::vector<double> coefficients, std::vector<std::string> names) {
    handles_.clear();
    for (const std::string& n : names) handles_.push_back(h(n));
    AttributeItem dependent = item_of(attr::dependent_name, ty::handle);
    dependent.v.ptr = h("y");
    AttributeItem given = item_ptr(attr::term_names, handles_.data());
    given.type = 67;
    coefficients_ = coefficients;
    return send(e, sel::equation, item_i32(attr::mapped_count, size32(coefficients.size())), dependent,
                item_double(attr::intercept, intercept), item_ptr(attr::coefficients, coefficients_.data()), given);
  }
  // 34-byte name entries: an int16 length, then up to 32 characters.
  static std::vector<uint8_t> entries(const std::vector<std::string>& names, int16_t last_length = -2) {
    std::vector<uint8_t> out(34 * names.size(), ' ');
    for (size_t i = 0; i < names.size(); ++i) {
      int16_t n = static_cast<int16_t>(names[i].size());
      if (i + 1 == names.size() && last_length != -2) n = last_length;
      std::memcpy(&out[34 * i], &n, 2);
      std::memcpy(&out[34 * i + 2], names[i].data(), names[i].size());
    }
    return out;
  }

  Object* manager_ = nullptr;
  std::vector<StringHandle> handles_;
  std::vector<double> coefficients_;
};

TEST_F(TreeViewTest, EquationsRenderTheirTermsWithSignsAndTheTimesText) {
  struct Case {
    double intercept;
    std::vector<double> coefficients;
    int32_t keep_zero;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {2.5, {1, -3}, 0, {"y|2.5 + x - 3*z"}},
      {0, {1, -3}, 0, {"y|x - 3*z"}},
      {0, {-1, 2}, 0, {"y|-x + 2*z"}},
      {2.5, {1, 0, -3}, 0, {"y|2.5 + x - 3*z"}},             // the zero term is left out
      {2.5, {1, 0, -3}, 1, {"y|2.5 + x + 0*y2 - 3*z"}},      // ... unless zero terms are kept
      {0, {}, 0, {"y|0"}},                                   // no terms: the intercept stands
  };
  equation_template();
  for (const Case& c : cases) {
    Object* e = equation(c.keep_zero);
    std::vector<std::string> names = c.coefficients.size() == 3 ? std::vector<std::string>{"x", "y2", "z"}
                                                                : std::vector<std::string>{"x", "z"};
    names.resize(c.coefficients.size());
    ASSERT_EQ(fit(e, c.intercept, c.coefficients, names), 0);
    ASSERT_EQ(host_delete(e), 0);
    EXPECT_EQ(lines(), c.lines) << c.intercept << " " << c.coefficients.size();
  }
  EXPECT_EQ(manager_calls().front(), "new_inst");
  EXPECT_EQ(manager_calls().back(), "end_output");
}

// A format name without a width takes the format's default width (BEST: 12,
// where its minimum width 1 would show "3" for 2.5); the number's own text is
// written, and a formatted intercept is preceded by one blank.
TEST_F(TreeViewTest, AFormatWithoutAWidthTakesItsDefaultWidth) {
  struct Case {
    const char* format;
    const char* line;
  } cases[] = {
      {"BEST", "y| 2.5 + x - 3*z"},
      {"6.2", "y| 2.50 + x - 3.00*z"},
  };
  for (const Case& c : cases) {
    equation_template();
    template_texts()[attr::format] = h(c.format);
    Object* e = equation();
    ASSERT_EQ(fit(e, 2.5, {1, -3}, {"x", "z"}), 0);
    ASSERT_EQ(host_delete(e), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{c.line}) << c.format;
  }
}

TEST_F(TreeViewTest, OneTermPerLineWrapsOntoContinuationLines) {
  equation_template(1);
  Object* e = equation();
  ASSERT_EQ(fit(e, 2.5, {1, -3}, {"x", "z"}), 0);
  ASSERT_EQ(host_delete(e), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"y|2.5 + x", "| - 3*z", "|"}));
}

TEST_F(TreeViewTest, LaterAddsAppendTermsUnderTheSameEquation) {
  equation_template();
  Object* e = equation();
  ASSERT_EQ(fit(e, 2.5, {1}, {"x"}), 0);
  double more = -3;
  StringHandle z = h("z");
  AttributeItem names = item_ptr(attr::term_names, &z);
  names.type = 67;
  ASSERT_EQ(send(e, sel::add, item_ptr(attr::coefficients, &more), names), 0);
  ASSERT_EQ(host_delete(e), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"y|2.5 + x - 3*z"});
}

TEST_F(TreeViewTest, NamesAsEntriesGiveTheSameTreeAsHandles) {
  equation_template();
  Object* e = equation();
  std::vector<uint8_t> given = entries({"x", "z"});
  double coefficients[2] = {1, -3};
  AttributeItem dependent = item_of(attr::dependent_name, ty::handle);
  dependent.v.ptr = h("y");
  ASSERT_EQ(send(e, sel::equation, item_i32(attr::mapped_count, 2), dependent, item_double(attr::intercept, 2.5),
                 item_ptr(attr::coefficients, coefficients), item_ptr(attr::term_names, given.data())),
            0);
  ASSERT_EQ(host_delete(e), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"y|2.5 + x - 3*z"});
}

// An entry's length above 32 (or below 0) would read past the entry: the
// call is refused before any node is put.
TEST_F(TreeViewTest, AnEntryLengthOutsideItsThirtyTwoCharactersIsRefused) {
  equation_template();
  for (int16_t bad : {int16_t{33}, int16_t{200}, int16_t{-1}}) {
    Object* e = equation();
    ASSERT_EQ(fit(e, 2.5, {1}, {"x"}), 0);
    std::vector<uint8_t> given = entries({"z"}, bad);
    double coefficient = -3;
    EXPECT_EQ(send(e, sel::add, item_ptr(attr::coefficients, &coefficient), item_ptr(attr::term_names, given.data())),
              st::bad_item)
        << bad;
    ASSERT_EQ(host_delete(e), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"y|2.5 + x"}) << bad;
  }
}

// As the equation was specified: terms added before any equation hang below
// the root, which the tree refuses; the failure is answered, not hidden.
TEST_F(TreeViewTest, AddBeforeAnyEquationFailsWithTheLevelStatus) {
  equation_template();
  Object* e = equation();
  double coefficient = 2;
  StringHandle x = h("x");
  AttributeItem names = item_ptr(attr::term_names, &x);
  names.type = 67;
  EXPECT_EQ(send(e, sel::add, item_ptr(attr::coefficients, &coefficient), names), -26);
  ASSERT_EQ(host_delete(e), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{});  // the root alone: no equation line
}

TEST_F(TreeViewTest, WithoutAManagerAnEquationIsNotMade) {
  yolilcb(session_->context, tcbkind::procedure)->principal = nullptr;
  Object* e = nullptr;
  EXPECT_EQ(host_new_inst("yol", "equation", &e, nullptr), st::make(0x80122002u));
  EXPECT_EQ(e, nullptr);
}

// ---- Function trees ----

class FunctionTree : public TreeViewTest {
 protected:
  // A tree bound to the test adapter's tree view, as an output.
  Object* bound_tree() {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("yol", "datatree", &t, nullptr), 0);
    EXPECT_EQ(send(t, sel::init), 0);
    AttributeItem made = item_obj_out(0);
    EXPECT_EQ(manager_add_output(manager_, nullptr, 0, 2, std::array{made, item_obj(0, t)}.data(), nullptr), 0);
    return t;
  }
  void put(Object* t, std::string_view text, int32_t level) {
    AttributeItem v = item_of(attr::node_value, ty::handle);
    v.v.ptr = h(text);
    EXPECT_EQ(send(t, sel::put, v, item_i32(attr::node_level, level)), 0);
  }
};

TEST_F(FunctionTree, ChildrenOfALineAreSeparatedByBlanksAndDeeperOnesEnclosed) {
  template_texts()[attr::value_type] = h("function");
  template_texts()[attr::dependent_name] = h(":");
  Object* t = bound_tree();
  put(t, "root", 1);
  put(t, "P", 2);
  put(t, "Q", 3);
  put(t, "R", 3);
  put(t, "s", 4);
  put(t, "t", 4);
  put(t, "A", 2);
  ASSERT_EQ(send(t, sel::put, item_double(attr::node_value, 0.5), item_i32(attr::node_level, 3)), 0);
  ASSERT_EQ(send(t, sel::term), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"P:|Q R(s, t)", "A:|0.5"}));
}

TEST_F(FunctionTree, ATemplateWithoutAKindGivesAFunctionTreeAndCompressionKeepsOneBlank) {
  g_option_byte = 0x8;
  Object* t = bound_tree();
  put(t, "root", 1);
  put(t, "  a   b", 2);
  put(t, "c   d", 3);
  ASSERT_EQ(send(t, sel::term), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"a b|c d"});
}

}  // namespace
