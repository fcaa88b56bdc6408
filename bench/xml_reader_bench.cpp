// Every event of a 50 MB document pulled through the XML reader's
// `nextevent` (DATASTEP.SAXPARSER, its reader task handing each event over),
// beside a plain program reading the same document with libxml2's
// xmlTextReader, in the same process. Wall-clock time (the reader task is a
// second thread); the counter `ratio` is nextevent's time over the plain
// reader's (goal: at most 4).
//
// Peak memory: the pull in a process of its own (this program again, started
// with YOL_XML_BENCH_PEAK) reports its peak resident size above what it had
// before the document was made; `peak_ratio` is that over the document's
// size (goal: at most 2).
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "xml/quvdsi.h"
#include "xml/xml_objects.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace xml_reader_bench {
constexpr const char* kPeakVariable = "YOL_XML_BENCH_PEAK";
constexpr size_t kSize = 50u * 1024 * 1024;

// Rows of elements with attributes, text, comments and whitespace.
std::string document() {
  std::string d = "<?xml version=\"1.0\"?>\n<table xmlns:p=\"urn:p\">\n";
  d.reserve(kSize + 256);
  for (long i = 0; d.size() < kSize; ++i) {
    d += "  <p:row id=\"" + std::to_string(i) + "\" kind=\"data\"><name>name " + std::to_string(i % 997) +
         "</name><value>" + std::to_string(i * 0.25) + "</value>";
    if (i % 50 == 0) d += "<!-- every fiftieth -->";
    d += "</p:row>\n";
  }
  d += "</table>\n";
  return d;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long plain_events(const std::string& d) {
  xmlTextReaderPtr r = xmlReaderForMemory(d.data(), static_cast<int>(d.size()), nullptr, nullptr, XML_PARSE_NONET);
  long n = 0;
  while (xmlTextReaderRead(r) == 1) ++n;
  xmlFreeTextReader(r);
  return n;
}

struct Session {
  Session() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvdsi", quvdsi);
    session = host_session_begin("BENCH");
    ::yoltini(nullptr);
  }
  ~Session() {
    host_session_end(session);
    host_classes_reset();
  }
  ::Session* session;
};

long pulled_events(const std::string& d) {
  XmlLongText text{d.data(), static_cast<int64_t>(d.size())};
  AttributeItem item = item_ptr(attr::document_text, &text);
  Object* o = nullptr;
  if (failed(host_new_inst("datastep", "saxparser", &o, nullptr, 1, &item))) return -1;
  long n = 0;
  for (;;) {
    AttributeItem name = item_of(0, ty::text);
    if (send(o, sel::nextevent, name) != 0) break;
    ++n;
  }
  host_delete(o);
  return n;
}

void BM_XmlReaderPull(benchmark::State& state) {
  const std::string d = document();
  Session s;
  double best_plain = 1e9, best_pull = 1e9;
  long plain = 0, pulled = 0;
  for (auto _ : state) {
    double t = now();
    plain = plain_events(d);
    best_plain = std::min(best_plain, now() - t);
    t = now();
    pulled = pulled_events(d);
    best_pull = std::min(best_pull, now() - t);
  }
  if (pulled <= 0) table_bench_rows::fail_check(state, "nextevent", "the reader failed");
  state.counters["plain_s"] = best_plain;
  state.counters["nextevent_s"] = best_pull;
  state.counters["ratio"] = best_pull / best_plain;
  state.counters["events"] = double(pulled);
  state.counters["plain_events"] = double(plain);
  const long peak = bench_child::run_self(kPeakVariable, "1");
  state.counters["peak_ratio"] = peak > 0 ? double(peak) * 1024.0 / double(d.size()) : -1;
}
BENCHMARK(BM_XmlReaderPull)->Iterations(1)->Unit(benchmark::kMillisecond);

// In the child: the growth of the peak over the run, in kilobytes.
[[maybe_unused]] const bool kChild = [] {
  if (!std::getenv(kPeakVariable)) return false;
  Session s;
  const long before = bench_child::peak_kb();
  const long n = pulled_events(document());
  std::printf("%ld\n", n > 0 ? bench_child::peak_kb() - before : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();
}  // namespace xml_reader_bench
