// A lattice's column and row headers and its sidebars: strips taken from the
// lattice's region, the headers' texts over their columns (above, or below
// for COLUMN2HEADER) and beside their rows (left, or right for ROW2HEADER),
// a sidebar's text along the side its `align` names (top by default). The
// cells are laid out in what is left. A cell's own header takes a strip on
// top of the cell the same way.
#pragma once
#include <string>
#include <vector>

#include "graphengine/plot_base.h"
#include "graphengine/view_tree.h"

namespace graph_engine {

// The text of an entry: its own and its descendants' text values, in order.
void entry_text(const ViewNode& node, std::string* out);

// Whether an element of a lattice is one of its headers or sidebars.
bool is_lattice_margin(std::string_view name);

struct HeaderText {
  std::string text;
  Box fraction;  // of the layout region, as the cells' are
};

// The headers and sidebars among the lattice's children, placed in `fraction`
// by the columns' and rows' weights (each list sums to any positive total);
// answers the box left for the cells.
Box place_lattice_margins(const ViewNode& lattice, const Box& fraction, const std::vector<double>& column_weights,
                          const std::vector<double>& row_weights, std::vector<HeaderText>* out);

// A cell's header (StatLayoutCellHeader among its children): its text in a
// strip on top of the cell's box; answers the box left for the cell.
Box place_cell_header(const ViewNode& cell, const Box& fraction, std::vector<HeaderText>* out);

}  // namespace graph_engine
