// The allocation-failure loop over DATASTEP.YOLOUT (see
// support/failure_loop.h): an object's whole life with a title, a paragraph,
// a table of a head and a body row, and its end. Broadcasts answer 0 whatever
// the destinations did, so the row absorbs failures; nothing may leak.
#include "support/failure_loop.h"
#include "tests/yol/output/manager_fixture.h"
#include "xml/quvdsi.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

struct YoloutEnv {
  YoloutEnv() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvdsi", quvdsi);
    session = host_session_begin("T");
    host_catalog_route("datastep", "", "quvdsi");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_recording_adapter("HTML");
    SessionControlBlock* block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    host_set_procedure_name(session->context, "LOOP");
    AttributeItem id = item_i64(attr::dest_id, 0);
    EXPECT_EQ(send(block->server.object, sel::presentation, item_text(attr::keyword, "HTML"), id), 0);
    EXPECT_NE(yolilcb(session->context, tcbkind::procedure), nullptr);
  }
  ~YoloutEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  YoloutEnv(const YoloutEnv&) = delete;
  YoloutEnv& operator=(const YoloutEnv&) = delete;
  Session* session = nullptr;
};

Status requests(Object* o) {
  Status s = send(o, sel::title, item_text(attr::text, "A title"));
  if (!failed(s)) s = send(o, sel::paragraph_start, item_text(attr::text, "Before"));
  if (!failed(s)) s = send(o, sel::table_start, item_text(attr::name, "Loop"));
  if (!failed(s)) s = send(o, sel::row_start, item_text(attr::section_letter, "H"));
  if (!failed(s)) s = send(o, sel::format_cell, item_text(attr::text, "Name"));
  if (!failed(s)) s = send(o, sel::row_start, item_text(attr::section_letter, "B"));
  if (!failed(s)) s = send(o, sel::format_cell, item_text(attr::text, "Ann"), item_text(attr::horizontal_justify, "R"));
  if (!failed(s)) s = send(o, sel::table_end);
  return s;
}

Status yolout_life(YoloutEnv&) { return object_life("datastep", "yolout", {}, requests); }

const FailureCase<YoloutEnv> kLoopCases[] = {
    {"DATASTEP.YOLOUT", yolout_life, nullptr, nullptr, true, true},
};
YOL_FAILURE_LOOP(YoloutLoop, YoloutEnv, kLoopCases);

}  // namespace
