// The scene a graph definition describes: titles at the top, footnotes and
// legends (discrete and gradient) at the bottom, and between them the layout's data areas
// (an overlay is one area; a gridded or lattice layout splits its region
// into rows and columns by their weights, a lattice after its headers and
// sidebars took their strips).
#pragma once
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "graphengine/cell.h"
#include "graphengine/gradient_legend.h"
#include "graphengine/lattice_headers.h"

namespace graph_engine {

class Scene {
 public:
  Scene(const ViewNode& graph, const std::vector<Variable>& variables, const StyleScheme& style, EngineLog& log,
        const std::string& file);
  void gather(const Row& row);
  // After the first pass: places every part in a canvas of that size.
  void layout(cairo_t* cr, double width, double height, double scale);
  // Everything but the data: walls, axes, entries, legends.
  void draw_frame(cairo_t* cr, LayoutRecord* record) const;
  void begin(cairo_t* cr, ImageMap* map);
  void draw(const Row& row);
  void end();
  size_t cell_count() const { return placed_.size(); }

 private:
  struct Placed {
    std::unique_ptr<Cell> cell;
    Box fraction;  // of the layout region, 0 to 1 each way
  };
  struct Legend {
    std::vector<std::string> names;  // the plots it lists; all when empty
    std::string title;
    bool border = true;
    std::vector<LegendEntry> entries;  // known after the first pass
    Box box;
    size_t across = 0;
  };
  void build(const ViewNode& node, const Box& fraction);
  void build_grid(const ViewNode& node, const Box& fraction);
  void fill_cell(Cell* cell, const ViewNode& node);
  void add_legend(const ViewNode& node);
  void layout_legend(cairo_t* cr, Legend* legend, double width, double* bottom);
  void draw_legend(cairo_t* cr, const Legend& legend, LayoutRecord* record) const;
  // A lattice's header and sidebar texts, centred in their strips.
  void draw_headers(cairo_t* cr, LayoutRecord* record) const;

  const std::vector<Variable>* variables_;
  const StyleScheme* style_;
  EngineLog* log_;
  std::string file_;
  size_t next_style_ = 0;
  std::vector<Placed> placed_;
  std::vector<std::string> titles_, footnotes_;
  std::vector<Legend> legends_;
  std::vector<GradientLegend> gradients_;
  std::vector<HeaderText> headers_;
  Box region_;  // where the layout's fractions fall, once laid out
  std::vector<double> title_y_, footnote_y_;
  double width_ = 0, scale_ = 1;
};

}  // namespace graph_engine
