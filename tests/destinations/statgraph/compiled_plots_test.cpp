// Graph templates of the field plots (contour, vector, bivariate histogram,
// surface, ellipse with its numbers), compiled from their statements and
// written by the generic graph view over a stored table, then drawn by the
// graph engine: each description is drawn whole, with something in its data
// area and, where the plot colours by value, a gradient legend.
#include <cmath>

#include "graphengine/include/graph_engine.h"
#include "view_fixture.h"

namespace {
using namespace testing_support::graph_view;

struct Field {
  double x = 0, y = 0, z = 0, tx = 0, ty = 0;
};

class CompiledPlots : public GraphViewTest {
 protected:
  // The data object of the five numeric columns, its rows not yet put.
  void five_columns(Field* row) {
    ASSERT_EQ(host_new_inst("yol", "data", &data_, nullptr), 0);
    const std::pair<const char*, double*> columns[] = {
        {"X", &row->x}, {"Y", &row->y}, {"Z", &row->z}, {"TX", &row->tx}, {"TY", &row->ty}};
    for (const auto& [n, source] : columns) {
      AttributeItem name = item_of(attr::name, ty::handle);
      name.v.ptr = handle(n);
      AttributeItem items[] = {name, item_i32(attr::value_type, coltype::number), item_ptr(attr::source, source)};
      ASSERT_EQ(wobmth(data_, nullptr, sel::new_col, 3, items), 0);
    }
    ASSERT_EQ(wobmth(data_, nullptr, sel::dsup_init, 0, nullptr), 0);
  }
  void grid_rows(Field* row) {
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        *row = Field{double(i), double(j), std::sin(i / 3.0) + std::cos(j / 4.0) + 2, i + 0.4 * std::cos(j / 3.0),
                     j + 0.4 * std::sin(i / 3.0)};
        ASSERT_EQ(put(), 0) << log_;
      }
  }
  // Draws the description the view wrote; the engine's answer and its lines.
  int32_t draw(std::vector<std::string>* lines) {
    const std::string data = file("data.xml"), described = file("view.xml"), image = file("graph.png"),
                      layout = file("graph.layout");
    const char* argv[] = {data.c_str(), described.c_str(), image.c_str(), "    640", "    480", "      0",
                          "-layout", layout.c_str()};
    const graph_engine::LogSink sink{
        [](void* c, const char* line) { static_cast<std::vector<std::string>*>(c)->push_back(line); }, lines};
    return graph_engine::run(8, argv, sink);
  }
};

TEST_F(CompiledPlots, EachFieldPlotIsDrawnFromItsCompiledTemplate) {
  struct Case {
    const char* name;
    std::string source;
    const char* element;
    bool gradient;
  };
  const Case cases[] = {
      {"contour", "layout overlay; contourplotparm x=X y=Y z=Z / name='c' gridded; gradientlegend 'c'; endlayout;",
       "<StatContour ", true},
      {"vector", "layout overlay; vectorplot x=TX y=TY / xorigin=X yorigin=Y arrowshape=filled; endlayout;",
       "<StatVector ", false},
      {"bivariate histogram", "layout overlay; bihistogramparm x=X y=Y z=Z / name='h'; gradientlegend 'h'; endlayout;",
       "<StatBVHistogram ", true},
      {"surface", "layout overlay; surfaceplot x=X y=Y z=Z / name='s'; gradientlegend 's'; endlayout;",
       "<StatSurface ", true},
      {"ellipse over a scatter",
       "layout overlay; scatterplot x=X y=Y; ellipseparm semimajor=3 semiminor=1.5 slope=0.5 xorigin=4.5 "
       "yorigin=4.5; endlayout;",
       "<StatEllipse ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field row;
    five_columns(&row);
    view(graph(c.source), two_files());
    grid_rows(&row);
    ASSERT_EQ(end(), 0) << log_;
    finish_view();
    const std::string described = read(file("view.xml"));
    ASSERT_NE(described.find(c.element), std::string::npos) << described;
    std::vector<std::string> lines;
    EXPECT_EQ(draw(&lines), graph_engine::kDrawn) << (lines.empty() ? described : lines[0]);
    const std::string layout = read(file("graph.layout"));
    EXPECT_NE(layout.find("area "), std::string::npos);
    EXPECT_EQ(layout.find("ramp ") != std::string::npos, c.gradient) << layout;
    host_delete(data_);
    data_ = nullptr;
  }
}

}  // namespace
