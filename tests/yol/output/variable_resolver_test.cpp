// Names in computed values: scalars of the data object are constants, a
// scalar's text is read as a number or as the name of a column, columns are
// used by name (or through a column's own scalars), and the rows to evaluate
// are the most observations of the columns used.
#include "tests/yol/output/manager_fixture.h"
#include "yol/data/data_object.h"
#include "yol/include/data_records.h"
#include "yol/output/objects/variable_resolver.h"

#include "host/core/narrowing.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

// Builds small data objects from scalars and columns, parses names or expressions into trees, and
// checks what the resolver turns each name node into. A VariableContext travels through the calls
// and gathers whether a column was used and how many rows to evaluate, so names of one expression
// share a context and separate checks take a new one. The last test runs the whole path, from
// parsing through resolving and compiling to evaluating one row.
struct Scalar {
  const char* name;
  AttributeItem value;  // id filled in
};
struct Column {
  const char* name;
  int32_t type;
  double observations;  // 0: none given
};

class VariableResolver : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    m_ = manager();
    ASSERT_NE(m_, nullptr);
    pool_ = wmrpc(0, 1024, 0, nullptr);
  }
  void TearDown() override {
    // The trees were parsed with this pool, so they are freed before the pool is deleted.
    for (ExprNode* t : trees_) xowrfret(t);
    xmpoold(pool_);
    ManagerSession::TearDown();
  }
  AttributeItem text_item(std::string_view t) { return item_text(attr::scalar_value, t); }
  // A data object with the scalars and columns given, set up.
  Object* data(std::vector<Scalar> scalars, std::vector<Column> columns) {
    // The items go by position: two names that choose the class, then the place where the new
    // object comes back.
    std::vector<AttributeItem> make = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0)};
    EXPECT_EQ(send(m_, sel::new_inst, std::span<AttributeItem>(make)), 0);
    Object* o = make[2].v.obj;
    obj_ref_link(&tables_.emplace_back(), o);
    for (Scalar& s : scalars) {
      // The id is overwritten here, which is why the cases can build their values with id 0.
      s.value.id = attr::scalar_value;
      EXPECT_EQ(send(o, sel::scalar_set, handle_item(attr::scalar_name, s.name), s.value), 0);
    }
    for (const Column& c : columns) {
      std::vector<AttributeItem> col = {handle_item(attr::name, c.name), item_i32(attr::value_type, c.type)};
      // A counted column is given a width, here 8; the other types go without one.
      if (c.type == coltype::counted) col.push_back(item_i32(attr::col_width, 8));
      // The observation count travels as a scalar of the column itself, and 0 leaves that scalar
      // out altogether.
      if (c.observations > 0) {
        col.push_back(handle_item(attr::scalar_name, "___NOBS___"));
        col.push_back(item_double(attr::scalar_value, c.observations));
      }
      EXPECT_EQ(send(o, sel::new_col, std::span<AttributeItem>(col)), 0);
    }
    // Comes after all the columns, as the tests then read row offsets and the row length from the
    // finished object.
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  // Starts as a constant with 0 rows; resolving names can raise both.
  VariableContext context(Object* o) { return {o, nullptr, varkind::constant, strings(), 0}; }
  // The name node of a one-name expression.
  ExprNode* name_node(std::string_view name) {
    ExprNode* tree = nullptr;
    EXPECT_EQ(xowrpars(pool_, name.data(), size32(name.size()), &tree), 0);
    // Kept so that TearDown frees it; a test must not free the node itself.
    trees_.push_back(tree);
    return tree;
  }
  // Columns count from 1: number 2 steps over one record, and a number past the last column gives
  // null.
  const ColumnRecord* column_at(Object* o, int32_t number) {
    const ColumnRecord* c = data_of_table(o)->first_column;
    while (c && --number > 0) c = c->next;
    return c;
  }

  Object* m_ = nullptr;
  Pool* pool_ = nullptr;
  std::vector<ExprNode*> trees_;
};

TEST_F(VariableResolver, ScalarsResolveToConstants) {
  // Text is read as a number even with blanks around it: " 12.5 " gives 12.5, and "1e3" gives
  // 1000.
  const struct {
    const char* what;
    AttributeItem value;
    double expected;
  } cases[] = {
      {"int32", item_i32(0, 3), 3.0},
      {"int64", item_i64(0, -7), -7.0},
      {"double", item_double(0, 2.5), 2.5},
      {"text of a number", item_text(0, " 12.5 "), 12.5},
      {"text with exponent", item_text(0, "1e3"), 1000.0},
  };
  for (const auto& c : cases) {
    Object* o = data({{"n", c.value}}, {});
    VariableContext ctx = context(o);
    ExprNode* node = name_node("n");
    EXPECT_EQ(yol_resolve_variable(node, &ctx), 0) << c.what;
    EXPECT_EQ(node->kind, exprkind::number) << c.what;
    EXPECT_DOUBLE_EQ(node->number, c.expected) << c.what;
    EXPECT_EQ(ctx.result_kind, varkind::constant) << c.what;
    // A constant needs one evaluation, so the rows go from 0 to 1.
    EXPECT_DOUBLE_EQ(ctx.rows, 1.0) << c.what;
  }
}

// A scalar's text that names a column makes the name that column; one that
// is neither number nor column leaves the name for the compiler, status 0.
TEST_F(VariableResolver, ScalarTextNamesAColumnOrNothing) {
  Object* o = data({{"alias", item_text(0, "height")}, {"other", item_text(0, "no such")}},
                   {{"weight", coltype::number, 0}, {"height", coltype::i32, 0}});
  VariableContext ctx = context(o);
  ExprNode* alias = name_node("alias");
  EXPECT_EQ(yol_resolve_variable(alias, &ctx), 0);
  EXPECT_EQ(alias->kind, exprkind::row_value);
  // "alias" holds the text "height", the second column, so the node must carry that column's
  // offset and not that of "weight".
  EXPECT_EQ(alias->offset, column_at(o, 2)->row_offset);
  EXPECT_EQ(ctx.result_kind, varkind::column);

  // A new context is needed, because the first already says column and would hide that this name
  // adds none.
  VariableContext again = context(o);
  ExprNode* other = name_node("other");
  EXPECT_EQ(yol_resolve_variable(other, &again), 0);
  EXPECT_EQ(other->kind, exprkind::name);
  EXPECT_EQ(again.result_kind, varkind::constant);
}

TEST_F(VariableResolver, ColumnsWithoutScalarsAndTheScalarFirst) {
  Object* o = data({}, {{"x", coltype::number, 0}});
  VariableContext ctx = context(o);
  ExprNode* x = name_node("x");
  EXPECT_EQ(yol_resolve_variable(x, &ctx), 0);
  EXPECT_EQ(x->kind, exprkind::row_value);
  EXPECT_EQ(ctx.result_kind, varkind::column);

  // Scalar and column share the name "x"; the scalar wins, so the node becomes the number 4 and
  // the result stays constant.
  Object* both = data({{"x", item_i32(0, 4)}}, {{"x", coltype::number, 0}});
  VariableContext c2 = context(both);
  ExprNode* x2 = name_node("x");
  EXPECT_EQ(yol_resolve_variable(x2, &c2), 0);
  EXPECT_EQ(x2->kind, exprkind::number);
  EXPECT_DOUBLE_EQ(x2->number, 4.0);
  EXPECT_EQ(c2.result_kind, varkind::constant);
}

TEST_F(VariableResolver, RowsAreTheMostObservationsOfTheColumnsUsed) {
  // The largest count sits in the middle, so neither the first nor the last column used would give
  // the expected 12.
  Object* o = data({}, {{"a", coltype::number, 10}, {"b", coltype::number, 12}, {"c", coltype::number, 11}});
  VariableContext ctx = context(o);
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(yol_resolve_variable(name_node(n), &ctx), 0) << n;
  EXPECT_DOUBLE_EQ(ctx.rows, 12.0);
}

TEST_F(VariableResolver, UnmatchedNamesAndOtherNodes) {
  Object* o = data({{"n", item_i32(0, 1)}}, {{"x", coltype::number, 0}});
  VariableContext ctx = context(o);
  // A name that matches nothing has its own status, unlike a scalar whose text leads nowhere,
  // which gives 0.
  EXPECT_EQ(yol_resolve_variable(name_node("missing"), &ctx), kVariableUnresolved);
  EXPECT_EQ(yol_resolve_variable(name_node("3"), &ctx), kVariableUnresolved);  // a number node
  EXPECT_EQ(yol_resolve_variable(nullptr, &ctx), 0);
}

// Through the compiler: a whole expression over a scalar and a column
// evaluates per row; a name nothing matches is the compiler's failure.
TEST_F(VariableResolver, ACompiledExpressionEvaluatesOnARow) {
  Object* o = data({{"k", item_i32(0, 3)}}, {{"x", coltype::number, 5}});
  VariableContext ctx = context(o);
  const std::string_view text = "x * k + 1";
  ExprNode* tree = nullptr;
  ASSERT_EQ(xowrpars(pool_, text.data(), size32(text.size()), &tree), 0);
  trees_.push_back(tree);
  // The resolver runs as a callback for names in the tree, and must do so before xowrtran prepares
  // it for evaluation.
  ASSERT_EQ(xowrcusr(tree, Resolve_variables, &ctx), 0);
  ASSERT_EQ(xowrtran(tree), 0);
  EXPECT_EQ(ctx.result_kind, varkind::column);
  EXPECT_DOUBLE_EQ(ctx.rows, 5.0);
  std::vector<uint8_t> row(static_cast<size_t>(data_of_table(o)->row_length));
  const double x = 2.0;
  // The value is copied to the column's offset in a raw row. With x = 2 and k = 3 the result is 2
  // * 3 + 1 = 7.
  std::memcpy(row.data() + column_at(o, 1)->row_offset, &x, sizeof x);
  ExprResult r{};
  ASSERT_EQ(xoweval(tree, row.data(), &r), 0);
  EXPECT_DOUBLE_EQ(r.number, 7.0);

  const std::string_view bad = "x + nope";
  ExprNode* other = nullptr;
  ASSERT_EQ(xowrpars(pool_, bad.data(), size32(bad.size()), &other), 0);
  trees_.push_back(other);
  VariableContext c2 = context(o);
  // "x" is a column, but "nope" is neither scalar nor column, and that one name fails the whole
  // expression.
  EXPECT_EQ(xowrcusr(other, Resolve_variables, &c2), exprst::unknown_name);
}

}  // namespace
