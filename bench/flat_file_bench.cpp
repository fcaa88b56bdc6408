// 50 MB of 80-byte lines through a text-output document into a flat file
// stream, beside std::fwrite of the same bytes to another file in the same
// run. The counter "ratio" is the document's time over fwrite's.
#include <benchmark/benchmark.h>
#include <span>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/include/generic_module.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"

using namespace testing_support;

namespace flat_file_bench {
// Sets up a session with two small classes, streams generated lines through a document into a file
// stream, then repeats the byte count with stdio. Lines go from the loop into the document's
// interface, and from there to the stream it was given at creation. The stream must be opened
// before the document is built on it, and the document is closed and deleted before the stream.
constexpr int64_t kBytes = 50 * 1000 * 1000;
constexpr int kLine = 80;

// Passes the items unchanged to the constructor of the context's parent and returns its status, so
// the class using it adds no setup of its own.
Status parent_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return call_fixed(self, context->parent, sel::new_, count, items);
}

void BM_flat_file_lines(benchmark::State& state) {
  // One byte short of kLine, because the line end supplies the last: 79 letters plus a newline
  // make 80.
  std::string line(kLine - 1, 'x');
  for (int i = 0; i < kLine - 1; ++i) line[size_t(i)] = char('a' + i % 26);
  // The process id keeps simultaneous runs from writing to each other's files.
  const std::string path = "/tmp/yol_flat_bench_" + std::to_string(getpid());
  host_register_module("quvmrk", quvmrk);
  Session* session = host_session_begin("BENCH");
  add_test_class(
      {"GENDOC", "DOCUMENT", "BASE.OBJECT", int32_t(sizeof(DocumentData)), {{sel::new_, parent_new, 0}}, {}});
  add_test_class({"BENCH", "DOCUMENT", "GENIO.DOCUMENT", int32_t(sizeof(GenioDocData)), {}, {}});
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  double ratio = 0;
  for (auto _ : state) {
    Object* stream = nullptr;
    Object* doc = nullptr;
    const std::string doc_path = path + ".doc";
    AttributeItem name = item_text(attr::name, doc_path);
    host_new_inst("yol", "stream_flatfile", &stream, &task, 1, &name);
    AttributeItem letter = item_of(0, ty::byte);
    letter.v.b = 'O';
    send(stream, sel::open, std::span(&letter, 1));
    AttributeItem ready = item_obj(attr::stream, stream);
    host_new_inst("bench", "document", &doc, &task, 1, &ready);
    GenioDocData* d = genio_doc(doc);

    const auto start = std::chrono::steady_clock::now();
    // 50,000,000 / 80 gives exactly 625,000 passes, with no partial line.
    for (int64_t done = 0; done < kBytes; done += kLine) {
      // No count is passed to putit, so the second entry, with its null pointer and -1, marks the
      // end.
      const PutEntry entries[] = {{line.data(), int32_t(line.size()), wflag::line_end, 0}, {nullptr, 0, -1, 0}};
      d->iface.putit(d->iface.state, nullptr, entries);
    }
    // Both closes fall inside the timed span, as fclose does for the other side.
    send(doc, sel::close);
    send(stream, sel::close);
    const auto middle = std::chrono::steady_clock::now();
    FILE* f = std::fopen((path + ".raw").c_str(), "wb");
    const std::string with_end = line + "\n";
    for (int64_t done = 0; done < kBytes; done += kLine) std::fwrite(with_end.data(), 1, with_end.size(), f);
    std::fclose(f);
    const auto end = std::chrono::steady_clock::now();
    ratio = std::chrono::duration<double>(middle - start).count() / std::chrono::duration<double>(end - middle).count();
    host_delete(doc);
    host_delete(stream);
    std::remove((path + ".doc").c_str());
    std::remove((path + ".raw").c_str());
  }
  // Each pass overwrites ratio, so this reports the last one.
  state.counters["ratio"] = ratio;
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_flat_file_lines)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
