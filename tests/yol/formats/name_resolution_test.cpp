/*
 * Compiles expression texts into trees, runs resolve_tree on them and checks what became of each
 * name node. Without a scope, the names for the current value turn into nodes that evaluate on
 * that value, and other names are logged and left alone. With a scope, names are looked up through
 * a chain of linked arrays and the result is kept in the node's resolution, with no log line.
 * Several tests go on to xowrtran and xoweval, in that order, to show that a resolved tree really
 * works.
 */
#include "yol/formats/name_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/core/log.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "tests/yol/strings/string_store_fixture.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"

namespace {
using testing_support::StringStoreTest;

// Captures the host log and keeps each compiled tree until the test ends. The trees are freed
// before the base fixture, which supplies the pool they were compiled with, is torn down.
class NameResolution : public StringStoreTest {
 protected:
  void SetUp() override {
    StringStoreTest::SetUp();
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    for (ExprNode* t : trees_) xowrfret(t);
    StringStoreTest::TearDown();
  }

  ExprNode* compile(std::string_view text) {
    ExprNode* tree = nullptr;
    EXPECT_EQ(xowrpars(pool_, text.data(), size32(text.size()), &tree), 0) << text;
    trees_.push_back(tree);
    return tree;
  }
  // The sign of flags tells the type of the current value: -8 gives a number, while 5 gives a text
  // of 5 characters.
  Status resolve(ExprNode* tree, Object* scope, int32_t flags = -8) {
    return resolve_tree(nullptr, tree, store_, scope, "EVAL", flags);
  }
  // The link to the parent is an ordinary entry of the array, stored under kParentLinkKey, so it
  // must be added for the walk to go on outward.
  Object* make_scope(Object* parent = nullptr) {
    Object* scope = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &scope, nullptr), 0);
    if (parent) {
      AttributeItem link[2] = {item_text(attr::positional, kParentLinkKey), item_obj(attr::positional, parent)};
      EXPECT_EQ(send(scope, sel::add, link), 0);
    }
    return scope;
  }
  // The item's id is what matters, since resolving copies it into the name node; the value 1 is
  // not looked at by these tests.
  void define(Object* scope, std::string_view name, int16_t id) {
    AttributeItem value = item_i32(id, 1);
    ASSERT_EQ(yoladvl(scope, yolstxt(store_, name.data(), size32(name.size())), &value, true), 0);
  }
  // Counts whole warning lines, so a name that is part of a longer one is not counted for it.
  int logged(std::string_view name) const {
    std::string line = "WARNING: The name " + std::string(name) + " in the expression is not a known variable.";
    int count = 0;
    for (size_t at = log_.find(line); at != std::string::npos; at = log_.find(line, at + 1)) ++count;
    return count;
  }

  std::string log_;
  std::vector<ExprNode*> trees_;
};

TEST_F(NameResolution, ValueNamesBecomeTheCurrentValueWithoutAScope) {
  // Three spellings are accepted, short, middle and full, in upper or lower case.
  for (std::string_view text : {"_value_ = 0", "_V_ = 0", "_Val_ = 0"}) {
    ExprNode* tree = compile(text);
    ASSERT_EQ(resolve(tree, nullptr, -8), 0);
    ExprNode* name = xowgetf(tree, 0);
    EXPECT_EQ(name->kind, exprkind::current) << text;
    EXPECT_EQ(name->count, exprcur::number);
    EXPECT_EQ(name->result, -8);
    EXPECT_EQ(name->resolution, resolution::unresolved);
    // The tree now evaluates on the value itself.
    ASSERT_EQ(xowrtran(tree), 0);
    double zero = 0, one = 1;
    ExprResult r{};
    // The value is handed over by address at evaluation, so one tree serves for both: 0 = 0 gives
    // 1, and 1 = 0 gives 0.
    ASSERT_EQ(xoweval(tree, &zero, &r), 0);
    EXPECT_EQ(r.number, 1) << text;
    ASSERT_EQ(xoweval(tree, &one, &r), 0);
    EXPECT_EQ(r.number, 0) << text;
  }
  EXPECT_TRUE(log_.empty()) << log_;
}

TEST_F(NameResolution, ATextValueTakesTheLengthFromTheFlags) {
  ExprNode* tree = compile("_VALUE_ = 'abc'");
  ASSERT_EQ(resolve(tree, nullptr, 5), 0);
  ExprNode* name = xowgetf(tree, 0);
  EXPECT_EQ(name->count, exprcur::text);
  EXPECT_EQ(name->result, 5);
  ASSERT_EQ(xowrtran(tree), 0);
  ExprResult r{};
  // The value is 5 characters long and the constant 3; they compare equal because trailing blanks
  // do not count.
  ASSERT_EQ(xoweval(tree, "abc  ", &r), 0);
  EXPECT_EQ(r.number, 1);
}

TEST_F(NameResolution, NamesThatOnlyLookLikeValueNamesAreOrdinaryNames) {
  // Each differs slightly from an accepted spelling: a shortening that is not known, a wrong
  // ending, or missing underscores.
  for (std::string_view text : {"_VA_", "_VALUES", "V", "_VALUE"}) {
    ExprNode* tree = compile(text);
    ASSERT_EQ(resolve(tree, nullptr), 0);
    EXPECT_EQ(tree->kind, exprkind::name) << text;
    EXPECT_EQ(logged(text), 1) << text;
  }
}

// The node stays a name and is marked unresolved, not not_in_scope as an ordinary missing name
// would be, so the two can still be told apart.
TEST_F(NameResolution, WithAScopeValueNamesAreOnlyMarked) {
  ExprNode* tree = compile("_value_ = 0");
  ASSERT_EQ(resolve(tree, make_scope()), 0);
  ExprNode* name = xowgetf(tree, 0);
  EXPECT_EQ(name->kind, exprkind::name);
  EXPECT_EQ(name->resolution, resolution::unresolved);
}

// Resolving succeeds even though names stay unknown; the failure comes later, from xowrtran. The
// warning is given for each occurrence, so width, used twice, is logged twice.
TEST_F(NameResolution, UnknownNamesWithoutAScopeAreLoggedEachTimeAndLeftForTheCaller) {
  ExprNode* tree = compile("width + width * height");
  ASSERT_EQ(resolve(tree, nullptr), 0);
  EXPECT_EQ(logged("width"), 2);
  EXPECT_EQ(logged("height"), 1);
  ExprNode* left = xowgetf(tree, 0);
  EXPECT_EQ(left->kind, exprkind::name);
  EXPECT_EQ(left->resolution, resolution::unresolved);
  EXPECT_TRUE(status_is(xowrtran(tree), exprst::unknown_name));
}

// Dynamic values are found through a chain of scopes linked by "^P_S_T^";
// only the three dynamic kinds count as found.
TEST_F(NameResolution, NamesInAScopeChainTakeTheIdOfTheirDynamicValue) {
  // The nearest scope wins: shadowed takes macro_number from middle, not macro_text from outer,
  // while title is found two links up. plain is defined, but its id 17 is not a dynamic kind, so
  // it ends like missing, which is defined nowhere.
  Object* outer = make_scope();
  Object* middle = make_scope(outer);
  Object* inner = make_scope(middle);
  define(outer, "title", resolution::macro_text);
  define(outer, "shadowed", resolution::macro_text);
  define(middle, "shadowed", resolution::macro_number);
  define(inner, "total", resolution::dynamic);
  define(middle, "plain", 17);
  ExprNode* tree = compile("max(title, shadowed, total, plain, missing)");
  ASSERT_EQ(resolve(tree, inner), 0);
  const int32_t want[] = {resolution::macro_text, resolution::macro_number, resolution::dynamic,
                          resolution::not_in_scope, resolution::not_in_scope};
  for (int32_t i = 0; i < 5; ++i) {
    ExprNode* name = xowgetf(tree, i);
    EXPECT_EQ(name->kind, exprkind::name) << i;
    EXPECT_EQ(name->resolution, want[i]) << i;
  }
  EXPECT_TRUE(log_.empty()) << log_;
}

TEST_F(NameResolution, OperandsBeyondTheFifteenthAreResolvedToo) {
  std::string text = "_v_ in (";
  for (int i = 1; i < 18; ++i) text += std::to_string(1000 + i) + ", ";
  text += "(_v_ + 1), _v_ * 2)";  // operands 18 and 19, each an operator
  ExprNode* tree = compile(text);
  // Operand 0 is _v_ and operands 1 to 17 are the constants 1001 to 1017, which with the last two
  // makes 20.
  ASSERT_EQ(tree->count, 20);
  ASSERT_EQ(resolve(tree, nullptr), 0);
  EXPECT_EQ(xowgetf(xowgetf(tree, 19), 0)->kind, exprkind::current);
  ASSERT_EQ(xowrtran(tree), 0);
  ExprResult r{};
  // Only the last operand can match: for 0 the two operators give 1 and 0, so 0 is in the list;
  // for 5 they give 6 and 10, so it is not. A name left unresolved in operand 19 would break this.
  for (double value : {0.0, 5.0}) {
    ASSERT_EQ(xoweval(tree, &value, &r), 0);
    EXPECT_EQ(r.number, value == 0 ? 1 : 0) << value;
  }
}

// A null tree counts as success.
TEST_F(NameResolution, NothingAndConstantsNeedNothing) {
  EXPECT_EQ(resolve(nullptr, nullptr), 0);
  ExprNode* tree = compile("1 + 'a'");
  EXPECT_EQ(resolve(tree, make_scope()), 0);
  EXPECT_TRUE(log_.empty());
}

// Trees made by hand may break what the compiler guarantees: a name too long
// for its node, or nesting past the limit. Both stop the walk with a failure.
TEST_F(NameResolution, MalformedAndTooDeepTreesStopTheWalk) {
  // Makes a chain of kExprMaxDepth + 1 negations ending in a valid number, so depth is the one
  // thing wrong with it. The vector keeps its size, which keeps the operand pointers valid.
  std::vector<ExprNode> nodes(kExprMaxDepth + 2);
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    nodes[i].kind = exprkind::op_neg;
    nodes[i].count = 1;
    nodes[i].operands[0] = &nodes[i + 1];
  }
  nodes.back().kind = exprkind::number;
  EXPECT_TRUE(status_is(resolve(nodes.data(), nullptr), exprst::too_deep));

  ExprNode bad{}, later{}, op{};
  bad.kind = later.kind = exprkind::name;
  bad.name_length = kExprNameMax + 1;
  // This name is well formed, so visiting it without a scope would log a warning; the empty log
  // confirms that the walk never reached it.
  later.name_length = 3;
  later.name[0] = 'a', later.name[1] = 'b', later.name[2] = 'c';
  op.kind = exprkind::op_add;
  op.count = 2;
  op.operands[0] = &bad;
  op.operands[1] = &later;
  EXPECT_TRUE(status_is(resolve(&op, nullptr), exprst::malformed));
  EXPECT_EQ(later.resolution, 0);  // the walk stopped before it
  EXPECT_TRUE(log_.empty());
}
}  // namespace
