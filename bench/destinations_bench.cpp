// Many destinations open at once: 200, 500 and 2,000 HTML destinations, and
// 500 and 2,000 of four kinds in turn (HTML, CSV, RTF, PDF), each with a file
// of its own, receive the same three self-test tables and are closed together. Each output record goes to every destination, so the time
// grows with their number; what must not grow is the work per destination
// (`ms_per_destination` about the same for both sizes) and the memory each
// one holds (`kb_per_destination`, from the growth of the resident size over
// the run, and `peak_kb` of the process). `open_peak_kb` is the peak of a
// process of its own that only opens the destinations and closes them, so
// that no earlier run's peak is in it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/core/log.h"

namespace destinations_bench {
namespace fs = std::filesystem;

struct Kind {
  const char* keyword;
  const char* file_option;
  const char* extension;
};
constexpr Kind kHtml = {"HTML", "BODY", ".html"};
constexpr Kind kMixed[] = {kHtml, {"CSV", "FILE", ".csv"}, {"RTF", "FILE", ".rtf"}, {"PDF", "FILE", ".pdf"}};

std::string program(const fs::path& dir, int64_t destinations, bool mixed) {
  std::string text = "options nodate;\n";
  for (int64_t i = 0; i < destinations; ++i) {
    const std::string id = "d" + std::to_string(i);
    const Kind& k = mixed ? kMixed[i % 4] : kHtml;
    text += std::string("YOL ") + k.keyword + "(ID=" + id + ") " + k.file_option + "='" +
            (dir / (id + k.extension)).string() + "';\n";
  }
  for (int step = 0; step < 3; ++step) text += "proc yoltest; case yoltable3; run;\n";
  return text + "YOL _ALL_ CLOSE;\n";
}

// A line of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"), or -1.
long status_kb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atol(line + std::strlen(field));
  std::fclose(f);
  return kb;
}

constexpr char kOpenVariable[] = "YOL_DESTINATIONS_BENCH_OPEN";  // "<destinations>:<mixed>"

void use_shipped_templates() {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);  // the shipped templates, as the yol command finds them
#endif
}

// In a child: the destinations opened and closed, the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* asked = std::getenv(kOpenVariable);
  if (!asked) return false;
  use_shipped_templates();
  const int64_t destinations = std::atoll(asked);
  const bool mixed = std::strchr(asked, ':') && std::atoi(std::strchr(asked, ':') + 1) != 0;
  const fs::path dir = fs::temp_directory_path() / ("yol_destinations_open_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string text = program(dir, destinations, mixed);
  text = text.substr(0, text.find("proc yoltest")) + "YOL _ALL_ CLOSE;\n";
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);
  const int32_t failures = run_program_text("destinations_open.yol", text, standard_statements());
  host_log_set_stream(nullptr);
  std::fclose(sink);
  fs::remove_all(dir);
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_ManyDestinations(benchmark::State& state) {
  use_shipped_templates();
  const int64_t destinations = state.range(0);
  const fs::path dir = fs::temp_directory_path() / ("yol_destinations_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string text = program(dir, destinations, state.range(1) != 0);
  const StatementTable table = standard_statements();
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);
  long grown = 0;
  int32_t failures = 0;
  for (auto _ : state) {
    const long before = status_kb("VmRSS:");
    failures += run_program_text("destinations_bench.yol", text, table);
    grown = std::max(grown, status_kb("VmHWM:") - before);
  }
  host_log_set_stream(nullptr);
  std::fclose(sink);
  uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(dir)) bytes += fs::file_size(e.path());
  fs::remove_all(dir);
  if (failures != 0) state.SkipWithError("a statement of the run failed");
  state.counters["destinations"] = static_cast<double>(destinations);
  state.counters["body_kb_each"] = static_cast<double>(bytes) / 1024.0 / static_cast<double>(destinations);
  state.counters["kb_per_destination"] = static_cast<double>(grown) / static_cast<double>(destinations);
  state.counters["peak_kb"] = static_cast<double>(status_kb("VmHWM:"));
  state.counters["open_peak_kb"] = static_cast<double>(
      bench_child::run_self(kOpenVariable, std::to_string(destinations) + ":" + std::to_string(state.range(1))));
  // Seconds over (iterations x destinations / 1000): milliseconds per destination.
  state.counters["ms_per_destination"] =
      benchmark::Counter(static_cast<double>(destinations) / 1e3,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Arguments: the number of destinations, and 1 for the four kinds in turn.
BENCHMARK(BM_ManyDestinations)
    ->ArgNames({"destinations", "mixed"})
    ->Args({200, 0})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace destinations_bench
