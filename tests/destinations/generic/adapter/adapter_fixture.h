// The generic adapter under test: a session whose destination server is a fake
// that hands out test styles by name and records the results-directory calls;
// the generic module and the root destination module registered in process;
// and destination packages ("TGEN", "PRINTER") whose adapter derives from
// GENDOC.ODA and whose document records every event with its items as one
// line of a trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/quvmrk.h"
#include "destinations/oda/quvoda.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/services/results.h"
#include "support/yol_session.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"

namespace testing_support {
// Being inline, this namespace lets code in testing_support use the helpers without a qualifier.
// State that class methods need sits in function-local statics, because a registered method
// receives its object, class and items but no fixture pointer. start() sets that state up again
// for each world.
inline namespace adapter_fixture {

// ---- the trace ----

inline std::vector<std::string>& trace_lines() {
  // One vector serves the whole program, since the function is inline. start() empties it, and
  // started() does so again after its own calls, so a test finds just what it caused itself.
  static std::vector<std::string> t;
  return t;
}

// Values that change from run to run are reduced so that a trace can be compared with fixed text:
// objects and pointers print as obj, ptr or null, a list as its length. A type without a case
// prints as "type" and its number.
inline std::string item_value(const AttributeItem& it) {
  char buffer[64];
  switch (it.type) {
    case ty::byte:
      // Codes 32 to 126 print as a quoted character and other bytes as a number, so the letter L
      // shows as 'L' and a zero byte as 0.
      if (it.v.b >= 32 && it.v.b < 127) return std::string("'") + static_cast<char>(it.v.b) + "'";
      return std::to_string(it.v.b);
    case ty::i16: return std::to_string(it.v.i16);
    case ty::i32: return std::to_string(it.v.i32);
    case ty::i64: return std::to_string(it.v.i64);
    case ty::dbl: std::snprintf(buffer, sizeof buffer, "%g", it.v.d); return buffer;
    case ty::flag: return std::to_string(it.p.flag);
    case ty::text: return "\"" + std::string(it.text_view()) + "\"";
    case ty::object: return it.v.obj ? "obj" : "null";
    case ty::pointer: return it.v.ptr ? "ptr" : "null";
    case ty::list: return "[" + std::to_string(it.v.counted.len) + "]";
    default: return "type" + std::to_string(it.type);
  }
}

// "name id=value id=value ...", positional items as "=value".
inline std::string trace_line(std::string_view who, int32_t selector, int32_t count, const AttributeItem* items) {
  std::string line(who);
  line += " ";
  // When wobsels has no name for a selector its number is printed instead, so the event still
  // shows.
  const std::string_view name = wobsels(selector);
  line += name.empty() ? std::to_string(selector) : std::string(name);
  for (int32_t i = 0; i < count; ++i) {
    line += " ";
    if (items[i].id) line += std::to_string(items[i].id);
    line += "=" + item_value(items[i]);
  }
  return line;
}

inline void trace(std::string_view who, int32_t selector, int32_t count, const AttributeItem* items) {
  trace_lines().push_back(trace_line(who, selector, count, items));
}

// Maps a selector to the status doc_event answers for it. A selector without an entry succeeds, so
// a test adds just the events it wants to fail or steer.
inline std::map<int32_t, Status>& document_answers() {
  static std::map<int32_t, Status> a;
  return a;
}

// ---- the recording document ----

struct RecordingDocument {
  YolData base;
  // failed and reference must follow base in this order: add_destination_package registers them as
  // attributes at the offsets sizeof(YolData) and sizeof(YolData) + 4.
  int32_t failed;
  InlineText<300> reference;  // 978
};

inline Status doc_event(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  // Traced before the answer is looked up, so an event that is made to fail still leaves its line.
  trace("doc", selector, count, items);
  auto it = document_answers().find(selector);
  if (it == document_answers().end()) return 0;
  // Having an entry for renew is enough to set the seventh item, whatever status the entry holds.
  // The count is checked because items[6] exists only when at least seven items came.
  if (selector == sel::renew && count > 6) items[6].v.i32 = 1;  // answers "do not restart"
  if (it->second == st::reported) data_of<RecordingDocument>(self, self->cls)->failed = 1;
  // An entry of 1 steers without failing: for renew it sets items[6] and the call still answers 0.
  // Other statuses are returned as they are, st::reported too, after it has marked the document as
  // failed.
  return it->second == 1 ? 0 : it->second;
}

inline Status doc_new(Object* self, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  // Recorded before the parent's new runs, so the line stands even when that call fails.
  trace_lines().push_back("doc new");
  return call_fixed(self, ctx->parent, selector, count, items);
}

// ---- the adapter's hooks ----

inline Status adapter_hook(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  // The parent's method is not called: in the test packages new_page, renew and make_dir leave an
  // "oda" line and succeed.
  trace("oda", selector, count, items);
  return 0;
}

// ---- styles and the fake server ----

struct StyleData {
  YolData base;
  // Must come directly after base, since start() registers attr::name at offset sizeof(YolData).
  StringHandle name;
};

// server_export tests whether the key is present and does not read the bool, so a style becomes
// unknown by erasing its name, not by setting it to false.
inline std::map<std::string, bool>& known_styles() {
  static std::map<std::string, bool> s;
  return s;
}
// The names asked of the fake server in order, unknown ones and repeats included.
inline std::vector<std::string>& style_lookups() {
  static std::vector<std::string> l;
  return l;
}
// Returned by reference so that start() can assign the task's string manager. The style and scalar
// methods reach their strings through it, so it has to be set before one of them runs.
inline Object*& fixture_strings() {
  static Object* s = nullptr;
  return s;
}
inline int32_t& dirf_records() {
  static int32_t n = 0;
  return n;
}

inline Status make_style(Object* strings, std::string_view name, Object** out) {
  Status s = host_new_inst("tgen", "style", out, nullptr);
  if (failed(s)) return s;
  data_of<StyleData>(*out, (*out)->cls)->name = yolstxt(strings, name.data(), size32(name.size()));
  return 0;
}

inline Status server_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  const std::string name(items[0].text_view());
  // Recorded before the name is checked, so a failed lookup can be seen too. The result item is
  // cleared next, which leaves the caller a null object when the style is unknown.
  style_lookups().push_back(name);
  items[1].v.obj = nullptr;
  if (!known_styles().count(name)) return st::entry_not_found;
  return make_style(fixture_strings(), name, &items[1].v.obj);
}

inline Status style_duplicate(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  const auto* d = data_of<StyleData>(self, self->cls);
  std::string name = yolgstr_copy(fixture_strings(), d->name);
  // The copy is told from its source by name: duplicating "Styles.Blue" gives "Styles.Blue copy".
  return make_style(fixture_strings(), name + " copy", &items[0].v.obj);
}

inline Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 7;
  return 0;
}
inline Status server_dirf(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  ++dirf_records();
  // Traced under "server", so lines("doc") and lines("oda") leave these calls out.
  trace("server", selector, count, items);
  return 0;
}

// ---- title objects (a justification pair and a text) ----

struct TitleObject {
  YolData base;
  char justify;
  char align;
  StringHandle text;
};

inline Status title_export(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const auto* t = data_of<TitleObject>(self, self->cls);
  // Answers items by id, in whatever order they come, and leaves other ids untouched. The text
  // goes out as its string handle, not as characters.
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::horizontal_justify) items[i].v.b = t->justify;
    else if (items[i].id == attr::text_align) items[i].v.b = t->align;
    else if (items[i].id == attr::text) items[i].v.ptr = t->text;
  }
  return 0;
}

inline void add_destination_package(const std::string& package) {
  const int32_t adapter_size = static_cast<int32_t>(sizeof(GenOdaData));
  add_test_class({package, "ODA", "GENDOC.ODA", adapter_size,
                  {{sel::new_page, adapter_hook}, {sel::renew, adapter_hook}, {sel::make_dir, adapter_hook}},
                  {}});
  std::vector<TestMethod> events = {{sel::new_, doc_new, 0}};
  // An event has to be listed here to reach doc_event; one that is not leaves no "doc" line and
  // cannot be steered through document_answers().
  for (int32_t s : {sel::doc_start, sel::new_envmgr, sel::renew, sel::format_paragraph, sel::put_string,
                    sel::format_text, sel::paragraph_start, sel::paragraph_end, sel::image, sel::break_line,
                    sel::line, sel::layout_start, sel::layout_end, sel::region, sel::table_start, sel::table_end,
                    sel::row_start, sel::row_end, sel::cell_start, sel::cell_end, sel::format_cell,
                    sel::flush_buf, sel::end_run, sel::close, sel::colspec_start, sel::colspec, sel::colspec_end,
                    sel::head_start, sel::head_end, sel::body_start, sel::body_end, sel::foot_start, sel::foot_end,
                    sel::stacked_cell_start, sel::stacked_cell_end, sel::stacked_value_start,
                    sel::stacked_value_end})
    events.push_back({s, doc_event});
  const int32_t base = static_cast<int32_t>(sizeof(YolData));
  add_test_class({package, "DOCUMENT", "YOL.YOL", static_cast<int32_t>(sizeof(RecordingDocument)), events,
                  {{attr::failed, base, attraccess::read_write, ty::i32, 0, 0, 0},
                   {attr::reference_name, base + 4, attraccess::read_write, ty::text, 300, 0, 0}}});
}

// The session, classes and fake server of one test, or of one attempt of a
// failure loop.
struct AdapterWorld {
  // The ASSERT macros return from start() at the first failure, which may leave later members
  // null; stop() therefore checks the block, the server and the session before using them.
  void start() {
    host_results_take();
    host_register_module("quvyol", quvyol);
    session_ = host_session_begin("T");
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    add_double("STATEMENT");
    trace_lines().clear();
    document_answers().clear();
    // Assigned as a whole, so styles that an earlier test added or removed do not carry over.
    known_styles() = {{"Styles.Default", true}, {"Styles.Printer", true}, {"Styles.Blue", true}, {"Plain", true}};
    style_lookups().clear();
    dirf_records() = 0;
    // The first entry spells out std::pair to fix the element type; the braced ones convert to it.
    // Each text carries its own number and inserts, so a test can recognize a message in the log.
    for (auto [n, t] : {std::pair{173, "M173 [%1]"}, {225, "M225 [%1] [%2]"}, {226, "M226"}, {530, "M530 [%1]"},
                        {575, "M575"}, {576, "M576"}})
      host_message_define(580, n, t);
    host_log_capture(&log_);
    add_destination_package("TGEN");
    add_destination_package("PRINTER");
    add_test_class({"TGEN", "STYLE", "YOL.YOL", static_cast<int32_t>(sizeof(StyleData)),
                    {{sel::duplicate, style_duplicate}},
                    {{attr::name, static_cast<int32_t>(sizeof(YolData)), attraccess::read_write, ty::handle, 0, 0,
                      0}}});
    add_test_class({"TGEN", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                    {{sel::export_obj, server_export},
                     {sel::connect_oda, server_connect},
                     {sel::disconnect_oda, nullptr},
                     {sel::dirf_open, server_dirf}},
                    {}});
    add_test_class({"TGEN", "TITLE", "YOL.YOL", static_cast<int32_t>(sizeof(TitleObject)),
                    {{sel::export_interface, title_export}},
                    {}});
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    TaskControlBlock* task = yolilcb(session_->context, tcbkind::procedure);
    ASSERT_NE(task, nullptr);
    strings_ = fixture_strings() = task->string_manager;
    ASSERT_NE(strings_, nullptr);
    // The style names are in the store before any test counts its blocks.
    for (const auto& [name, known] : known_styles()) yolstxt(strings_, name.data(), size32(name.size()));
    ASSERT_EQ(host_new_inst("tgen", "server", &server_, nullptr), 0);
    // The session's own server is kept aside while the fake takes its place in the control block.
    real_server_ = block_->server.object;
    block_->server.object = server_;
  }
  void stop() {
    // Deleted in reverse order of creation, so an object goes before those made earlier that it
    // may refer to.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    made_.clear();
    // The real server goes back before the fake is deleted and the session ends; otherwise the
    // control block would point at a deleted object.
    if (block_) block_->server.object = real_server_;
    if (server_) host_delete(server_);
    host_log_capture(nullptr);
    host_options_reset();
    if (session_) host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }

  Object* adapter(std::string_view package = "tgen", std::string_view name = "T1") {
    Object* a = nullptr;
    AttributeItem given = item_text(attr::context_name, name);
    EXPECT_EQ(host_new_inst(package, "oda", &a, nullptr, 1, &given), 0);
    // Recorded for stop() to delete. A test that deletes the object itself must call forget()
    // first or afterwards, or it would be deleted twice.
    if (a) made_.push_back(a);
    return a;
  }
  void forget(Object* o) { std::erase(made_, o); }

  static GenOdaData* data(Object* a) { return genoda_data(a); }

  // presentation with the selection record first and then the options.
  Status present(Object* a, std::vector<AttributeItem> options = {}) {
    // Position decides here: the selection record has id 0 and must be the first item. options is
    // a copy, so whatever the call writes into the items is not seen by the test.
    options.insert(options.begin(), item_ptr(0, &selection_));
    return wobmth(a, nullptr, sel::presentation, size32(options.size()), options.data());
  }
  // An adapter presented with the plain style and started (init), its trace cleared.
  Object* started(std::string_view package = "tgen") {
    Object* a = adapter(package);
    // "Plain" is one of the names in known_styles(), so the lookup succeeds.
    EXPECT_EQ(present(a, {item_text(attr::style, "Plain")}), 0);
    EXPECT_EQ(send(a, sel::init, item_text(attr::name, "T1")), 0);
    trace_lines().clear();
    return a;
  }

  Object* title(std::string_view text, char justify = 'c', char align = 0) {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("tgen", "title", &t, nullptr), 0);
    auto* d = data_of<TitleObject>(t, t->cls);
    d->justify = justify;
    d->align = align;
    d->text = yolstxt(strings_, text.data(), size32(text.size()));
    made_.push_back(t);
    return t;
  }

  static std::string joined() {
    std::string all;
    for (const auto& l : trace_lines()) all += l + "\n";
    return all;
  }
  // The trace lines that start with a prefix ("doc", "oda" ...).
  static std::vector<std::string> lines(std::string_view prefix) {
    // A plain prefix comparison; a line shorter than the prefix does not match.
    std::vector<std::string> out;
    for (const auto& l : trace_lines())
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }
  // A golden trace from tests/destinations/generic/adapter/golden/. With
  // YOL_UPDATE_GOLDEN set the current trace is written there instead (read
  // the diff before committing it).
  static std::string golden(std::string_view name) {
    const std::string path = std::string(YOL_SOURCE_DIR) + "/tests/destinations/generic/adapter/golden/" + std::string(name);
    // The temporary stream is closed at the end of this statement, so the read below gets the
    // complete new text and a comparison with the current trace holds.
    if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(path) << joined();
    std::ifstream in(path);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, which differs from any trace that has
    // lines.
    s << in.rdbuf();
    return s.str();
  }

  Session* session_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  Object* strings_ = nullptr;
  Object* server_ = nullptr;
  Object* real_server_ = nullptr;
  // present() hands out its address, so it is a member and lives as long as the adapters.
  SelectionList selection_{};
  std::vector<Object*> made_;
  std::string log_;
};

class AdapterTest : public ::testing::Test, public AdapterWorld {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    // Printed before stop(), so the output shows the test's own events and not those of the
    // teardown.
    if (HasFailure()) std::fprintf(stderr, "log:\n%s\ntrace:\n%s", log_.c_str(), joined().c_str());
    stop();
  }
};

}  // namespace adapter_fixture
}  // namespace testing_support
