// The dispatcher: runs the statements of a group in order. A statement that
// fails is logged once and the statements behind it in its group are skipped
// (a NOTE says how many); a failure of the parse's own actions cancels the
// whole group. At the group's end the documents it opened and did not make
// current are released and its statements, paths and lists dropped.
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/core/messages.h"

namespace docproc {
namespace {
using Handler = Status (*)(ProcState&, const Statement&);

// The statement names in the order they are compared; `prefix` compares only
// that many characters (the OB statements carry a number in their keyword).
struct Entry {
  const char* name;
  size_t prefix;
  Handler run;
};
constexpr Entry kStatements[] = {
    {"DOC", 8, run_doc},          {"DOCUMENT", 8, run_doc},     {"LIST", 8, run_list},
    {"DIR", 8, run_dir},          {"REPLAY", 8, run_replay},    {"COPY", 8, run_copymove},
    {"MOVE", 8, run_copymove},    {"DELETE", 8, run_delete},    {"MAKE", 8, run_make},
    {"SETLABEL", 8, run_setlabel}, {"DUMP", 8, run_dump},   {"RENAME", 8, run_rename},
    {"LINK", 8, run_link},        {"UNHIDE", 8, run_hide},      {"HIDE", 8, run_hide},
    {"IMPORT", 8, run_import},    {"NOTE", 8, run_note},        {"OBBNOTE", 7, run_obnote},
    {"OBSTITLE", 8, run_obnote},  {"OBANOTE", 7, run_obnote},   {"OBTITLE", 7, run_title},
    {"OBFOOTN", 7, run_title},    {"OBPAGE", 8, run_obpage},    {"OBDYNAM", 8, run_obdynam},
    {"BYGROUPS", 8, run_bygroups},
};

Handler handler_of(const std::string& name) {
  for (const Entry& e : kStatements) {
    const std::string_view want(e.name);
    if (e.prefix == 8 ? name == want : name.compare(0, e.prefix, want) == 0) return e.run;
  }
  return nullptr;
}

void note_skipped(size_t count) {
  if (count == 0) return;
  host_log_note(count == 1 ? std::string("1 statement after it in the group was not run.")
                           : std::to_string(count) + " statements after it in the group were not run.");
}

// A failed statement: logged once (a statement or the store may have said
// why already), counted for the exit code.
void record_failure(ProcState& s, Status st, int32_t errors_before) {
  if (host_log_error_count() == errors_before) xprrlog(0, st);
  ++s.failures;
  if (st == dpst::no_memory || st == dpst::object_memory) s.worst = st;
}

void end_group(ProcState& s) {
  for (Object* d : s.opened)
    if (d != s.document) host_delete(d);
  s.opened.clear();
  s.group.clear();
  s.building = nullptr;
  s.pending = DocPath{};
  s.in_list = false;
  s.parse_status = 0;
}
}  // namespace

void interpret(ProcState& s) {
  if (s.keep_parsed) {
    s.parsed.insert(s.parsed.end(), s.group.begin(), s.group.end());
    end_group(s);
    return;
  }
  if (failed(s.parse_status)) {
    // The parse could not build the group: none of it runs.
    const size_t count = s.group.size();
    ++s.failures;
    if (count > 0)
      host_log_note(count == 1 ? std::string("The statement of the group was not run.")
                               : "The " + std::to_string(count) + " statements of the group were not run.");
    end_group(s);
    return;
  }
  for (size_t i = 0; i < s.group.size(); ++i) {
    const Statement& t = s.group[i];
    Status st = 0;
    const int32_t errors_before = host_log_error_count();
    if (t.syntax_failed) {
      ++s.failures;
      note_skipped(s.group.size() - i - 1);
      break;
    }
    if (Handler run = handler_of(t.name)) st = run(s, t);
    if (st == dpst::passed_over) continue;  // its document is not there: named once already
    if (failed(st)) {
      record_failure(s, st, errors_before);
      note_skipped(s.group.size() - i - 1);
      break;
    }
  }
  end_group(s);
}

int32_t exit_code(const ProcState& s) {
  if (s.worst == dpst::no_memory || s.worst == dpst::object_memory) return exitcode::memory;
  if (s.failures > 0) return exitcode::failed;
  return s.warnings > 0 ? exitcode::warning : exitcode::ok;
}

}  // namespace docproc
