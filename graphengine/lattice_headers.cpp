#include "graphengine/lattice_headers.h"

#include <numeric>

namespace graph_engine {
namespace {
// The share of the lattice's height a row of column headers or a top or
// bottom sidebar takes, and of its width a column of row headers or a side
// sidebar takes.
constexpr double kStripHeight = 0.07;
constexpr double kStripWidth = 0.12;

// The texts of a header kind, in order: each child entry of each element is
// one column's (or row's); an element without children is one by itself.
std::vector<std::string> header_texts(const ViewNode& lattice, std::string_view kind) {
  std::vector<std::string> out;
  for (const auto& c : lattice.children) {
    if (c->name != kind) continue;
    if (c->children.empty()) {
      out.emplace_back();
      entry_text(*c, &out.back());
    }
    for (const auto& e : c->children) {
      out.emplace_back();
      entry_text(*e, &out.back());
    }
  }
  return out;
}

// Takes a strip off one side of `box`: 't', 'b', 'l' or 'r'.
Box take(Box* box, char side) {
  const double h = box->h * kStripHeight, w = box->w * kStripWidth;
  switch (side) {
    case 't': box->y += h, box->h -= h; return Box{box->x, box->y - h, box->w, h};
    case 'b': box->h -= h; return Box{box->x, box->y + box->h, box->w, h};
    case 'l': box->x += w, box->w -= w; return Box{box->x - w, box->y, w, box->h};
    default: box->w -= w; return Box{box->x + box->w, box->y, w, box->h};
  }
}

// One header per column (`along` columns) or row, in the strip, by the weights.
void place_along(const std::vector<std::string>& texts, const Box& strip, const Box& cells,
                 const std::vector<double>& weights, bool columns, std::vector<HeaderText>* out) {
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  double at = 0;
  for (size_t i = 0; i < texts.size() && i < weights.size(); ++i) {
    const double share = weights[i] / total;
    if (!texts[i].empty())
      out->push_back({texts[i], columns ? Box{cells.x + at * cells.w, strip.y, share * cells.w, strip.h}
                                        : Box{strip.x, cells.y + at * cells.h, strip.w, share * cells.h}});
    at += share;
  }
}
}  // namespace

void entry_text(const ViewNode& node, std::string* out) {
  const std::string_view v = node.attr("textvalue");
  if (!v.empty()) {
    if (!out->empty()) out->push_back(' ');
    out->append(v);
  }
  for (const auto& c : node.children) entry_text(*c, out);
}

bool is_lattice_margin(std::string_view name) {
  return name == "StatLayoutColumnHeader" || name == "StatLayoutColumn2Header" || name == "StatLayoutRowHeader" ||
         name == "StatLayoutRow2Header" || name == "StatLayoutSidebar";
}

Box place_lattice_margins(const ViewNode& lattice, const Box& fraction, const std::vector<double>& column_weights,
                          const std::vector<double>& row_weights, std::vector<HeaderText>* out) {
  Box cells = fraction;
  for (const auto& c : lattice.children) {
    if (c->name != "StatLayoutSidebar") continue;
    const std::string_view align = c->attr("align", "top");
    const char side = align.empty() ? 't' : static_cast<char>(align[0] | 0x20);
    std::string text;
    entry_text(*c, &text);
    const Box strip = take(&cells, side == 'b' || side == 'l' || side == 'r' ? side : 't');
    if (!text.empty()) out->push_back({text, strip});
  }
  const std::vector<std::string> top = header_texts(lattice, "StatLayoutColumnHeader"),
                                 bottom = header_texts(lattice, "StatLayoutColumn2Header"),
                                 left = header_texts(lattice, "StatLayoutRowHeader"),
                                 right = header_texts(lattice, "StatLayoutRow2Header");
  // The side strips first, so that the column headers stand over the cells only.
  const Box left_strip = left.empty() ? Box{} : take(&cells, 'l');
  const Box right_strip = right.empty() ? Box{} : take(&cells, 'r');
  const Box top_strip = top.empty() ? Box{} : take(&cells, 't');
  const Box bottom_strip = bottom.empty() ? Box{} : take(&cells, 'b');
  place_along(top, top_strip, cells, column_weights, true, out);
  place_along(bottom, bottom_strip, cells, column_weights, true, out);
  place_along(left, left_strip, cells, row_weights, false, out);
  place_along(right, right_strip, cells, row_weights, false, out);
  return cells;
}

Box place_cell_header(const ViewNode& cell, const Box& fraction, std::vector<HeaderText>* out) {
  Box rest = fraction;
  for (const auto& c : cell.children) {
    if (c->name != "StatLayoutCellHeader") continue;
    std::string text;
    entry_text(*c, &text);
    const Box strip = take(&rest, 't');
    if (!text.empty()) out->push_back({text, strip});
  }
  return rest;
}

}  // namespace graph_engine
