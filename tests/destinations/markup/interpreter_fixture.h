// A small markup document for the tagset interpreter's tests: event_out runs
// on it with the interpreter behind its run step, its output goes to a memory
// stream (or to the named stream that is current), and a second document of
// another file kind can stand beside it for triggers that cross files.
// Tagsets are compiled from their statements and restored, as stored ones are.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/document/event_call.h"
#include "destinations/markup/interpreter/run_budget.h"
#include "destinations/markup/interpreter/run_statements.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "tests/destinations/markup/markup_fixture.h"

namespace testing_support {

// event_out calls this class as its EventCallHost to find events and to run them. run hands the
// document itself and its state to run_tagset_statements, which writes back through the
// TagsetDocument half, so the output ends in put_pieces. Environment calls leave a line in log and
// write no bytes.
class TestDocument : public EventCallHost, public TagsetDocument {
 public:
  explicit TestDocument(Object* tagset, int32_t kind = 1) : tagset_(tagset), kind_(kind) {
    AttributeItem task = item_ptr(attr::task_context, host_current_context());
    EXPECT_EQ(host_new_inst("yol", "stream_memory", &main_, &task), 0);
    current_ = main_;
  }
  ~TestDocument() override {
    // Members are destroyed after this body, so state would still hold its current stream when
    // main_ is gone. The pointer is cleared first.
    state.streams.current = nullptr;
    host_delete(main_);
  }

  // event_out with the event's name and the items after it.
  Status send_event(std::string_view name, std::vector<AttributeItem> items = {}) {
    // The name travels as the first item, under id 0. items is a by-value copy, so the insertion
    // leaves the caller's vector alone.
    items.insert(items.begin(), item_text(0, name));
    return event_out(*this, call, size32(items.size()), items.data());
  }
  // Everything the main stream holds.
  std::string text() {
    send(main_, sel::close);
    AttributeItem size = item_of(attr::stream_size, ty::dbl);
    send(main_, sel::get_attrs, size);
    std::string out(static_cast<size_t>(size.v.d), '\0');
    // The buffer is first sized to what the stream reports. The third item brings back the count
    // really read, and out is cut to it.
    AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, int64_t(out.size())),
                         item_i64(0, 0)};
    wobmth(main_, nullptr, sel::read, 3, r);
    out.resize(static_cast<size_t>(r[2].v.i64));
    send(main_, sel::close);
    return out;
  }

  // EventCallHost.
  Object* tagset_event(std::string_view name) override {
    // The second item is an output slot that receives the event object; a failed export gives null
    // instead.
    AttributeItem items[2] = {item_text(attr::positional, name), item_obj_out(attr::positional)};
    return failed(::send(tagset_, sel::export_obj, std::span(items))) ? nullptr : items[1].v.obj;
  }
  Object* default_event() override { return nullptr; }
  std::string event_name(Object* e) override { return handle_text(template_data(e)->name); }
  std::string handle_text(void* h) override {
    // Handles are looked up in this tagset's own string manager. A null handle, or a tagset
    // without a manager, gives an empty text.
    Object* manager = template_data(tagset_)->string_manager;
    return h && manager ? yolgstr_copy(manager, static_cast<StringHandle>(h)) : std::string();
  }
  int32_t file_kind() override { return kind_; }
  Status record(int16_t, std::string_view) override { return 0; }
  std::string recorded(int16_t) override { return {}; }
  // The call moves only when other is set and has the wanted kind, and it then runs on other's own
  // call state. Otherwise handled is false and the status is still 0.
  Status redirect(int32_t file, Object*, int32_t count, AttributeItem* items, bool* handled) override {
    *handled = other && other->kind_ == file;
    return *handled ? event_out(*other, other->call, count, items) : 0;
  }
  Status env_start(const EnvironmentStart& e) override {
    log.push_back("env_start " + std::string(e.style));
    return 0;
  }
  Status env_end() override {
    log.push_back("env_end");
    return 0;
  }
  Status flush() override { return 0; }
  // The text passes unchanged, so a value such as a<b reaches the stream as it is.
  Status clean(std::string_view t, const CleanRequest&, std::string* out) override {
    *out = t;
    return 0;
  }
  Status write_pieces() override { return 0; }
  Status run(const EventRun& r) override { return run_tagset_statements(*this, state, r); }
  bool runs_tagset_statements() override { return true; }

  // TagsetDocument.
  Status put_pieces(const PendingText* pieces, int32_t count) override {
    // Tested before any byte is gathered, so a failing write leaves the stream as it was.
    if (fail_writes) return st::bad_item;
    std::string bytes;
    for (int32_t i = 0; i < count; ++i) {
      const PendingText& p = pieces[i];
      // A piece of blanks has only a length: 4 gives four spaces. Its other flags are not looked
      // at.
      if (p.flags & wflag::blanks) {
        bytes.append(static_cast<size_t>(p.length), ' ');
        continue;
      }
      const std::string_view t(p.text ? p.text : "", static_cast<size_t>(p.length));
      if (p.flags & wflag::quoted) bytes += '"' + std::string(t) + '"';
      else bytes += t;
      // Added after the closing quote, so a quoted x with a line end gives "x" and then the
      // newline.
      if (p.flags & wflag::line_end) bytes += '\n';
    }
    AttributeItem w[] = {item_ptr(attr::bytes, bytes.data()), item_i64(attr::stream_length, int64_t(bytes.size()))};
    return wobmth(current_, nullptr, sel::write, 2, w);
  }
  Status flush_buf() override { return 0; }
  // Null means back to the main stream.
  Status switch_stream(Object* stream) override {
    current_ = stream ? stream : main_;
    return 0;
  }
  Object* current_output() override { return current_; }
  // Two extra items give "level Header +2", none gives "level Header".
  Status env_start_level(std::string_view style, bool, std::span<const AttributeItem> extra) override {
    log.push_back("level " + std::string(style) + (extra.empty() ? "" : " +" + std::to_string(extra.size())));
    return 0;
  }
  Status trigger_elsewhere(int32_t file, Object* event, std::string_view anchor, int32_t count, AttributeItem* items,
                           bool* handled) override {
    *handled = other && other->kind_ == file;
    if (!*handled) return 0;
    // Id 0 carries the event object here, where send_event puts a name. The caller's items are
    // linked as a continued list, so they must stay alive until event_out returns.
    AttributeItem forward[3] = {item_obj(0, event), item_text(attr::anchor, anchor),
                                item_list(kContinueList, items, static_cast<uint16_t>(count))};
    return event_out(*other, other->call, 3, forward);
  }
  Object* tagset() const { return tagset_; }
  std::string tagset_name() override { return "test"; }
  void mark_failed() override { failed_mark = true; }
  const AttributeItem* style_items() override { return style; }
  // The set belongs to call, which lasts as long as the document, so a block made in one event
  // still holds for the next send_event.
  std::set<std::string>& blocked() override { return call.blocked; }

  EventCallState call;
  TagsetState state;
  // Not owned; two documents may point at each other.
  TestDocument* other = nullptr;
  const AttributeItem* style = nullptr;
  std::vector<std::string> log;
  bool failed_mark = false;
  bool fail_writes = false;

 private:
  // Not deleted here, since several documents can run one tagset.
  Object* tagset_;
  int32_t kind_;
  Object* main_ = nullptr;
  Object* current_ = nullptr;
};

class InterpreterTest : public MarkupStoreTest {
 protected:
  void SetUp() override {
    MarkupStoreTest::SetUp();
    host_register_module("quvmrk", quvmrk);
  }
  void TearDown() override {
    // The limits are set on the class, not on a document, so a small one would carry over into the
    // next test.
    RunBudget::limit_for_tests(0, 0);
    MarkupStoreTest::TearDown();
  }
  // A document running the tagset compiled from the statements.
  std::unique_ptr<TestDocument> document(std::string_view statements, int32_t kind = 1) {
    // Each tagset gets its own name, t1 then t2, and a test can restore one again by that name for
    // a second document.
    const std::string name = "t" + std::to_string(++tagsets_);
    if (!compile(name, statements)) return nullptr;
    Object* t = restore(name);
    EXPECT_NE(t, nullptr) << log_;
    if (!t) return nullptr;
    return std::make_unique<TestDocument>(t, kind);
  }
  int32_t tagsets_ = 0;
};

}  // namespace testing_support
