// The document procedure run over statement text in process: a recording
// document stands as the current one and writes down each store method it is
// sent (selector and items in order); a statement group can be parsed only,
// to read its slots and flags.
#pragma once
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "document_fixture.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "support/class_builder.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace document_test {

// One call the recording document took: "selector: item item ...".
struct ProcRecord {
  // One entry per recorded call, in order of arrival. Attribute queries go through
  // proc_recorded_attrs and leave no entry.
  std::vector<std::string> calls;
  // The default of -1 matches no index, so no call fails unless a test sets this.
  int32_t fail_at = -1;           // the call (from 0) that answers fail_with
  Status fail_with = st::make(0x80122163u);
  std::vector<std::string> lines;  // restore_context answers these lines (texts)
  Object* strings = nullptr;
};
// The static local gives the plain-function methods and the fixture one shared record. It outlives
// each test, which is why SetUp assigns a new one.
inline ProcRecord& proc_record() {
  static ProcRecord r;
  return r;
}

// Turns one item into the text that tests compare. An i32 of 5 under id 105 gives "105=5", while a
// positional one gives just "5". A type without a case gives its id prefix and "?".
inline std::string item_summary(const AttributeItem& it) {
  std::string id = it.id == attr::positional ? std::string() : std::to_string(it.id) + "=";
  switch (it.type) {
    case ty::text: return id + "'" + std::string(it.text_view()) + "'";
    case ty::i32: return id + std::to_string(it.v.i32);
    case ty::flag: return id + "flag" + std::to_string(it.p.flag);
    case ty::byte: return id + "'" + std::string(1, char(it.v.b)) + "'";
    case ty::object: return id + (it.v.obj ? "obj" : "null");
    case ty::pointer: return id + (it.v.ptr ? "ptr" : "null");
    // Elements are separated by blanks and their own ids are left out. Handles appear as their
    // text and null entries as "-", so a handle to "x" followed by a null one gives "[x -]".
    case ty::list: {
      std::string out = id + "[";
      for (uint16_t i = 0; i < it.v.counted.len; ++i) {
        const AttributeItem& e = it.p.items[i];
        if (i) out += " ";
        if (e.type == ty::handle) {
          const char* text = nullptr;
          int32_t length = 0;
          if (!e.v.ptr) out += "-";
          else if (!failed(yolv::yolgstr(proc_record().strings, static_cast<StringHandle>(e.v.ptr), &text, &length)))
            out += std::string(text, size_t(length));
        } else {
          out += e.v.ptr ? "obj" : "-";
        }
      }
      return out + "]";
    }
    default: return id + "?";
  }
}

// The call is written down before anything is answered, so the record shows the items as the
// caller sent them and includes a call that is made to fail.
inline Status proc_recorded(Object*, ClassRecord*, int32_t selector, int32_t n, AttributeItem* items, Callable*) {
  ProcRecord& r = proc_record();
  std::string call = std::to_string(selector) + ":";
  for (int32_t i = 0; i < n; ++i) call += " " + item_summary(items[i]);
  // Taken before the push, so it is the position of this call: with fail_at 0 the first call
  // fails.
  const int32_t index = int32_t(r.calls.size());
  r.calls.push_back(call);
  if (index == r.fail_at) return r.fail_with;
  if (selector == sel::restore_note && n > 1) {
    Object* note = nullptr;  // the caller releases it
    if (failed(host_new_inst("template", "title", &note, nullptr))) return st::bad_item;
    items[1] = item_obj(attr::positional, note);
  }
  if (selector == sel::open_dir) {
    // Static, so the pointer handed out stays valid after the return; every open_dir answers this
    // same node.
    static OutputPathNode root{};  // the root: a directory
    items[0] = item_ptr(attr::positional, &root);
  }
  if (selector == sel::restore_context_of && n > 1 && items[1].type == ty::list) {
    // Answers no more lines than the caller's list has room for: three lines into a list of two
    // give two.
    const uint16_t count = uint16_t(std::min<size_t>(r.lines.size(), items[1].v.counted.len));
    for (uint16_t i = 0; i < count; ++i) {
      AttributeItem& line = items[1].p.items[i];
      if (line.type == ty::handle) line.v.ptr = yolv::yolstxt(r.strings, r.lines[i].data(), int32_t(r.lines[i].size()));
    }
    // The shortened length tells the caller how many entries were answered; with no lines set it
    // becomes 0.
    items[1].v.counted.len = count;
  }
  return 0;
}

inline Status proc_recorded_attrs(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < n; ++i) {
    if (items[i].id == attr::name) items[i] = item_text(attr::name, "WORK.REC");
    if (items[i].id == attr::string_manager) items[i] = item_obj(attr::string_manager, proc_record().strings);
  }
  return 0;
}

class ProcedureTest : public DocumentTest {
 protected:
  // Set in the constructor so that it already holds when DocumentTest::SetUp runs.
  ProcedureTest() { real_strings_ = true; }
  void SetUp() override {
    DocumentTest::SetUp();
    proc_record() = ProcRecord{};
    proc_record().strings = strings_;
    std::vector<testing_support::TestMethod> methods = {{sel::get_attrs, proc_recorded_attrs}};
    for (int32_t selector : {sel::open_dir, sel::close_dir, sel::copy_storage, sel::move_storage, sel::delete_storage,
                             sel::rename_storage, sel::make_label, sel::link_storage, sel::hide_storage,
                             sel::show_storage, sel::import_entry, sel::make_note, sel::restore_note,
                             sel::make_context, sel::restore_context_of, sel::make_dir, sel::properties, sel::print_bygroups,
                             sel::print_scalars, sel::dump})
      methods.push_back({selector, proc_recorded});
    testing_support::add_test_class({"TEST", "RECDOC", "BASE.OBJECT", 16, methods, {}});
    ASSERT_EQ(host_new_inst("test", "recdoc", &recording_, nullptr), 0);
    host_set_procedure_source("proc.yol");
  }
  // The instance goes before its class is cleared. It is null here if a run ended with another
  // current document.
  void TearDown() override {
    if (recording_) host_delete(recording_);
    recording_ = nullptr;
    testing_support::clear_test_classes();
    DocumentTest::TearDown();
  }

  // Runs the statements with the recording document current (in `directory`,
  // levels separated by "\"); answers the state's exit code.
  int32_t run(const std::string& text, const std::vector<std::string>& directory = {}, bool parse_only = false) {
    // The state keeps only a pointer to the tokenizer, which therefore has to live until the run
    // is over.
    Tokenizer tokens(text);
    docproc::ProcState s;
    s.tokens = &tokens;
    s.document = recording_;
    s.document_name = "WORK.REC";
    for (const std::string& level : directory) s.directory.push_back({level, 0, false});
    s.keep_parsed = parse_only;
    docproc::run_statements(s);
    parsed_ = s.parsed;
    // Must come before drop_current, so that the recording document is no longer in the state when
    // that is called and stays usable for another run.
    if (s.document == recording_) s.document = nullptr;  // the test's own
    else recording_ = nullptr;                           // deleted by the run
    docproc::drop_current(s);
    return docproc::exit_code(s);
  }
  // The one statement of `text`, parsed only.
  docproc::Statement parse(const std::string& text) {
    run(text, {}, true);
    // EXPECT lets the test go on, so the return below still has to cope with an empty list.
    EXPECT_EQ(parsed_.size(), 1u) << text << log_;
    return parsed_.empty() ? docproc::Statement{} : parsed_.front();
  }
  // The live list, not a copy: calls of several runs in one test add up unless the test clears it.
  static std::vector<std::string>& calls() { return proc_record().calls; }

  Object* recording_ = nullptr;
  std::vector<docproc::Statement> parsed_;
};

}  // namespace document_test
