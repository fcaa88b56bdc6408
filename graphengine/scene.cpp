/*
 * Turns the definition tree into cells, each holding a fraction of the layout region, plus lists
 * of titles, footnotes, legends and header texts. The constructor builds all of these, and
 * `gather` then feeds the first pass of rows to the cells. `layout` must follow that pass, since
 * legend entries and axis scales depend on the data, and it turns the fractions into pixels.
 * `draw_frame` and `begin` rely on the positions and scale it stores. The second pass then runs
 * through `begin`, `draw` for each row, and `end`.
 */
#include "graphengine/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "graphengine/lattice_headers.h"
#include "graphengine/plot_factory.h"

namespace graph_engine {
namespace {
// These sizes are unscaled; each use multiplies them by the scale given to `layout`.
constexpr double kTitleSize = 14;
constexpr double kFootnoteSize = 10;
constexpr double kLegendSize = 10;
constexpr double kHeaderSize = 11;
constexpr double kSwatch = 12;
constexpr double kMargin = 6;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool is_overlay(std::string_view n) {
  return n == "StatLayoutOverlay" || n == "StatLayoutCell" || n == "StatLayoutAbsolute" || n == "StatLayoutPrototype";
}
bool is_grid(std::string_view n) { return n == "StatLayoutGridded" || n == "StatLayoutLattice"; }
// A plot is recognised by elimination, so a new Stat element that is not a plot must be excluded
// here, or it would take a grid cell and be passed to `make_plot`.
bool is_plot(std::string_view n) { return starts_with(n, "Stat") && !starts_with(n, "StatLayout") && !starts_with(n, "StatAxis") && !starts_with(n, "StatEntry") && n != "StatTitle" && n != "StatFootnote" && n != "StatDiscreteLegend" && n != "StatGradientLegend" && n != "StatConcatEntry" && n != "StatETerm" && n != "StatRepeatEntry"; }
// What a grid lays out in its rows and columns (headers, sidebars and axis
// containers of a lattice are not cells; a text entry is, as the diagonal of
// a scatter-plot matrix without diagonal plots).
bool is_grid_content(std::string_view n) { return is_overlay(n) || is_grid(n) || is_plot(n) || n == "StatEntryString"; }

std::vector<double> weights(std::string_view list, size_t n) {
  std::vector<double> out;
  std::string current;
  const auto flush = [&] {
    if (current.empty()) return;
    const double w = std::strtod(current.c_str(), nullptr);
    out.push_back(w > 0 ? w : 1);
    current.clear();
  };
  for (char c : list) {
    if (c == ' ' || c == '(' || c == ')' || c == ',') flush();
    else current += c;
  }
  flush();
  if (out.size() != n) out.assign(n, 1.0);
  return out;
}

// Accepts 1 to 999; empty text, zero, negative or larger counts give the fallback.
size_t count_of(std::string_view text, size_t fallback) {
  const long v = std::strtol(std::string(text).c_str(), nullptr, 10);
  return v > 0 && v < 1000 ? static_cast<size_t>(v) : fallback;
}
}  // namespace

Scene::Scene(const ViewNode& graph, const std::vector<Variable>& variables, const StyleScheme& style, EngineLog& log,
             const std::string& file)
    : variables_(&variables), style_(&style), log_(&log), file_(file) {
  for (const auto& c : graph.children) build(*c, Box{0, 0, 1, 1});
}

// Recurses through `build_grid`, with `fraction` narrowing at each nested grid. Every node ends as
// a text, a legend or a placed cell, or is ignored when its name fits none of the branches.
void Scene::build(const ViewNode& node, const Box& fraction) {
  const std::string_view n = node.name;
  if (n == "StatTitle" || n == "StatFootnote") {
    std::string text;
    entry_text(node, &text);
    if (!text.empty()) (n == "StatTitle" ? titles_ : footnotes_).push_back(text);
  } else if (n == "StatDiscreteLegend") {
    add_legend(node);
  } else if (n == "StatGradientLegend") {
    gradients_.emplace_back(node);
  } else if (is_grid(n)) {
    build_grid(node, fraction);
  } else if (n == "StatEntryString") {
    auto cell = std::make_unique<Cell>();
    std::string text;
    entry_text(node, &text);
    cell->set_label(std::move(text));
    placed_.push_back({std::move(cell), fraction});
  } else if (is_overlay(n) || is_plot(n)) {
    auto cell = std::make_unique<Cell>();
    fill_cell(cell.get(), node);
    const Box rest = n == "StatLayoutCell" ? place_cell_header(node, fraction, &headers_) : fraction;
    // A lone plot that could not be made leaves no cell, while an overlay keeps its place even
    // when empty.
    if (!cell->plots().empty() || is_overlay(n)) placed_.push_back({std::move(cell), rest});
  }
}

// Sorts the children into cells and everything else first, then divides the area by the weights.
// Children that are not cells are built against the whole fraction, before the check for empty
// content, so a grid without cells still contributes its titles and legends.
void Scene::build_grid(const ViewNode& node, const Box& fraction) {
  std::vector<const ViewNode*> content;
  const bool lattice = node.name == "StatLayoutLattice";
  for (const auto& c : node.children) {
    if (is_grid_content(c->name)) {
      content.push_back(c.get());
    } else if (!lattice || !is_lattice_margin(c->name)) {
      build(*c, fraction);  // entries and legends of the grid
    } else {
      for (const auto& g : c->children)  // a sidebar's legend goes with the others
        if (g->name == "StatDiscreteLegend" || g->name == "StatGradientLegend") build(*g, fraction);
    }
  }
  if (content.empty()) return;
  const size_t columns = count_of(node.attr("columns"), 1);
  // Without a row count the division rounds up: 5 cells in 2 columns give (5 + 1) / 2 = 3 rows.
  const size_t rows = count_of(node.attr("rows"), (content.size() + columns - 1) / columns);
  const bool by_column = node.attr("order") == "columnmajor";
  const std::vector<double> cw = weights(node.attr("columnweight"), columns), rw = weights(node.attr("rowweight"), rows);
  const Box area = lattice ? place_lattice_margins(node, fraction, cw, rw, &headers_) : fraction;
  double cs = 0, rs = 0;
  for (double w : cw) cs += w;
  for (double w : rw) rs += w;
  // Content beyond rows * columns is not built.
  for (size_t i = 0; i < content.size() && i < rows * columns; ++i) {
    // With 2 rows and 3 columns, item 3 lands in row 1, column 0 by rows, but in row 1, column 1
    // by columns.
    const size_t r = by_column ? i % rows : i / columns, c = by_column ? i / rows : i % columns;
    double x = 0, y = 0;
    for (size_t k = 0; k < c; ++k) x += cw[k] / cs;
    for (size_t k = 0; k < r; ++k) y += rw[k] / rs;
    // Weights become shares of the area: weights 1 and 3 in an area 0.5 wide give widths 0.125 and
    // 0.375, the second starting 0.125 from the left.
    const Box sub{area.x + x * area.w, area.y + y * area.h, area.w * cw[c] / cs, area.h * rw[r] / rs};
    build(*content[i], sub);
  }
}

// Nested overlays recurse with the same cell, so their plots and axes all end up in one data area.
void Scene::fill_cell(Cell* cell, const ViewNode& node) {
  if (is_plot(node.name)) {
    if (auto p = make_plot(node, *variables_, next_style_, *style_, *log_, file_)) {
      // The style number advances only for a plot that was made, so one left out does not use up a
      // colour.
      ++next_style_;
      p->use_axes(node.attr("xaxis"), node.attr("yaxis"));
      cell->add_offsets(node);
      cell->add_plot(std::move(p));
    }
    return;
  }
  for (const auto& c : node.children) {
    if (c->name == "StatAxis") cell->add_axis(*c);
    else if (c->name == "StatDiscreteLegend") add_legend(*c);
    else if (c->name == "StatGradientLegend") gradients_.emplace_back(*c);
    else if (is_overlay(c->name) || is_plot(c->name)) fill_cell(cell, *c);
  }
}

void Scene::add_legend(const ViewNode& node) {
  Legend l;
  l.names = names_in(node.attr("graphname"));
  l.title = std::string(node.attr("title"));
  l.border = node.attr("border") != "false";
  // Zero means no usable count was given; `layout_legend` then fits as many columns as the width
  // allows.
  l.across = count_of(node.attr("across"), 0);
  legends_.push_back(std::move(l));
}

// Every cell sees every row, as all plots read from the same data.
void Scene::gather(const Row& row) {
  for (auto& p : placed_) p.cell->gather(row);
}

// Collects the entries of the listed plots, sizes the box and moves *bottom up past it, so
// whatever is laid out next sits above. A legend without entries takes no space.
void Scene::layout_legend(cairo_t* cr, Legend* legend, double width, double* bottom) {
  legend->entries.clear();
  for (const auto& p : placed_)
    for (const auto& plot : p.cell->plots())
      if (legend->names.empty() ||
          std::find(legend->names.begin(), legend->names.end(), plot->name()) != legend->names.end())
        for (LegendEntry& e : plot->legend_entries()) legend->entries.push_back(std::move(e));
  if (legend->entries.empty()) return;
  // This must be the size `draw_legend` uses, or the labels would not fit the columns measured
  // here.
  cairo_set_font_size(cr, kLegendSize * scale_);
  double widest = 0;
  for (const LegendEntry& e : legend->entries) widest = std::max(widest, text_width(cr, e.label));
  // An item is the swatch, a gap of 4, the widest label and 12 to the next item. At scale 1 with a
  // widest label of 52 it is 80, so a width of 800 holds floor(780 / 80) = 9 across.
  const double item = (kSwatch + 4 + 12) * scale_ + widest;
  size_t across = legend->across ? legend->across : static_cast<size_t>(std::max(1.0, std::floor((width - 20 * scale_) / item)));
  // Never more columns than entries, so the box has no empty columns: 4 entries at 80 each give a
  // box 4 * 80 + 8 = 328 wide.
  across = std::min(across, legend->entries.size());
  legend->across = across;
  const size_t rows = (legend->entries.size() + across - 1) / across;
  const double title_h = legend->title.empty() ? 0 : (kLegendSize + 4) * scale_;
  const double h = title_h + rows * (kSwatch + 4) * scale_ + 8 * scale_;
  const double w = across * item + 8 * scale_;
  *bottom -= h + kMargin * scale_;
  legend->box = Box{(width - w) / 2, *bottom, w, h};
}

// Takes space from both ends of the canvas, titles from the top and footnotes then legends from
// the bottom, and gives the cells what remains.
void Scene::layout(cairo_t* cr, double width, double height, double scale) {
  width_ = width;
  scale_ = scale;
  double top = kMargin * scale, bottom = height - kMargin * scale;
  cairo_set_font_size(cr, kTitleSize * scale);
  title_y_.clear();
  for (size_t i = 0; i < titles_.size(); ++i) {
    // What is stored is the text baseline: at scale 1 the first title sits at 6 + 14 = 20 and the
    // second at 38.
    top += kTitleSize * scale;
    title_y_.push_back(top);
    top += 4 * scale;
  }
  footnote_y_.clear();
  // Runs from the last footnote upwards, so the last one is lowest. Inserting at the front keeps
  // `footnote_y_` in the order of `footnotes_`.
  for (size_t i = footnotes_.size(); i-- > 0;) {
    footnote_y_.insert(footnote_y_.begin(), bottom - 2 * scale);
    bottom -= (kFootnoteSize + 4) * scale;
  }
  for (Legend& l : legends_) layout_legend(cr, &l, width, &bottom);
  std::vector<const PlotBase*> plots;
  for (const auto& p : placed_)
    for (const auto& plot : p.cell->plots()) plots.push_back(plot.get());
  for (GradientLegend& g : gradients_) g.layout(cr, plots, width, scale, &bottom);
  // The height is kept at 1 or more even when titles and legends fill the canvas.
  const Box region{kMargin * scale, top, width - 2 * kMargin * scale, std::max(1.0, bottom - top)};
  region_ = region;
  for (auto& p : placed_) {
    p.cell->make_scales();
    p.cell->place(cr, Box{region.x + p.fraction.x * region.w, region.y + p.fraction.y * region.h,
                          p.fraction.w * region.w, p.fraction.h * region.h},
                  scale);
  }
}

void Scene::draw_legend(cairo_t* cr, const Legend& l, LayoutRecord* record) const {
  if (l.entries.empty()) return;
  const Rgb text = style_->text();
  cairo_set_line_width(cr, 1.0 * scale_);
  if (l.border) {
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_rectangle(cr, l.box.x, l.box.y, l.box.w, l.box.h);
    cairo_stroke(cr);
  }
  cairo_set_font_size(cr, kLegendSize * scale_);
  double y = l.box.y + 4 * scale_;
  if (!l.title.empty()) {
    cairo_set_source_rgb(cr, text.r, text.g, text.b);
    cairo_move_to(cr, l.box.x + 4 * scale_, y + kLegendSize * scale_);
    cairo_show_text(cr, l.title.c_str());
    y += (kLegendSize + 4) * scale_;
  }
  // Recovers the item width `layout_legend` used from the box: (328 - 8) / 4 = 80. `across` is at
  // least 1 here, because that method sets it whenever there are entries.
  const double item = (l.box.w - 8 * scale_) / static_cast<double>(l.across);
  const double s = kSwatch * scale_;
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const LegendEntry& e = l.entries[i];
    // Entries fill row by row: with 4 across, entry 5 goes to column 1 of row 1.
    const double x = l.box.x + 4 * scale_ + static_cast<double>(i % l.across) * item;
    const double sy = y + static_cast<double>(i / l.across) * (kSwatch + 4) * scale_;
    cairo_set_source_rgb(cr, e.colour.r, e.colour.g, e.colour.b);
    switch (e.swatch) {
      case Swatch::fill: cairo_rectangle(cr, x, sy, s, s); cairo_fill(cr); break;
      case Swatch::marker: cairo_arc(cr, x + s / 2, sy + s / 2, s * 0.35, 0, 2 * std::numbers::pi); cairo_fill(cr); break;
      case Swatch::line:
        cairo_set_line_width(cr, 2.0 * scale_);
        cairo_move_to(cr, x, sy + s / 2);
        cairo_line_to(cr, x + s, sy + s / 2);
        cairo_stroke(cr);
        break;
    }
    if (record) record->swatch(x, sy, s, s, e.label);
    cairo_set_source_rgb(cr, text.r, text.g, text.b);
    cairo_move_to(cr, x + s + 4 * scale_, sy + s * 0.85);
    cairo_show_text(cr, e.label.c_str());
  }
}

void Scene::draw_frame(cairo_t* cr, LayoutRecord* record) const {
  const Rgb text = style_->text();
  // Cells are drawn first, so titles, footnotes, legends and headers lie over them. The text
  // colour is set afterwards because the cells draw with the same context.
  for (const auto& p : placed_) p.cell->draw_frame(cr, *style_, scale_, record);
  cairo_set_source_rgb(cr, text.r, text.g, text.b);
  cairo_set_font_size(cr, kTitleSize * scale_);
  for (size_t i = 0; i < titles_.size(); ++i) {
    cairo_move_to(cr, (width_ - text_width(cr, titles_[i])) / 2, title_y_[i]);
    cairo_show_text(cr, titles_[i].c_str());
  }
  cairo_set_font_size(cr, kFootnoteSize * scale_);
  for (size_t i = 0; i < footnotes_.size(); ++i) {
    cairo_move_to(cr, kMargin * scale_, footnote_y_[i]);
    cairo_show_text(cr, footnotes_[i].c_str());
  }
  for (const Legend& l : legends_) draw_legend(cr, l, record);
  for (const GradientLegend& g : gradients_) g.draw(cr, *style_, record);
  draw_headers(cr, record);
}

void Scene::draw_headers(cairo_t* cr, LayoutRecord* record) const {
  const Rgb text = style_->text();
  cairo_set_source_rgb(cr, text.r, text.g, text.b);
  cairo_set_font_size(cr, kHeaderSize * scale_);
  for (const HeaderText& h : headers_) {
    const Box b{region_.x + h.fraction.x * region_.w, region_.y + h.fraction.y * region_.h, h.fraction.w * region_.w,
                h.fraction.h * region_.h};
    // The baseline lies below the middle by half of 0.7 of the font size, taken as the letter
    // height. In a strip 20 high at scale 1 that is (20 + 7.7) / 2 = 13.85 from its top.
    cairo_move_to(cr, b.x + (b.w - text_width(cr, h.text)) / 2, b.y + (b.h + kHeaderSize * scale_ * 0.7) / 2);
    cairo_show_text(cr, h.text.c_str());
    if (record) record->header(b.x, b.y, b.w, b.h, h.text);
  }
}

// The font size is set on the context before any cell starts, so all begin from the same one,
// whatever `draw_frame` left behind.
void Scene::begin(cairo_t* cr, ImageMap* map) {
  cairo_set_font_size(cr, kLegendSize * scale_);
  for (auto& p : placed_) p.cell->begin(cr, map, scale_);
}

void Scene::draw(const Row& row) {
  for (auto& p : placed_) p.cell->draw(row);
}

void Scene::end() {
  for (auto& p : placed_) p.cell->end();
}

}  // namespace graph_engine
