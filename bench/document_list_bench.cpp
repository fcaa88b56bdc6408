// LIST / LEVELS=ALL DETAILS of a document of 10,000 entries to the CSV
// destination beside a plain table output of the same rows and columns to
// CSV: the same listing output (data object, template, scalars) filled
// without walking a store. The document is made once (not timed, in memory); in CPU
// time, the plain table is written, then the listing, five times over: each
// side's fastest run counts, which the first (the store still cold) seldom is.
// The counter `ratio` is the listing's time over the plain table's (goal: at
// most 1.5).
//
// Peak memory: the listing of a document of 10,000 and of 100,000 entries,
// each listed in a process of its own (this program again, started with
// YOL_LIST_BENCH_ENTRIES) after another such process made it (started with
// YOL_LIST_BENCH_MAKE), so that the peak is the listing's alone;
// `peak_10k_kb`, `peak_100k_kb` and `peak_ratio` (goal: at most 1.5, as the
// walk streams its rows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "destinations/document/procedure/include/listing_output.h"

namespace document_list_bench {
using namespace table_bench_rows;

constexpr int64_t kEntries = 10000;
constexpr int64_t kPerStatement = 500;  // entries one MAKE statement makes
constexpr char kEntriesVariable[] = "YOL_LIST_BENCH_ENTRIES";
constexpr char kMakeVariable[] = "YOL_LIST_BENCH_MAKE";
constexpr char kFolderVariable[] = "YOL_LIST_BENCH_FOLDER";  // the parent's folder, for its children
constexpr char kKeepVariable[] = "YOL_LIST_BENCH_KEEP";

// In memory where the system has a memory file system: MAKE commits once per
// entry, and 100,000 disk syncs would time the disk, not the document.
std::filesystem::path folder() {
  if (const char* given = std::getenv(kFolderVariable)) return given;
  std::error_code error;
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base = std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  return base / ("yol_list_bench_" + std::to_string(::getpid()));
}

int64_t g_entries = kEntries;
Status g_plain_status = 0;

// The plain table: the listing's rows and columns, without a store.
bool plain_procedure(StatementContext&, Step&) {
  docproc::ListingOutput out;
  struct {
    char path[512], type[9], symlink[512], label[256], templ[512];
    double size = 239, created = 2113116255, modified = 2113116255;
  } row;
  Status st = out.begin("Properties", 418);
  if (!failed(st)) st = out.counter_column();
  if (!failed(st)) st = out.text_column("Path", 512, row.path);
  if (!failed(st)) st = out.text_column("Type", 9, row.type);
  if (!failed(st)) st = out.double_column("Size", &row.size);
  if (!failed(st)) st = out.datetime_column("Created", &row.created);
  if (!failed(st)) st = out.datetime_column("Modified", &row.modified);
  if (!failed(st)) st = out.text_column("SymLink", 512, row.symlink);
  if (!failed(st)) st = out.text_column("Label", 256, row.label);
  if (!failed(st)) st = out.text_column("Template", 512, row.templ);
  if (!failed(st))
    st = out.open("Base.Document.Props", {{"pathname", "Lb.Big\\"}, {"order", "Insertion"}, {"levels", "All"}});
  docproc::fill_fixed(row.type, 9, "Dir");
  docproc::fill_fixed(row.symlink, 512, "");
  docproc::fill_fixed(row.label, 256, "");
  docproc::fill_fixed(row.templ, 512, "");
  for (int64_t i = 0; i < g_entries && !failed(st); ++i) {
    docproc::fill_fixed(row.path, 512, "E" + std::to_string(i));
    st = out.row();
  }
  const Status ended = out.end();
  g_plain_status = failed(st) ? st : ended;
  return !failed(g_plain_status);
}

int32_t run_text(const std::string& name, const std::string& program) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);
#endif
  g_plain_status = 0;
  StatementTable table = standard_statements();
  table.add_procedure("LISTPLAIN", plain_procedure);
  const int32_t failures = run_program_text(name, program, table);
  return failures != 0 || failed(g_plain_status) ? std::max(failures, 1) : 0;
}

std::string library() { return "libname lb '" + folder().string() + "';\nYOL SELECT ALL;\n"; }

// A document of `entries` directories at its root.
int32_t make(int64_t entries) {
  std::filesystem::create_directories(folder());
  std::string program = library() + "proc document name=lb.big(write);\n";
  for (int64_t i = 0; i < entries; i += kPerStatement) {
    program += "make ";
    for (int64_t j = i; j < std::min(entries, i + kPerStatement); ++j) program += (j > i ? ", E" : "E") + std::to_string(j);
    program += ";\n";
  }
  return run_text("make.yol", program + "quit;\n");
}

int32_t csv_run(const std::string& name, const std::string& body) {
  return run_text(name + ".yol", library() + "YOL CSV FILE='" + (folder() / (name + ".csv")).string() + "';\n" +
                                     body + "YOL CSV CLOSE;\n");
}
int32_t list() { return csv_run("list", "proc document name=lb.big;\nlist / levels=all details;\nquit;\n"); }
int32_t plain() { return csv_run("plain", "proc listplain;\nrun;\n"); }

void clean() {
  if (!std::getenv(kKeepVariable)) std::filesystem::remove_all(folder());
}

// In a child: make a document of that many entries (0 on standard output),
// or list the one made (the peak on standard output).
[[maybe_unused]] const bool g_child = [] {
  const char* made = std::getenv(kMakeVariable);
  const char* entries = std::getenv(kEntriesVariable);
  if (!made && !entries) return false;
  const int32_t failures = made ? make(std::atoll(made)) : list();
  std::printf("%ld\n", failures != 0 ? -1L : made ? 0L : bench_child::peak_kb());
  std::fflush(stdout);
  std::_Exit(0);
}();

// The listing's peak at that many entries, the document made first in a child of its own.
long listing_peak(int64_t entries) {
  std::filesystem::remove_all(folder());
  if (bench_child::run_self(kMakeVariable, std::to_string(entries)) != 0) return -1;
  return bench_child::run_self(kEntriesVariable, std::to_string(entries));
}

void BM_DocumentListToCsv(benchmark::State& state) {
  g_entries = kEntries;
  if (make(kEntries) != 0) {
    state.SkipWithError("the document could not be made");
    clean();
    return;
  }
  double plain_s = 1e30, list_s = 1e30;
  for (auto _ : state) {
    const double t0 = cpu_seconds();
    const int32_t a = plain();
    const double t1 = cpu_seconds();
    const int32_t b = list();
    const double t2 = cpu_seconds();
    if (a != 0 || b != 0) {
      state.SkipWithError("a run failed");
      break;
    }
    plain_s = std::min(plain_s, t1 - t0);
    list_s = std::min(list_s, t2 - t1);
  }
  if (list_s >= 1e30) {
    clean();
    return;
  }
  state.counters["plain_s"] = plain_s;
  state.counters["list_s"] = list_s;
  state.counters["ratio"] = list_s / plain_s;
  setenv(kFolderVariable, folder().c_str(), 1);
  const long small = listing_peak(kEntries);
  const long large = listing_peak(kEntries * 10);
  clean();
  unsetenv(kFolderVariable);
  state.counters["peak_10k_kb"] = double(small);
  state.counters["peak_100k_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_DocumentListToCsv)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace document_list_bench
