// Report-model tables for the table adapter's tests: a relational table of
// columns and rows of cells, and the shape of a multidimensional one.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/report_model.h"

namespace testing_support {
inline namespace table_model {

// A model cell: a formatted text, a raw text, or no value; and its style text.
struct CellSpec {
  std::string formatted, raw, style;
  bool no_value = false;
};
struct ColumnSpec {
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
    std::vector<std::vector<std::string>> tuples;
  };
  std::vector<Dimension> dimensions;
  std::vector<ColumnSpec> measures;  // name, type, encoding
  std::vector<Axis> axes;
  std::vector<std::vector<CellSpec>> cells;  // the result's rows
};

// A model row of cells.
inline ModelNode* model_row(FixtureModel& model, const std::vector<CellSpec>& cells) {
  std::vector<ModelNode*> cell_nodes;
  for (const CellSpec& c : cells) {
    ModelNode* n = model.node("cell");
    if (!c.formatted.empty()) n->set(28, 11, c.formatted);
    if (!c.raw.empty()) n->set(28, 53, c.raw);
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
    n->set(31, 10, c.name).set(31, 12, c.name + " label").set(31, 5, c.type);
    if (!c.encoding.empty()) n->set(31, 20, c.encoding);
    if (!c.format.empty()) n->set(31, 23, c.format);
    column_nodes.push_back(n);
  }
  collection->set(22, 18, column_nodes);
  for (const auto& cells : rows) row_nodes.push_back(model_row(model, cells));
  result->set(30, 7, row_nodes);
  return element;
}

}  // namespace table_model
}  // namespace testing_support
