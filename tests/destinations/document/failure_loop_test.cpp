// YOL.DOCUMENT and YOL.DOC_MANAGER through the failure loop: new, open and
// delete with each pool allocation, then each item-store write, failing.
#include "destinations/document/quvdoc.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/yol_services.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

struct Env : testing_support::SessionEnv {
  Env() : SessionEnv(true) {
    host_register_module("quvdoc", quvdoc);
    Object* manager = nullptr;
    EXPECT_EQ(yolv::docgdm(&manager), 0);  // the session's, made once: not the operation's
  }
};

Status make_and_reopen(Env&) {
  return object_life("yol", "document", {item_text(attr::name, "Work.Loop"), item_i32(attr::access, 10)},
                     [](Object* d) {
                       return send(d, sel::open, item_i32(attr::access, 8), item_text(attr::label, "L"),
                                   item_flag(attr::hidden, 1));
                     });
}

const FailureCase<Env> kCases[] = {
    {"YOL.DOCUMENT write",
     [](Env&) { return object_life("yol", "document", {item_text(attr::name, "Work.Loop"), item_i32(attr::access, 2)}); }},
    {"YOL.DOCUMENT update or create", make_and_reopen},
    {"YOL.DOC_MANAGER", [](Env&) { return object_life("yol", "doc_manager"); }},
};
YOL_FAILURE_LOOP(DocumentLoop, Env, kCases);
}  // namespace
