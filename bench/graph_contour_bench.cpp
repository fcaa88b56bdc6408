// The graph engine filling the contours of a field on a 200 by 200 grid (ten
// equal bands between the lowest and the highest z), 640 by 480 pixels,
// antialiased, into a PNG, beside python3-matplotlib's Agg backend drawing
// `contourf` of the same grid with the same ten bands into a PNG of the same
// size in the same run. Each side is timed in CPU time from its input to its
// PNG (the engine reads a description file once; matplotlib reads the
// numbers as binary vectors). Each side is the best of three runs, so that a
// busy machine's interruptions fall out; `ratio` is the engine's time over
// matplotlib's (goal: at most 1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/python_timer.h"
#include "graphengine/include/graph_engine.h"

namespace graph_contour_bench {
namespace fs = std::filesystem;

constexpr int kSide = 200;

double field(double x, double y) { return std::sin(x / 17.0) * std::cos(y / 23.0) + 0.3 * std::sin((x + y) / 9.0); }

fs::path write_description() {
  const fs::path dir = fs::temp_directory_path() / ("yol_contour_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::FILE* f = std::fopen((dir / "data.xml").c_str(), "w");
  std::fputs("<StatDataList><StatGraphData id=\"Data0\" type=\"EmbeddedData\"><StatVariableList>\n", f);
  for (const char* v : {"X", "Y", "Z"})
    std::fprintf(f, "<StatVariable id=\"%s\" name=\"%s\" label=\"%s\" type=\"Numeric\" encoding=\"Text\"/>\n", v, v, v);
  std::fputs("</StatVariableList><StatEmbeddedData>\n", f);
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i)
      std::fprintf(f, "<V>%-32g</V><V>%-32g</V><V>%-32g</V>\n", double(i), double(j), field(i, j));
  std::fputs("</StatEmbeddedData></StatGraphData></StatDataList>\n", f);
  std::fclose(f);
  std::ofstream(dir / "view.xml") << "<StatDocument><StatGraphView styleschemeid=\"GraphScheme0\"><StatGraph>"
                                     "<StatLayoutOverlay><StatContour xvar=\"X\" yvar=\"Y\" zvar=\"Z\" "
                                     "display=\"fill\" nlevels=\"10\" gridded=\"true\"/></StatLayoutOverlay>"
                                     "</StatGraph></StatGraphView></StatDocument>\n";
  return dir;
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

const char* const kMatplotlib = R"(
import sys, time, numpy
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
d = sys.argv[1]
best = 1e300
for run in range(3):
    start = time.process_time()
    z = numpy.fromfile(d + "/z", numpy.float64).reshape(200, 200)
    x = numpy.arange(200.0)
    y = numpy.arange(200.0)
    fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
    ax = fig.add_subplot(1, 1, 1)
    ax.contourf(x, y, z, levels=numpy.linspace(z.min(), z.max(), 11), antialiased=True)
    fig.savefig(d + "/graph.png", dpi=100)
    plt.close(fig)
    best = min(best, time.process_time() - start)
print(best)
)";

void BM_GraphEngineContour(benchmark::State& state) {
  const fs::path dir = write_description();
  const std::string data = (dir / "data.xml").string(), view = (dir / "view.xml").string(),
                    image = (dir / "graph.png").string();
  const char* argv[] = {data.c_str(), view.c_str(), image.c_str(), "    640", "    480", "      0"};
  double engine = 1e300;
  for (auto _ : state) {
    const double start = cpu_seconds();
    if (graph_engine::run(6, argv, graph_engine::LogSink{}) != 0) state.SkipWithError("the engine did not draw");
    engine = std::min(engine, cpu_seconds() - start);
  }
  state.counters["engine_s"] = engine;
  std::vector<double> z;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) z.push_back(field(i, j));
  const std::vector<double> mpl = python_timer::run(kMatplotlib, {{"z", &z}}, 1);
  if (!mpl.empty()) {
    state.counters["matplotlib_s"] = mpl[0];
    state.counters["ratio"] = engine / mpl[0];
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_GraphEngineContour)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace graph_contour_bench
