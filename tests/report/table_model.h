// Report-model tables for the table adapter's tests: a relational table of
// columns and rows of cells, and the shape of a multidimensional one.
#pragma once
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "support/report_model.h"

namespace testing_support {
// Turns short literal specs into a tree of linked ModelNodes, each property stored under a pair of
// numbers, which the tests render as a report model. Both table builders share one spine: the
// element's (96, 58) holds the model, the model's (23, 11) the data, and the data's (21, 20) a
// list of one result whose rows sit at (30, 7). Rows come from the same cell builder in either
// case. Only the root element is returned; the other nodes are reached through it.
inline namespace table_model {

// A model cell: a formatted text, a raw text, or no value; and its style text.
struct CellSpec {
  // An empty text means the property is left unset, not set to an empty string: {"", "3"} gives a
  // cell with a raw text only.
  std::string formatted, raw, style;
  bool no_value = false;
};
struct ColumnSpec {
  // An empty encoding or format is likewise left unset. For a measure the format is ignored.
  std::string name, type, encoding, format;
};

// A multidimensional model. A member is written "Dimension:Level=Caption"
// ("=Caption" may be left out; a caption may end in a style text "{...}"
// after a "|"; captions are encoded "Text"); a measure "Measures:Name".
struct OlapSpec {
  struct Dimension {
    std::string name;
    std::vector<std::pair<std::string, std::string>> levels;  // name, data type
  };
  struct Axis {
    std::string name;
    // One inner list per tuple, one string per member, in the notation above.
    std::vector<std::vector<std::string>> tuples;
  };
  std::vector<Dimension> dimensions;
  std::vector<ColumnSpec> measures;  // name, type, encoding
  std::vector<Axis> axes;
  // Not checked against the axes. With two ROWS tuples and two COLUMNS tuples, a matching spec has
  // two rows of two cells.
  std::vector<std::vector<CellSpec>> cells;  // the result's rows
};

// A model row of cells.
inline ModelNode* model_row(FixtureModel& model, const std::vector<CellSpec>& cells) {
  std::vector<ModelNode*> cell_nodes;
  for (const CellSpec& c : cells) {
    ModelNode* n = model.node("cell");
    if (!c.formatted.empty()) n->set(28, 11, c.formatted);
    if (!c.raw.empty()) n->set(28, 53, c.raw);
    // Set in addition to any texts, so a cell can carry both a raw text and the no-value mark.
    if (c.no_value) n->set(28, 44, int32_t{1});
    if (!c.style.empty()) {
      ModelNode* style = model.node("style");
      style->set(6, 18, c.style);
      n->set(28, 19, style);
    }
    cell_nodes.push_back(n);
  }
  ModelNode* row = model.node("row");
  row->set(29, 6, cell_nodes);
  return row;
}

// A relational table element named "Sales": its columns and rows of cells.
inline ModelNode* relational_table(FixtureModel& model, const std::vector<ColumnSpec>& columns,
                                   const std::vector<std::vector<CellSpec>>& rows, std::string kind = "2D") {
  ModelNode* element = model.node("table");
  ModelNode* table_model = model.node("model");
  ModelNode* data = model.node("model data");
  ModelNode* collection = model.node("columns");
  ModelNode* result = model.node("result");
  element->set(96, 58, table_model).set(96, 55, std::string("Sales"));
  table_model->set(23, 11, data).set(23, 21, kind);
  data->set(21, 20, std::vector<ModelNode*>{result}).set(21, 22, collection);
  std::vector<ModelNode*> column_nodes, row_nodes;
  for (const ColumnSpec& c : columns) {
    ModelNode* n = model.node(c.name);
    // The label differs from the name, so reading one in place of the other gives a different
    // text.
    n->set(31, 10, c.name).set(31, 12, c.name + " label").set(31, 5, c.type);
    if (!c.encoding.empty()) n->set(31, 20, c.encoding);
    if (!c.format.empty()) n->set(31, 23, c.format);
    column_nodes.push_back(n);
  }
  collection->set(22, 18, column_nodes);
  for (const auto& cells : rows) row_nodes.push_back(model_row(model, cells));
  // Set even when there are no rows: the result then holds an empty list rather than lacking the
  // property.
  result->set(30, 7, row_nodes);
  return element;
}

// A multidimensional table element named "Sales": its dimensions, measures,
// query axes and result cells.
inline ModelNode* olap_model(FixtureModel& model_, const OlapSpec& spec) {
  ModelNode* element = model_.node("olap table");
  ModelNode* data = model_.node("olap data");
  ModelNode* model = model_.node("olap model");
  model->set(23, 11, data).set(23, 21, std::string("1"));
  element->set(96, 58, model).set(96, 55, std::string("Sales"));
  ModelNode* result = model_.node("olap result");
  std::vector<ModelNode*> rows;
  for (const auto& cells : spec.cells) rows.push_back(model_row(model_, cells));
  result->set(30, 7, rows);
  data->set(21, 20, std::vector<ModelNode*>{result});
  // Must be filled from dimensions and measures before the axes are built, since members look up
  // their item here. A repeated key keeps the last item.
  std::map<std::string, ModelNode*> items;  // "Dimension:Level" -> level item
  std::vector<ModelNode*> dimensions;
  // Hangs levels and level items side by side under one hierarchy node, and appends the dimension
  // in call order.
  auto dimension = [&](const std::string& name, const std::vector<ModelNode*>& levels,
                       const std::vector<ModelNode*>& level_items) {
    ModelNode* d = model_.node(name);
    ModelNode* hierarchy = model_.node("hierarchy");
    ModelNode* item_holder = model_.node("level items");
    ModelNode* level_holder = model_.node("levels");
    item_holder->set(19, 15, level_items);
    level_holder->set(18, 17, levels);
    hierarchy->set(17, 4, item_holder).set(17, 7, level_holder);
    d->set(16, 21, name).set(16, 5, hierarchy);
    dimensions.push_back(d);
  };
  for (const OlapSpec::Dimension& dim : spec.dimensions) {
    std::vector<ModelNode*> levels, level_items;
    for (const auto& [name, type] : dim.levels) {
      ModelNode* level = model_.node(name);
      level->set(24, 42, name).set(24, 41, name + " label").set(24, 5, type);
      levels.push_back(level);
      // Each level gets two nodes: the level with its label and type, and this item, which is what
      // axis members point to.
      ModelNode* item = model_.node(name + " item");
      item->set(26, 45, name);
      level_items.push_back(item);
      items[dim.name + ":" + name] = item;
    }
    dimension(dim.name, levels, level_items);
  }
  if (!spec.measures.empty()) {
    std::vector<ModelNode*> measures;
    for (const ColumnSpec& c : spec.measures) {
      ModelNode* m = model_.node(c.name);
      m->set(26, 45, c.name).set(26, 61, c.name + " label").set(26, 7, c.type);
      if (!c.encoding.empty()) m->set(26, 42, c.encoding);
      measures.push_back(m);
      items["Measures:" + c.name] = m;
    }
    // Measures form a last dimension without levels, whose items are the measure nodes themselves.
    dimension("Measures", {}, measures);
  }
  ModelNode* dims_holder = model_.node("dimensions");
  dims_holder->set(20, 5, dimensions);
  data->set(21, 4, dims_holder);
  std::vector<ModelNode*> axes;
  for (const OlapSpec::Axis& a : spec.axes) {
    std::vector<ModelNode*> tuples;
    for (const auto& members : a.tuples) {
      std::vector<ModelNode*> member_nodes;
      for (const std::string& text : members) {
        // Both searches take the first match, so a caption or style may contain further colons and
        // equals signs. In "Region:Region=North" the colon is at 6 and the equals sign at 13,
        // which makes the level 13 - 6 - 1 = 6 characters long. The colon is required and must
        // come first.
        const size_t colon = text.find(':');
        const size_t equals = text.find('=');
        const std::string dim = text.substr(0, colon);
        const std::string level = text.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
        ModelNode* member = model_.node(text);
        member->set(26, 60, dim);
        // A member of an unknown dimension or level, such as "Nowhere:Region=N", keeps its
        // dimension name but gets no item. Testing with count keeps operator[] from adding a null
        // entry.
        if (items.count(dim + ":" + level)) member->set(26, 25, items[dim + ":" + level]);
        if (equals != std::string::npos) {
          std::string caption = text.substr(equals + 1);
          const size_t bar = caption.find('|');
          if (bar != std::string::npos) {
            ModelNode* style = model_.node("member style");
            // Copied before the resize below cuts it off: "North|bold{color=blue}" leaves the
            // caption "North" and the style "bold{color=blue}".
            style->set(6, 18, caption.substr(bar + 1));
            member->set(26, 22, style);
            caption.resize(bar);
          }
          member->set(26, 17, caption).set(26, 42, std::string("Text"));
        }
        member_nodes.push_back(member);
      }
      ModelNode* tuple = model_.node("tuple");
      // An empty tuple still becomes a node, with an empty member list.
      tuple->set(27, 5, member_nodes);
      tuples.push_back(tuple);
    }
    ModelNode* positions = model_.node("positions");
    positions->set(15, 15, tuples);
    ModelNode* axis = model_.node(a.name);
    // An axis with an empty name has no name property at all.
    if (!a.name.empty()) axis->set(14, 22, a.name);
    axis->set(14, 25, positions);
    axes.push_back(axis);
  }
  ModelNode* axes_holder = model_.node("axes");
  axes_holder->set(13, 5, axes);
  data->set(21, 16, axes_holder);
  return element;
}
}  // namespace table_model
}  // namespace testing_support
