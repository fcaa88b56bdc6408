// Heading trees built cell by cell: equal headings merge, levels keep their
// order, breadths count the data columns beneath, and column headings are
// filled up to the crossing's levels; GENDOC.REPORT_NODE through the
// allocation-failure loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/quvmrk.h"
#include "destinations/generic/report/heading_tree.h"
#include "destinations/generic/report/report_node.h"
#include "destinations/generic/report/row_heading_pass.h"
#include "host/collections/collection_tree.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

namespace testing_support {
namespace {
struct NodeEnv : SessionEnv {
  NodeEnv() { host_register_module("quvmrk", quvmrk); }
};

const std::map<int64_t, std::string> kLabels = {{1, "Sex"}, {2, " "}, {3, "Mean"}, {4, "Age"}};
const LabelText kText = [](int64_t h) -> std::string_view {
  auto it = kLabels.find(h);
  return it == kLabels.end() ? std::string_view() : std::string_view(it->second);
};
const CrossingVariable kSex{21, 1, {}};
const StyleRecord kPlain{};

CrossingTerm class_term(int64_t label) {
  CrossingTerm t{};
  t.element_kind = crossing_element::term;
  t.type = term_type::class_variable;
  t.label = label;
  t.variable = &kSex;
  t.label_style = &kPlain;
  t.value_style = &kPlain;
  return t;
}

// A tree of one dimension with one crossing: root, the crossing's group
// node, and what the cells add below it.
struct Tree {
  Pool* pool = wmrpc(0, 1024, 0, host_current_context());  // the page pool: records and nodes go with it
  HeadingRecord root_record{}, crossing_record{};
  Object* root = nullptr;
  Object* crossing_node = nullptr;
  CrossingTerm lead{}, term;
  const CrossingTerm* elements[2];
  Crossing crossing{1, {}, elements};
  HeadingDirection direction;

  Tree(int64_t label, int16_t levels, HeadingDirection d) : term(class_term(label)), direction(d) {
    lead.level_count = levels;
    elements[0] = &lead;
    elements[1] = &term;
    if (pool && report_new_node(&root_record, nullptr, -1, pool, &root) == 0)
      report_new_node(&crossing_record, root, -1, pool, &crossing_node);
  }
  ~Tree() {
    host_delete(root);
    if (pool) xmpoold(pool);
  }

  int32_t cell(int64_t level) {
    const int64_t levels[] = {level};
    HeadingRecord entries[4];
    HeadingEntries counts;
    EXPECT_EQ(report_heading_entries(crossing, direction, -1, levels, kText, entries, &counts), 0);
    int32_t added = -1;
    EXPECT_EQ(report_heading_update({crossing_node, &crossing, direction, {entries, 4}, counts, pool}, &added), 0);
    return added;
  }

  // "kind:label/breadth" per node, children in brackets.
  std::string shape(Object* node) const {
    std::string out;
    for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) {
      const HeadingRecord* r = report_node_record(c);
      out += std::to_string(r->kind) + ":" + std::to_string(r->label) + "/" + std::to_string(r->breadth);
      if (tree_data(c)->first_child) out += "[" + shape(c) + "]";
      out += " ";
    }
    return out;
  }
  // Heading rows below the crossing's node: the tree's depth there.
  static int32_t depth(Object* node) {
    int32_t deepest = 0;
    for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next)
      deepest = std::max(deepest, 1 + depth(c));
    return deepest;
  }
};

TEST(ReportHeadingTree, OneLabelledClassWithThreeLevelsGivesTwoHeadingRows) {
  NodeEnv env;
  Tree t(1, 2, HeadingDirection::column);
  EXPECT_EQ(t.cell(2), 2) << "label and level";
  EXPECT_EQ(t.cell(1), 1);
  EXPECT_EQ(t.cell(3), 1);
  EXPECT_EQ(t.cell(2), 0) << "the same crossing and level adds nothing";
  EXPECT_EQ(t.shape(t.crossing_node), "2:1/3[1:1/1 1:2/1 1:3/1 ] ");
  EXPECT_EQ(Tree::depth(t.crossing_node), 2);
}

TEST(ReportHeadingTree, LevelsGoInAscendingOrderWhateverTheCellOrder) {
  NodeEnv env;
  const struct {
    std::vector<int64_t> cells;
    std::string shape;
  } cases[] = {
      {{5, 2, 9, 7}, "2:1/4[1:2/1 1:5/1 1:7/1 1:9/1 ] "},
      {{3, 3, 1}, "2:1/2[1:1/1 1:3/1 ] "},
  };
  for (const auto& c : cases) {
    Tree t(1, 2, HeadingDirection::column);
    for (int64_t level : c.cells) t.cell(level);
    EXPECT_EQ(t.shape(t.crossing_node), c.shape);
  }
}

TEST(ReportHeadingTree, ColumnHeadingsAreFilledToTheCrossingsLevels) {
  NodeEnv env;
  // The leading element says three heading levels; label and level give two:
  // one filler (a group record) closes the chain.
  Tree column(1, 3, HeadingDirection::column);
  EXPECT_EQ(column.cell(4), 3);
  EXPECT_EQ(column.shape(column.crossing_node), "2:1/1[1:4/1[0:0/1 ] ] ");
  // Rows get no fillers; a blank label is kept under the variable's name as a placeholder.
  Tree row(2, 3, HeadingDirection::row);
  EXPECT_EQ(row.cell(4), 2);
  EXPECT_EQ(row.shape(row.crossing_node), "2:21/1[1:4/1 ] ");
  EXPECT_TRUE(report_node_record(tree_data(row.crossing_node)->first_child)->placeholder);
}

TEST(ReportHeadingTree, EntryCountsThatDoNotFitAreRefused) {
  NodeEnv env;
  Tree t(1, 2, HeadingDirection::column);
  HeadingRecord entries[2]{};
  for (HeadingEntries counts : {HeadingEntries{3, 0}, HeadingEntries{1, 2}, HeadingEntries{-1, 0}}) {
    EXPECT_EQ(report_heading_update({t.crossing_node, &t.crossing, t.direction, entries, counts, t.pool}, nullptr),
              st::bad_item);
  }
  t.lead.level_count = 0;  // fewer levels than the entries that take one
  const int64_t levels[] = {1};
  HeadingEntries counts;
  ASSERT_EQ(report_heading_entries(t.crossing, t.direction, -1, levels, kText, entries, &counts), 0);
  EXPECT_EQ(report_heading_update({t.crossing_node, &t.crossing, t.direction, entries, counts, t.pool}, nullptr),
            st::bad_item);
  EXPECT_EQ(t.shape(t.crossing_node), "");
}

// A crossing built element by element, for depth spans: the leading
// element's level count and breadth, then terms and operators.
struct Built {
  Pool* pool = wmrpc(0, 1024, 0, host_current_context());
  HeadingRecord root_record{}, crossing_record{};
  Object* root = nullptr;
  Object* crossing_node = nullptr;
  std::vector<CrossingTerm> terms;
  std::vector<const CrossingTerm*> elements;
  Crossing crossing{};
  HeadingDirection direction;

  Built(HeadingDirection d, int16_t levels, int16_t breadth, std::vector<CrossingTerm> parts)
      : terms(std::move(parts)), direction(d) {
    CrossingTerm lead{};
    lead.element_kind = crossing_element::operator_;
    lead.level_count = levels;
    lead.breadth = breadth;
    terms.insert(terms.begin(), lead);
    for (const CrossingTerm& t : terms) elements.push_back(&t);
    crossing = {static_cast<int16_t>(terms.size() - 1), {}, elements.data()};
    if (pool && report_new_node(&root_record, nullptr, -1, pool, &root) == 0)
      report_new_node(&crossing_record, root, -1, pool, &crossing_node);
  }
  ~Built() {
    host_delete(root);
    if (pool) xmpoold(pool);
  }
  Status cell(int64_t level, int64_t second_level = 0) {
    const int64_t levels[] = {level, second_level};
    HeadingRecord entries[8];
    HeadingEntries counts;
    const int32_t index = direction == HeadingDirection::row ? 0 : -1;
    Status s = report_heading_entries(crossing, direction, index, levels, kText, entries, &counts);
    return s ? s : report_heading_update({crossing_node, &crossing, direction, {entries, 8}, counts, pool}, nullptr);
  }
  // "kind:label+span" per node (fillers "-"), children in brackets.
  static std::string shape(Object* node) {
    std::string out;
    for (Object* c = tree_data(node)->first_child; c; c = tree_data(c)->next) {
      const HeadingRecord* r = report_node_record(c);
      out += r->kind == heading_kind::group ? std::string("-")
                                             : std::to_string(r->kind) + ":" + std::to_string(r->label) +
                                                   (r->depth_span ? "+" + std::to_string(r->depth_span) : "");
      if (tree_data(c)->first_child) out += "[" + shape(c) + "]";
      out += " ";
    }
    return out;
  }
};

CrossingTerm other_term(int64_t label, int16_t depth = 0) {
  CrossingTerm t{};
  t.element_kind = crossing_element::term;
  t.type = term_type::other;
  t.label = label;
  t.level_count = 1;
  t.nesting_depth = depth;
  return t;
}
CrossingTerm operator_term(int16_t breadth, int16_t depth) {
  CrossingTerm t{};
  t.element_kind = crossing_element::operator_;
  t.breadth = breadth;
  t.nesting_depth = depth;
  return t;
}
CrossingTerm followed(CrossingTerm t) {
  t.has_following_part = 1;
  return t;
}

// Labels 1 "Sex" (a class variable with levels), 3 "Mean".
TEST(ReportHeadingTree, HeadingsOfAShortCrossingReachDownByTheirDepthSpans) {
  NodeEnv env;
  const struct {
    const char* name;
    HeadingDirection direction;
    int16_t levels, breadth;
    std::vector<CrossingTerm> parts;
    std::vector<int64_t> cells;
    std::string shape;
  } cases[] = {
      {"a lone label spans the rows its crossing lacks", HeadingDirection::column, 3, 3, {other_term(3)}, {1},
       "2:3+2[-[- ] ] "},
      {"a class label spans down to its levels, which share one filler", HeadingDirection::column, 3, 3,
       {class_term(1)}, {2, 3, 1}, "2:1+1[-[1:1 1:2 1:3 ] ] "},
      {"an operator's slack goes to the heading it begins with", HeadingDirection::column, 4, 4,
       {followed(class_term(1)), operator_term(2, 1), other_term(3, 1)}, {1},
       "2:1[1:1[2:3+1[- ] ] ] "},
      {"row headings take their spans as columns, with no fillers", HeadingDirection::row, 2, 2, {other_term(3)}, {1},
       "2:3+1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Built b(c.direction, c.levels, c.breadth, c.parts);
    for (int64_t level : c.cells) ASSERT_EQ(b.cell(level), 0);
    EXPECT_EQ(Built::shape(b.crossing_node), c.shape);
  }
}

TEST(ReportHeadingTree, ADepthSpanPastTheCrossingsLevelsIsRefused) {
  NodeEnv env;
  Built b(HeadingDirection::column, 2, 5, {other_term(3)});
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(b.cell(1), st::bad_item);
  host_log_capture(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(Built::shape(b.crossing_node), "") << "nothing hung, no breadth changed";
}

// A column level whose style merges from a heading is registered on the
// label above it: writing the label's cell gives the level the label's style
// name. Row headings are registered by the row pass, not here.
TEST(ReportHeadingTree, AColumnLevelThatMergesItsStyleHearsTheLabelAbove) {
  NodeEnv env;
  StyleRecord merging{};
  merging.flags = style_flag::from_heading;
  StyleRecord header{};
  header.name_length = 6;
  std::memcpy(header.name, "Header", 6);
  AttributeItem nested[] = {item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr),
                            item_ptr(attr::positional, &header)};
  for (HeadingDirection direction : {HeadingDirection::column, HeadingDirection::row}) {
    Tree t(1, 2, direction);
    t.term.value_style = &merging;
    t.cell(1);
    Object* label = tree_data(t.crossing_node)->first_child;
    ASSERT_NE(label, nullptr);
    Object* level = tree_data(label)->first_child;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(send(label, sel::deleting, item_i32(attr::aspect, kHeadingAspect), item_list(attr::reader_items, nested, 3)),
              0);
    const StyleRecord* got = report_node_record(level)->style;
    if (direction == HeadingDirection::column) {
      ASSERT_NE(got, &merging);
      EXPECT_EQ(std::string(got->name, static_cast<size_t>(got->name_length)), "Header");
      EXPECT_EQ(got->flags, 0) << "the merge bit is spent";
    } else {
      EXPECT_EQ(got, &merging);
    }
  }
}

// The row pass under a negative layout code: a class variable's label becomes
// a row of its own. Labels: 1 "Sex" (levels, index 1), 4 "Age" (levels, index 2), 3 "Mean".
TEST(ReportRowPass, AClassVariableBecomesASpanningRowOfItsOwn) {
  NodeEnv env;
  const CrossingVariable age{22, 2, {}};
  CrossingTerm age_term = class_term(4);
  age_term.variable = &age;
  CrossingTerm sex = followed(class_term(1));
  sex.level_count = 2;
  const struct {
    const char* name;
    std::vector<CrossingTerm> parts;
    std::vector<std::pair<int64_t, int64_t>> cells;
    std::string shape;
    std::string rows;  // the headings that end the data rows
  } cases[] = {
      {"levels without more below follow the label as rows", {class_term(1)}, {{1, 0}, {2, 0}},
       "2:1^ 1:1 1:2 ", "1:1 1:2 "},
      {"a blank filler in RowHeader completes the label's row", {sex, other_term(3)}, {{1, 0}, {2, 0}},
       "2:1^[2:0^ ] 1:1[2:3 ] 1:2[2:3 ] ", "2:3 2:3 "},
      {"the first level keeps the class variable it leads, which spans in turn", {followed(class_term(1)), age_term},
       {{1, 12}, {1, 13}, {2, 12}}, "2:1^[1:1[2:4^ 1:12 1:13 ] ] 1:2[2:4^ 1:12 ] ", "1:12 1:13 1:12 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Built b(HeadingDirection::row, 2, 2, c.parts);
    for (auto [first, second] : c.cells) ASSERT_EQ(b.cell(first, second), 0);
    const Crossing* list[] = {&b.crossing};
    const CrossingList rows{list, 1, 0};
    StyleRecord row_header{};
    Object* per_row[4] = {};
    ASSERT_EQ(report_row_heading_pass({b.root, &rows, -1, 2, &row_header, b.pool, per_row}), 0);
    // "^" marks a spanning heading.
    std::function<std::string(Object*)> shape = [&](Object* node) {
      std::string out;
      for (Object* n = tree_data(node)->first_child; n; n = tree_data(n)->next) {
        const HeadingRecord* r = report_node_record(n);
        out += std::to_string(r->kind) + ":" + std::to_string(r->level_index == kRowFillerLevel ? 0 : r->label) +
               ((r->flags & heading_flag::spanning) ? "^" : "");
        if (tree_data(n)->first_child) out += "[" + shape(n) + "]";
        out += " ";
      }
      return out;
    };
    EXPECT_EQ(shape(b.crossing_node), c.shape);
    std::string rows_text;
    for (Object* n : per_row)
      if (n) rows_text += std::to_string(report_node_record(n)->kind) + ":" + std::to_string(report_node_record(n)->label) + " ";
    EXPECT_EQ(rows_text, c.rows);
  }
}

// A level whose style merges from a heading is registered by the row pass on
// the heading above its class variable's label, so that writing that heading
// restyles it; the report-model table's reading registers nothing.
TEST(ReportRowPass, RegistersMergingLevelsUnlessToldNotTo) {
  NodeEnv env;
  StyleRecord merging{};
  merging.flags = style_flag::from_heading;
  StyleRecord header{};
  header.name_length = 6;
  std::memcpy(header.name, "Header", 6);
  AttributeItem nested[] = {item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr),
                            item_ptr(attr::positional, &header)};
  for (bool registering : {true, false}) {
    SCOPED_TRACE(registering ? "registering" : "the report-model table's reading");
    CrossingTerm sex = class_term(1);
    sex.value_style = &merging;
    Built b(HeadingDirection::row, 2, 2, {followed(other_term(3)), sex});
    ASSERT_EQ(b.cell(1), 0);
    const Crossing* list[] = {&b.crossing};
    const CrossingList rows{list, 1, 0};
    RowHeadingPass pass{b.root, &rows, 0, 1, nullptr, b.pool, {}};
    pass.register_dependents = registering;
    ASSERT_EQ(report_row_heading_pass(pass), 0);
    // Mean, then Sex's label, then its level.
    Object* mean = tree_data(b.crossing_node)->first_child;
    ASSERT_NE(mean, nullptr);
    Object* label = tree_data(mean)->first_child;
    ASSERT_NE(label, nullptr);
    Object* level = tree_data(label)->first_child;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(send(mean, sel::deleting, item_i32(attr::aspect, kHeadingAspect), item_list(attr::reader_items, nested, 3)),
              0);
    const StyleRecord* got = report_node_record(level)->style;
    if (registering) {
      ASSERT_NE(got, &merging);
      EXPECT_EQ(std::string(got->name, static_cast<size_t>(got->name_length)), "Header");
    } else {
      EXPECT_EQ(got, &merging);
    }
  }
}

TEST(ReportRowPass, MoreRowHeadingsThanDataRowsAreRefused) {
  NodeEnv env;
  Built b(HeadingDirection::row, 2, 2, {class_term(1)});
  for (int64_t level : {1, 2, 3}) ASSERT_EQ(b.cell(level), 0);
  const Crossing* list[] = {&b.crossing};
  const CrossingList rows{list, 1, 0};
  Object* per_row[2] = {};
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(report_row_heading_pass({b.root, &rows, 0, 1, nullptr, b.pool, per_row}), st::bad_item);
  host_log_capture(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// node_update: the first update takes the writer's name with the node's own
// flags (less the heading-merge bit); later updates change nothing.
TEST(ReportNode, FirstUpdateTakesTheWritersStyleName) {
  NodeEnv env;
  StyleRecord own{};
  own.flags = style_flag::format_value | style_flag::from_heading;
  HeadingRecord record{};
  record.style = &own;
  Object* node = nullptr;
  ASSERT_EQ(report_new_node(&record, nullptr, -1, host_current_context()->pool, &node), 0);
  StyleRecord writer{};
  writer.name_length = 6;
  std::memcpy(writer.name, "Header", 6);
  AttributeItem nested[] = {item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr),
                            item_ptr(attr::positional, &writer)};
  auto update = [&] {
    return send(node, sel::update, item_i32(attr::aspect, 100), item_list(attr::reader_items, nested, 3));
  };
  ASSERT_EQ(update(), 0);
  ASSERT_NE(record.style, &own);
  EXPECT_EQ(std::string(record.style->name, static_cast<size_t>(record.style->name_length)), "Header");
  EXPECT_EQ(record.style->flags, style_flag::format_value);
  const StyleRecord* first = record.style;
  writer.name_length = 4;
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(record.style, first) << "updated once";
  EXPECT_EQ(send(node, sel::update), 0) << "already updated: nothing asked";
  host_delete(node);
}

const FailureCase<NodeEnv> kCases[] = {
    {"GENDOC.REPORT_NODE",
     [](NodeEnv&) {
       // The node's fresh style record lives in its pool, as long as the page.
       Pool* page = wmrpc(0, 1024, 0, host_current_context());
       if (!page) return st::out_of_memory;
       static HeadingRecord record{};
       record = {};
       AttributeItem placement = item_ptr(attr::pool, page);
       Status s = object_life("gendoc", "report_node", {item_ptr(attr::node_value, &record)}, [](Object* node) {
         StyleRecord writer{};
         AttributeItem nested[] = {item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr),
                                   item_ptr(attr::positional, &writer)};
         return send(node, sel::update, item_i32(attr::aspect, 100), item_list(attr::reader_items, nested, 3));
       }, &placement);
       xmpoold(page);
       return s;
     }},
    {"heading tree cells",
     [](NodeEnv&) {
       Tree t(1, 3, HeadingDirection::column);
       if (!t.crossing_node) return st::out_of_memory;
       for (int64_t level : {2, 1}) {
         const int64_t levels[] = {level};
         HeadingRecord entries[4];
         HeadingEntries counts;
         Status s = report_heading_entries(t.crossing, t.direction, -1, levels, kText, entries, &counts);
         if (s == 0) s = report_heading_update({t.crossing_node, &t.crossing, t.direction, {entries, 4}, counts, t.pool}, nullptr);
         if (failed(s)) return s;
       }
       return Status{0};
     }},
};
YOL_FAILURE_LOOP(ReportNodeLoop, NodeEnv, kCases);
}  // namespace
}  // namespace testing_support
