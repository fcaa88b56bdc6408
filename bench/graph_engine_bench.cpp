// The graph engine drawing many points: a scatter of 100,000 and of 1,000,000
// points and a series of 1,000,000 points, 640 by 480 pixels, antialiased,
// into a PNG, beside python3-matplotlib's Agg backend drawing the same points
// (filled circles of 7 pixels, lines of 1.5 pixels, antialiased) into a PNG
// of the same size in the same run. Each side is timed in CPU time from its
// input to its PNG (the engine reads a description file once; matplotlib
// reads the numbers as binary vectors); `ratio` is the engine's time over
// matplotlib's (goal: at most 1).
//
// The SVG half: the scatter of 100,000 points drawn as vectors into an SVG
// beside matplotlib's SVG backend drawing the same points in the same run:
// `ratio` as above (goal: at most 1) and `size_ratio`, the engine's file over
// matplotlib's (goal: at most 1.5).
//
// Peak memory: the scatter of 100,000 and of 1,000,000 points, each in a
// process of its own (YOL_GE_BENCH_POINTS), `peak_ratio` (goal: at most 1.5:
// the rows stream, none are held).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/python_timer.h"
#include "graphengine/include/graph_engine.h"

namespace graph_engine_bench {
namespace fs = std::filesystem;

constexpr char kPointsVariable[] = "YOL_GE_BENCH_POINTS";

fs::path folder() {
  const fs::path dir = fs::temp_directory_path() / ("yol_ge_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Points on a noisy curve, the same every run, one at a time.
struct Points {
  size_t n, i = 0;
  uint64_t state = 88172645463325252ull;
  bool next(double* x, double* y) {
    if (i == n) return false;
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    *x = static_cast<double>(i++) / static_cast<double>(n) * 100.0;
    *y = std::sin(*x / 8.0) * 40.0 + static_cast<double>(state % 1000) / 50.0;
    return true;
  }
};

// The description's two files for n points, written as they are made; the plot element given.
void write_description(const fs::path& dir, size_t n, const std::string& plot) {
  std::FILE* f = std::fopen((dir / "data.xml").c_str(), "w");
  std::fputs("<StatDataList><StatGraphData id=\"Data0\" type=\"EmbeddedData\"><StatVariableList>\n"
             "<StatVariable id=\"X\" name=\"X\" label=\"X\" type=\"Numeric\" encoding=\"Text\"/>\n"
             "<StatVariable id=\"Y\" name=\"Y\" label=\"Y\" type=\"Numeric\" encoding=\"Text\"/>\n"
             "</StatVariableList><StatEmbeddedData>\n",
             f);
  Points p{n};
  for (double x, y; p.next(&x, &y);) std::fprintf(f, "<V>%-32g</V><V>%-32g</V>\n", x, y);
  std::fputs("</StatEmbeddedData></StatGraphData></StatDataList>\n", f);
  std::fclose(f);
  std::ofstream(dir / "view.xml") << "<StatDocument><StatGraphView styleschemeid=\"GraphScheme0\"><StatGraph>"
                                     "<StatLayoutOverlay><"
                                  << plot << " xvar=\"X\" yvar=\"Y\"/></StatLayoutOverlay></StatGraph>"
                                             "</StatGraphView></StatDocument>\n";
}

int32_t draw(const fs::path& dir, const char* image_name = "graph.png") {
  const std::string data = (dir / "data.xml").string(), view = (dir / "view.xml").string(),
                    image = (dir / image_name).string();
  const char* argv[] = {data.c_str(), view.c_str(), image.c_str(), "    640", "    480", "      0"};
  return graph_engine::run(6, argv, graph_engine::LogSink{});
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// One scatter drawn in this process, which then prints its peak and exits.
bool child_run() {
  const char* n = std::getenv(kPointsVariable);
  if (!n) return false;
  const fs::path dir = folder();
  write_description(dir, static_cast<size_t>(std::atol(n)), "StatScatter");
  const int32_t code = draw(dir);
  fs::remove_all(dir);
  std::printf("%ld\n", code == 0 ? bench_child::peak_kb() : -1);
  std::exit(0);
}
[[maybe_unused]] const bool g_child = child_run();

const char* const kMatplotlib = R"(
import sys, time, numpy
import matplotlib
matplotlib.use(BACKEND)
import matplotlib.pyplot as plt
d = sys.argv[1]
start = time.process_time()
x = numpy.fromfile(d + "/x", numpy.float64)
y = numpy.fromfile(d + "/y", numpy.float64)
fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
ax = fig.add_subplot(1, 1, 1)
if KIND == "scatter":
    # 7 pixels across at 100 dpi is 5.04 points: an area of 25.4 square points
    ax.scatter(x, y, s=25.4, marker="o", antialiased=True, linewidths=0)
else:
    ax.plot(x, y, linewidth=1.08, antialiased=True)
fig.savefig(d + "/" + IMAGE, dpi=100)
print(time.process_time() - start)
)";

void BM_GraphEngine(benchmark::State& state, const char* kind) {
  const size_t n = static_cast<size_t>(state.range(0));
  const fs::path dir = folder();
  write_description(dir, n, std::string(kind) == "scatter" ? "StatScatter" : "StatSeries");
  double engine = 0;
  for (auto _ : state) {
    const double start = cpu_seconds();
    if (draw(dir) != 0) state.SkipWithError("the engine did not draw");
    engine += cpu_seconds() - start;
  }
  engine /= static_cast<double>(state.iterations());
  state.counters["engine_s"] = engine;
  std::vector<double> x, y;
  Points p{n};
  for (double a, b; p.next(&a, &b);) x.push_back(a), y.push_back(b);
  const std::string program =
      "KIND = \"" + std::string(kind) + "\"\nBACKEND = \"Agg\"\nIMAGE = \"graph.png\"\n" + kMatplotlib;
  const std::vector<double> mpl = python_timer::run(program, {{"x", &x}, {"y", &y}}, 1);
  if (!mpl.empty()) {
    state.counters["matplotlib_s"] = mpl[0];
    state.counters["ratio"] = engine / mpl[0];
  }
  if (std::string(kind) == "scatter" && n == 1000000) {
    const long small = bench_child::run_self(kPointsVariable, "100000");
    const long large = bench_child::run_self(kPointsVariable, "1000000");
    state.counters["peak_100k_kb"] = static_cast<double>(small);
    state.counters["peak_1m_kb"] = static_cast<double>(large);
    if (small > 0) state.counters["peak_ratio"] = static_cast<double>(large) / static_cast<double>(small);
  }
  fs::remove_all(dir);
}
void BM_GraphEngineSvg(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const fs::path dir = folder();
  write_description(dir, n, "StatScatter");
  double engine = 0;
  for (auto _ : state) {
    const double start = cpu_seconds();
    if (draw(dir, "graph.svg") != 0) state.SkipWithError("the engine did not draw");
    engine += cpu_seconds() - start;
  }
  engine /= static_cast<double>(state.iterations());
  const double engine_bytes = static_cast<double>(fs::file_size(dir / "graph.svg"));
  state.counters["engine_s"] = engine;
  state.counters["engine_kb"] = engine_bytes / 1024;
  std::vector<double> x, y;
  Points p{n};
  for (double a, b; p.next(&a, &b);) x.push_back(a), y.push_back(b);
  // the peer's time, then its file's size
  const std::string program = "KIND = \"scatter\"\nBACKEND = \"svg\"\nIMAGE = \"graph.svg\"\n" +
                              std::string(kMatplotlib) + "import os\nprint(os.path.getsize(d + \"/\" + IMAGE))\n";
  const std::vector<double> mpl = python_timer::run(program, {{"x", &x}, {"y", &y}}, 2);
  if (!mpl.empty()) {
    state.counters["matplotlib_s"] = mpl[0];
    state.counters["ratio"] = engine / mpl[0];
    state.counters["matplotlib_kb"] = mpl[1] / 1024;
    state.counters["size_ratio"] = engine_bytes / mpl[1];
  }
  fs::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_GraphEngine, scatter, "scatter")->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphEngine, series, "series")->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphEngineSvg)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace graph_engine_bench
