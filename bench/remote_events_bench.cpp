// The HTML table benchmark's run (100,000 rows through the output manager,
// the server and the HTML destination) with the remote event component
// attached and a sink that counts its events, beside the same run without
// one. Both runs announce their files and directories (`yol monitor;` and
// results tracking); only the listener differs. CPU time of the whole process
// (the monitor's thread included); the counter `ratio` is the attached run's
// time over the bare one's (goal: at most 1.1), `events` what the sink got.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "bench/table_bench_rows.h"
#include "cli/program_run.h"
#include "host/stores/libraries.h"
#include "host/parsing/macros.h"
#include "host/core/options.h"
#include "host/remote/remote_host.h"
#include "host/services/titles.h"
#include "remote/include/yolx.h"

namespace remote_events_bench {
using namespace table_bench_rows;

struct CountingSink {
  RemoteSink head{deliver};
  std::atomic<int64_t> events{0};
  static Status deliver(RemoteSink* sink, const CallRecord* record) {
    if (record->operation == callop::deliver) ++reinterpret_cast<CountingSink*>(sink)->events;
    return 0;
  }
};

struct Attached {
  RemoteClassData* data = nullptr;
  RemoteClassObject* cls = nullptr;
  ComponentRef* reference = nullptr;
  CallContext context{};
};

bool attach(Session* session, Attached* a, CountingSink* sink) {
  host_remote_register(yolx::metadata_entry());
  return host_remote_load(session, "quvyolx", &a->data) == 0 && a->data->init_class_object(a->data, 0, &a->cls) == 0 &&
         host_remote_context(session, &a->context) == 0 &&
         a->cls->methods->create(a->cls, &a->context, &a->reference) == 0 &&
         host_remote_connect(a->reference, 0, &sink->head) == 0;
}

void detach(Attached* a) {
  if (a->reference) a->cls->methods->destroy(a->cls, &a->context, a->reference);
  if (a->cls) a->cls->methods->release(a->cls, &a->context, nullptr);
  if (a->data) a->data->term_class_data(a->data);
  host_remote_tasks_join();
  host_remote_unregister_all();
}

// One run of the table into `file`, with or without the component; its CPU
// time, or a negative value when it failed.
double timed_run(const std::filesystem::path& file, CountingSink* sink) {
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);
  host_macros_reset();
  host_titles_reset();
  host_options_reset();
  g_rows = kRows;
  StatementTable table = standard_statements();
  table.add_procedure("HTMLBENCH", bench_procedure);
  const std::string program =
      "YOL MONITOR;\nYOL SELECT ALL;\nYOL HTML BODY='" + file.string() + "';\nproc HTMLBENCH;\nrun;\nYOL HTML CLOSE;\n";
  const double t0 = cpu_seconds();
  Session* session = host_session_begin("YOL");
  host_set_executive_value(session, "__EXECUTIVE_RUNMODE", "", 0x10);
  Attached a;
  bool ok = !sink || attach(session, &a, sink);
  ok = ok && ProgramRun("HTMLBENCH.yol", program, table).run() == 0 && !failed(g_status);
  if (sink) detach(&a);
  host_session_end(session);
  const double t1 = cpu_seconds();
  host_classes_reset();
  host_libraries_end();
  return ok ? t1 - t0 : -1;
}

void BM_HtmlTableWithRemoteEvents(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / ("yol_remote_bench_" + std::to_string(::getpid()) + ".html");
  double bare = 1e30, attached = 1e30;
  int64_t events = 0;
  for (auto _ : state) {
    const double b = timed_run(file, nullptr);
    CountingSink sink;
    const double a = timed_run(file, &sink);
    if (a < 0 || b < 0) {
      state.SkipWithError("a run failed (is the template common.basic_table installed?)");
      break;
    }
    bare = std::min(bare, b);
    attached = std::min(attached, a);
    events = sink.events.load();
  }
  std::filesystem::remove(file);
  if (bare >= 1e30 || attached >= 1e30) return;
  state.counters["bare_s"] = bare;
  state.counters["attached_s"] = attached;
  state.counters["ratio"] = attached / bare;
  state.counters["events"] = double(events);
}
BENCHMARK(BM_HtmlTableWithRemoteEvents)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace remote_events_bench
