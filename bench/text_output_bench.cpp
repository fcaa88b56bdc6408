// Text cleaning and the write interface of the text-output document: a
// million short texts (a tenth holding '<' or '&') through clean_string and
// putit into a memory stream, beside a plain loop that escapes the same texts
// into a std::string. The counter "ratio" is the document's time over the loop's.
#include <benchmark/benchmark.h>
#include <span>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/include/generic_module.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"

using namespace testing_support;

namespace {
constexpr int kTexts = 1000000;

// The fixed seed gives the same texts on every run, so figures from two builds can be compared.
// Lengths run from 8 to 40 letters, since random() % 33 adds 0 to 32.
std::vector<std::string> make_texts() {
  std::mt19937 random(7);
  std::vector<std::string> texts;
  texts.reserve(kTexts);
  for (int i = 0; i < kTexts; ++i) {
    std::string t(8 + random() % 33, 'a');
    for (char& c : t) c = static_cast<char>('a' + random() % 26);
    // One letter is overwritten, so the length stays as drawn: texts 10, 30, 50 get a '<' and
    // texts 0, 20, 40 an '&'.
    if (i % 10 == 0) t[random() % t.size()] = i % 20 ? '<' : '&';
    texts.push_back(std::move(t));
  }
  return texts;
}

// Appends to the caller's table instead of starting it over: chars[k] and replacements[k] belong
// together, and count moves on once both are claimed. The length leaves out the terminator, so
// "&lt;" is stored as 4 bytes.
Status special_chars(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id != attr::special_chars) continue;
    auto* chars = static_cast<SpecialChars*>(items[i].v.ptr);
    const std::pair<char, const char*> table[] = {{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}};
    for (const auto& [c, text] : table) {
      chars->chars[chars->count] = static_cast<uint8_t>(c);
      Replacement& r = chars->replacements[chars->count++];
      r.length = static_cast<int32_t>(std::strlen(text));
      std::memcpy(r.text, text, static_cast<size_t>(r.length));
    }
  }
  return 0;
}

Status parent_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return call_fixed(self, context->parent, sel::new_, count, items);
}

void escape_into(std::string& out, const std::string& t) {
  for (char c : t) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  // Matches the line end that the document's entries ask for with wflag::line_end, so both sides
  // write one line per text.
  out += '\n';
}

void BM_clean_and_putit(benchmark::State& state) {
  const std::vector<std::string> texts = make_texts();
  host_register_module("quvmrk", quvmrk);
  Session* session = host_session_begin("BENCH");
  // The generic document's class is not built yet: a stand-in parent.
  add_test_class(
      {"GENDOC", "DOCUMENT", "BASE.OBJECT", int32_t(sizeof(DocumentData)), {{sel::new_, parent_new, 0}}, {}});
  add_test_class({"BENCH",
                  "DOCUMENT",
                  "GENIO.DOCUMENT",
                  int32_t(sizeof(GenioDocData)),
                  {{sel::get_special_chars, special_chars}},
                  {}});
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  double ratio = 0;
  for (auto _ : state) {
    Object* stream = nullptr;
    Object* doc = nullptr;
    host_new_inst("yol", "stream_memory", &stream, &task);
    AttributeItem ready = item_obj(attr::stream, stream);
    host_new_inst("bench", "document", &doc, &task, 1, &ready);
    send(doc, sel::charmap);
    GenioDocData* d = genio_doc(doc);

    const auto start = std::chrono::steady_clock::now();
    for (const std::string& t : texts) {
      AttributeItem clean[] = {item_text(0, t), item_i32(attr::clear_first, 1)};
      send(doc, sel::clean_string, std::span(clean, 2));
      // The entry is built after clean_string, because it takes the cleaned bytes and their count
      // from d->clean. It covers that buffer from its start, which is why each text is cleaned
      // with clear_first set. The null entry with flag -1 ends the list.
      const PutEntry entries[] = {{d->clean.bytes, d->clean.fill, wflag::line_end, 0}, {nullptr, 0, -1, 0}};
      d->iface.putit(d->iface.state, nullptr, entries);
    }
    // Closing lies inside the timed span, so output the document still holds back counts towards
    // its time.
    send(doc, sel::close);
    const auto middle = std::chrono::steady_clock::now();
    std::string plain;
    for (const std::string& t : texts) escape_into(plain, t);
    benchmark::DoNotOptimize(plain.data());
    const auto end = std::chrono::steady_clock::now();
    // With 0.3 s for the document and 0.1 s for the loop this gives 3. Each iteration overwrites
    // the value, so the counter shows the last one.
    ratio = std::chrono::duration<double>(middle - start).count() / std::chrono::duration<double>(end - middle).count();
    // The document was handed the stream when it was made, so it goes first.
    host_delete(doc);
    host_delete(stream);
  }
  state.counters["ratio"] = ratio;
  host_session_end(session);
  host_classes_reset();
  clear_test_classes();
}
BENCHMARK(BM_clean_and_putit)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
