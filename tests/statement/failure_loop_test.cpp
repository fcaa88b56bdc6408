// YOL.STATEMENT's new, parse and delete with each pool allocation failing in
// turn (see support/failure_loop.h).
#include "support/failure_loop.h"

#include "statement_fixture.h"

using namespace testing_support;

namespace {

// The server owns the path of a selection entry it is sent (item 138): this
// one records the request and frees the path, as the real server does at its end.
Status select_and_free_path(Object* self, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items,
                            Callable* callable) {
  Status s = statement_test::record_method(self, ctx, selector, count, items, callable);
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id != attr::name) continue;
    auto* node = static_cast<OutputPathNode*>(items[i].v.ptr);
    statement_test::recording_free(&node, nullptr);
  }
  return s;
}

struct Env {
  Env() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvyolt", quvyolt);
    const std::vector<TestMethod> recorded = {{sel::new_, statement_test::recording_new, 0},
                                              {sel::delete_, statement_test::recording_delete, 1},
                                              {sel::presentation, statement_test::record_method},
                                              {sel::sel, select_and_free_path},
                                              {sel::output_data_set, statement_test::record_method}};
    add_test_class({"YOL", "SERVER", "YOL.YOL", 64, recorded, {}});
    session = host_session_begin("T");
    block = yoltini(session->context);
    EXPECT_NE(block, nullptr);
  }
  ~Env() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    statement_test::requests().clear();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
};

// One statement that copies texts and fills an attribute list.
Status parse_one(Object* statement) {
  Tokenizer tokens("PDF FILE='x.pdf' TEXT='t' STARTPAGE=NO; ");
  ParseControl control{};
  Status s = send(statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
  if (failed(s)) return s;
  return control.state == parse_state::ok ? 0 : st::reported;
}

Status html_with_list(Object* statement) {
  Tokenizer tokens("HTML ATTRIBUTES=(a='1' b c='3') PARAMETERS=(p='q');");
  ParseControl control{};
  Status s = send(statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
  if (failed(s)) return s;
  return control.state == parse_state::ok ? 0 : st::reported;
}

// An OUTPUT entry whose data-set options are recorded into the statement's pool.
Status output_with_options(Object* statement) {
  Tokenizer tokens("OUTPUT b = lib.m (keep=x where=(y > 1));");
  ParseControl control{};
  Status s = send(statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
  if (failed(s)) return s;
  return control.state == parse_state::ok ? 0 : st::reported;
}

Status statement_life(Env& e, Status (*main)(Object*)) {
  AttributeItem placement = item_ptr(attr::task_context, e.block->context);
  return object_life("yol", "statement", {}, main, &placement);
}

const FailureCase<Env> kCases[] = {
    {"YOL.STATEMENT", [](Env& e) { return statement_life(e, parse_one); }},
    {"YOL.STATEMENT lists", [](Env& e) { return statement_life(e, html_with_list); }},
    {"YOL.STATEMENT data-set options", [](Env& e) { return statement_life(e, output_with_options); }},
};

YOL_FAILURE_LOOP(StatementLoop, Env, kCases);

}  // namespace
