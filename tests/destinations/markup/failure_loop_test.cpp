// The allocation-failure loop over the tagset and event classes: a stored
// tagset with a parent and events is restored (its events read and resolved)
// and deleted with its Nth pool allocation failing, until it gets through
// (see support/failure_loop.h).
#include "destinations/markup/quvxml.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

// A path manager that restores nothing: the parent stays missing.
Status no_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 3) items[3] = item_obj(attr::positional, nullptr);
  return st::class_not_found;
}

struct TagsetEnv : SessionEnv {
  TagsetEnv() {
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    manager = b ? b->string_manager : nullptr;
    EXPECT_NE(manager, nullptr);
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, no_path}}, {}});
    EXPECT_EQ(host_new_inst("test", "paths", &paths, nullptr), 0);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.LOOP", 12, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    TagsetBuilder t("T", "Base");
    StringList& str = t.strings();
    t.event({"doc", EventSection().start(2, 1).trigger(str("table"), 1).put({str("text")}).finish(1).bare(24).end()});
    t.event({"table", EventSection().start(1).command(0).count(1).args({{3, -1, 0}}).end(), "contents", "S"});
    EXPECT_EQ(store_tagset(store, manager, "T", t), 0);
  }
  ~TagsetEnv() {
    if (store) xysclos(store, 1);
    host_delete(paths);
  }

  TempLibraries libraries{"markuploop"};
  Object* manager = nullptr;
  Object* paths = nullptr;
  IsHandle store = 0;
};

Status tagset_life(TagsetEnv& e) {
  return object_life("template", "tagset", {item_obj(attr::string_manager, e.manager)}, [&](Object* o) {
    IsHandle dir = 0;
    Status s = xysopen(e.store, &dir, "T", 1, nullptr, is_kind::directory, is_access::read, nullptr);
    if (failed(s)) return s;
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, e.manager),
                              item_obj(attr::positional, e.paths), item_obj(attr::positional, nullptr)};
    s = send(o, sel::restore, items);
    xysclos(dir, 1);
    return s;
  });
}

const FailureCase<TagsetEnv> kCases[] = {
    // The strings a restore names stay in the task's string store.
    {"TEMPLATE.TAGSET and EVENT", tagset_life, nullptr, nullptr, true},
};
YOL_FAILURE_LOOP(MarkupLoop, TagsetEnv, kCases);

}  // namespace
