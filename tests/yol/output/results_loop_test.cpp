// The results tree through the allocation-failure loop: an event recorded,
// a level's directories started and closed, and a middle level deleted with
// the page table renumbered. `event` and `dirf` answer 0 by design and log
// their failures, so each row checks what was recorded and answers a failure
// when it is not whole (support/failure_loop.h).
#include "support/failure_loop.h"
#include "tests/yol/output/results_fixture.h"

#include "host/core/narrowing.h"

using namespace testing_support;
using namespace testing_support::results;

namespace {

struct ResultsEnv {
  ResultsEnv() {
    host_register_module("quvyol", quvyol);
    session = host_session_begin("T");
    routing::recorder() = routing::Recorder{};
    add_double("STATEMENT");
    for (const char* p : {"HTML", "MONO"}) routing::add_recording_adapter(p);
    host_set_executive_value(session, "__EXECUTIVE_RUNMODE", "", 2);
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    server = block->server.object;
    pool = wmrpc(0, 1024, 0, nullptr);
    for (const char* keyword : {"HTML", "MONO"}) {
      AttributeItem items[] = {item_text(attr::keyword, keyword), item_i64(attr::dest_id, 0)};
      EXPECT_EQ(send(server, sel::presentation, std::span<AttributeItem>(items)), 0);
    }
    proc = node(nullptr, "Print", 0);
    out = node(proc, "Table", pathflag::leaf);
    iface.path_node = out;
    // Three levels of one listing page each, for the delete.
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      OutputPathNode* top = node(nullptr, names[i], 0);
      OutputPathNode* listing = node(top, "Listing", pathflag::leaf);
      OutputInterface li{};
      li.path_node = listing;
      start(&li, reskind::paged);
      page(listing, 1 + 2 * i, 3 + 2 * i);
      end(listing);
      end(top);
    }
    host_results_take();
  }
  ~ResultsEnv() {
    if (pool) xmpoold(pool);
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
    host_results_take();
  }
  ResultsEnv(const ResultsEnv&) = delete;
  ResultsEnv& operator=(const ResultsEnv&) = delete;

  OutputPathNode* node(OutputPathNode* parent, const char* name, uint32_t flags) {
    OutputPathNode* n = parent;
    EXPECT_EQ(yoladdp(&n, pool, 0, name, static_cast<int32_t>(std::strlen(name)), 0, nullptr, 0, 0, flags), 0);
    n->level_id = ++ids;
    return n;
  }
  void start(OutputInterface* i, int64_t kind) {
    send(server, sel::dirf_open, item_ptr(0, i), item_obj(0, nullptr), item_i64(0, kind), item_obj(0, nullptr));
  }
  void end(OutputPathNode* level) { send(server, sel::dirf, item_ptr(0, level)); }
  void page(OutputPathNode* level, int64_t a, int64_t b) {
    send(server, sel::event, item_i32(0, 3), item_ptr(0, level), item_i64(0, a), item_i64(0, b));
  }
  ServerData* data() { return server_data(server); }
  bool closed_directory(const std::string& path) {
    IsHandle dir = 0;
    if (failed(xysopen(data()->results_store, &dir, path.data(), size32(path.size()), nullptr,
                       is_kind::directory, is_access::read, nullptr)))
      return false;
    DirectoryInfo i;
    bool has = false;
    const bool ok = !failed(read_directory_info(dir, &i, &has)) && has && (i.flags & dirinfo::closed);
    xysclos(dir, 1);
    return ok;
  }

  TempLibraries libraries{"resultsloop"};
  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
  Object* server = nullptr;
  Pool* pool = nullptr;
  OutputPathNode* proc = nullptr;
  OutputPathNode* out = nullptr;
  OutputInterface iface{};
  int32_t ids = 0;
};

// `event` and `dirf` log a failure and answer 0: a logged error is the
// operation's failure.
class LoggedFailure {
 public:
  LoggedFailure() { host_log_capture(&log_); }
  ~LoggedFailure() { host_log_capture(nullptr); }
  LoggedFailure(const LoggedFailure&) = delete;
  LoggedFailure& operator=(const LoggedFailure&) = delete;
  Status status(Status s) const { return failed(s) || log_.find("ERROR") == std::string::npos ? s : st::reported; }

 private:
  std::string log_;
};

// A level started by the listing and by HTML (a container and two
// directories), then closed.
Status directories(ResultsEnv& e) {
  LoggedFailure log;
  e.start(&e.iface, reskind::paged);
  e.start(&e.iface, reskind::html);
  const int32_t number = e.out->current_dir_number;
  const std::string print = "\\Print#" + std::to_string(e.proc->current_dir_number);
  e.end(e.out);
  e.end(e.proc);
  if (!e.closed_directory(print + "\\Table") || !e.closed_directory(print + "\\Table\\Table#" + std::to_string(number)))
    return log.status(st::stream_unreadable);
  return log.status(0);
}

// A page and a file recorded for a level of the listing.
Status events(ResultsEnv& e) {
  LoggedFailure log;
  e.start(&e.iface, reskind::paged);
  const int64_t before = e.data()->page_entries;
  e.page(e.out, 7, 9);
  send(e.server, sel::event, item_i32(0, 1), item_ptr(0, e.out), item_text(0, "f.html"));
  IsHandle h = 0;
  const std::string member = "\\Print#" + std::to_string(e.proc->current_dir_number) + "\\Table\\Table#" +
                             std::to_string(e.out->current_dir_number) + "\\_html_";
  Status s = xysopen(e.data()->results_store, &h, member.data(), size32(member.size()), nullptr,
                     is_kind::member, is_access::read, nullptr);
  if (!failed(s)) xysclos(h, 1);
  e.end(e.out);
  e.end(e.proc);
  if (failed(s) || e.data()->page_entries != before + 2) return log.status(st::stream_unreadable);
  return log.status(0);
}

Status delete_middle(ResultsEnv& e) { return send(e.server, sel::rd_dir_delete, item_text(0, "\\B")); }

// The later level's page moved down once, whatever failed on the way.
void pages_moved_once(ResultsEnv& e) {
  const int64_t* current = e.data()->page_current;
  EXPECT_TRUE(current[4] == 5 || current[4] == 3) << current[4];
}

const FailureCase<ResultsEnv> kCases[] = {
    // name                         operation      previous
    {"results event", events},
    {"results directories", directories},
    {"results delete and renumber", delete_middle, pages_moved_once},
};

YOL_FAILURE_LOOP(ResultsLoop, ResultsEnv, kCases);

}  // namespace
