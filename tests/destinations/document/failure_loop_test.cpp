// YOL.DOCUMENT, YOL.DOC_MANAGER and DOCUMENT.ODA through the failure loop:
// new, open (a presentation) and delete with each pool allocation, then each
// item-store write, failing.
#include "destinations/document/quvdoc.h"
#include "host/stores/itemstore.h"
#include "support/class_builder.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

struct Env : testing_support::SessionEnv {
  Env() : SessionEnv(true) {
    host_register_module("quvdoc", quvdoc);
    // The session block first: it installs the yol services docgdm is reached
    // through, which a loop run alone has not met yet.
    EXPECT_NE(yoltini(nullptr), nullptr);
    Object* manager = nullptr;
    EXPECT_EQ(yolv::docgdm(&manager), 0);  // the session's, made once: not the operation's
    // A path held keeps the manager in use, so that it outlives the documents
    // the operations make and release.
    AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, "\\held")};
    EXPECT_EQ(send(manager, sel::parse_path, std::span<AttributeItem>(items)), 0);
  }
};

Status make_and_reopen(Env&) {
  return object_life("yol", "document", {item_text(attr::name, "Work.Loop"), item_i32(attr::access, 10)},
                     [](Object* d) {
                       return send(d, sel::open, item_i32(attr::access, 8), item_text(attr::label, "L"),
                                   item_flag(attr::hidden, 1));
                     });
}

// A document to be replaced: it holds a pooled object the new one lacks.
struct ReplaceEnv : Env {
  ReplaceEnv() {
    Object* d = nullptr;
    AttributeItem items[] = {item_text(attr::name, "Work.Keep"), item_i32(attr::access, 2),
                             item_text(attr::label, "old")};
    EXPECT_EQ(host_new_inst("yol", "document", &d, nullptr, 3, items), 0);
    EXPECT_EQ(host_delete(d), 0);
    IsHandle s = 0, o = 0;
    EXPECT_EQ(xysopen(0, &s, "WORK.KEEP", 9, nullptr, is_kind::store, is_access::update, nullptr), 0);
    EXPECT_EQ(xysopen(s, &o, "_sys_\\_objs_\\_obj_", 18, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    EXPECT_EQ(xysclos(s, 0), 0);
  }
};

Status replace(ReplaceEnv&) {
  return object_life("yol", "document", {item_text(attr::name, "Work.Keep"), item_i32(attr::access, 2)});
}

// A replacement that fails leaves the old document whole.
void holds_the_old_document(ReplaceEnv&) {
  IsHandle s = 0, o = 0;
  ASSERT_EQ(xysopen(0, &s, "WORK.KEEP", 9, nullptr, is_kind::store, is_access::read, nullptr), 0);
  EXPECT_EQ(xysopen(s, &o, "_sys_\\_objs_\\_obj_", 18, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  StoreInfo info{};
  EXPECT_EQ(xysinfo(s, &info, nullptr, -1, 0, is_info::label), 0);
  EXPECT_EQ(std::string(info.label, size_t(info.label_length)), "old");
  EXPECT_EQ(xysclos(s, 0), 0);
}

const FailureCase<ReplaceEnv> kReplaceCases[] = {
    {"YOL.DOCUMENT replace", replace, holds_the_old_document},
};
YOL_FAILURE_LOOP(DocumentReplaceLoop, ReplaceEnv, kReplaceCases);

const FailureCase<Env> kCases[] = {
    {"YOL.DOCUMENT write",
     [](Env&) {
       return object_life("yol", "document", {item_text(attr::name, "Work.Loop"), item_i32(attr::access, 2)});
     }},
    {"YOL.DOCUMENT update or create", make_and_reopen},
    {"YOL.DOC_MANAGER", [](Env&) { return object_life("yol", "doc_manager"); }},
};
YOL_FAILURE_LOOP(DocumentLoop, Env, kCases);

Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 3;
  return 0;
}

// A server double the adapter connects to, in place of the session's.
struct AdapterEnv : Env {
  AdapterEnv() {
    testing_support::add_test_class({"TDOC", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                     {{sel::connect_oda, server_connect}, {sel::disconnect_oda, nullptr}},
                                     {}});
    SessionControlBlock* block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host_new_inst("tdoc", "server", &server, nullptr), 0);
    if (!block) return;
    real = block->server.object;
    block->server.object = server;
  }
  ~AdapterEnv() {
    if (SessionControlBlock* block = yoltini(nullptr)) block->server.object = real;
    if (server) host_delete(server);
  }
  Object* server = nullptr;
  Object* real = nullptr;
};

Status adapter_life(AdapterEnv&) {
  return object_life("document", "oda", {}, [](Object* a) {
    AttributeItem options[] = {item_ptr(attr::positional, nullptr), item_text(attr::library, "WORK"),
                               item_text(attr::member, "LoopOda"), item_i32(attr::access, 2)};
    return send(a, sel::presentation, std::span<AttributeItem>(options));
  });
}

// The root adapter links the task's control block, made on first use and kept
// for the task's life (its blocks stay, as on every success); a failure to
// make it is absorbed, the link being optional.
const FailureCase<AdapterEnv> kAdapterCases[] = {
    {"DOCUMENT.ODA", adapter_life, nullptr, nullptr, true, true},
};
YOL_FAILURE_LOOP(DocumentAdapterLoop, AdapterEnv, kAdapterCases);
}  // namespace
