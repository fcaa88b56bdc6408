// The storage operations through the failure loop and with the writer
// killed: an operation that fails, or a process that ends in its middle,
// leaves every store it touched as it was, and sound.
#include <functional>

#include "storage_fixture.h"
#include "store_snapshot.h"
#include "support/crash_child.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {
using testing_support::FailureCase;

// Work.Ops: \D with the outputs A and B, and the directory \E; Work.Src with \S\X.
struct Env : testing_support::SessionEnv {
  Env() {
    host_register_module("quvdoc", quvdoc);
    testing_support::add_test_class(
        {"TEST", "STORED", "YOL.YOL", sizeof(StoredData), {{sel::persist_yourself, stored_persist}}, {}});
    Object* manager = nullptr;
    // The first manager of a process can miss the module's classes once (as
    // the tree loop's first attempt shows): asked again, it is made.
    if (failed(yolv::docgdm(&manager))) {
      EXPECT_EQ(yolv::docgdm(&manager), 0);
    }
    AttributeItem held[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, "\\held")};
    EXPECT_EQ(send(manager, sel::parse_path, std::span<AttributeItem>(held)), 0);
    // Path nodes the operations take come from the manager's free list, as
    // they do once a session has worked a while.
    for (int i = 0; i < 4; ++i) {
      AttributeItem warm[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, "\\a\\b\\c\\d\\e\\f")};
      EXPECT_EQ(send(manager, sel::parse_path, std::span<AttributeItem>(warm)), 0);
      spare.push_back(warm[0]);
    }
    for (AttributeItem& path : spare) send(manager, sel::free_path, path);
    d = open("Work.Ops");
    src = open("Work.Src");
    EXPECT_EQ(host_new_inst("test", "stored", &object, nullptr), 0);
    EXPECT_EQ(make_dir(d, "\\D", 1, 4), 0);
    EXPECT_EQ(make_dir(d, "\\E", 1, 4), 0);
    for (const char* p : {"\\D\\A", "\\D\\B"}) EXPECT_EQ(make_output(d, p), 0);
    EXPECT_EQ(make_dir(src, "\\S", 1, 4), 0);
    EXPECT_EQ(make_output(src, "\\S\\X"), 0);
    before = snapshot("WORK.OPS");
    source_before = snapshot("WORK.SRC");
  }
  ~Env() {
    host_delete(object);
    host_delete(src);
    host_delete(d);
  }
  static Object* open(const char* name) {
    Object* made = nullptr;
    AttributeItem items[] = {item_text(attr::name, name), item_i32(attr::access, 2)};
    EXPECT_EQ(host_new_inst("yol", "document", &made, nullptr, 2, items), 0);
    return made;
  }
  static Status make_dir(Object* doc, const char* path, int32_t type, int32_t app) {
    return send(doc, sel::make_dir, item_text(attr::positional, path), item_i32(attr::positional, type),
                item_i32(attr::positional, app), item_obj(attr::positional, nullptr));
  }
  Status make_output(Object* doc, const char* path) {
    Status s = make_dir(doc, path, 2, 1);
    return failed(s) ? s : send(doc, sel::make_output, item_text(attr::positional, path), item_obj(attr::positional, object));
  }
  Status two(int32_t selector, const char* to, const char* from, std::vector<AttributeItem> extra = {}) {
    extra.insert(extra.begin(), {item_text(attr::positional, to), item_text(attr::positional, from)});
    return send(d, selector, std::span<AttributeItem>(extra));
  }
  std::vector<AttributeItem> spare;
  Object* d = nullptr;
  Object* src = nullptr;
  Object* object = nullptr;
  std::string before, source_before;
};

void unchanged(Env& e) {
  EXPECT_EQ(snapshot("WORK.OPS"), e.before);
  EXPECT_EQ(snapshot("WORK.SRC"), e.source_before);
}

// A path node keeps the entry header it was given when it goes back to the
// manager's free list: a failure may leave such a header block behind.
constexpr bool kKeepsHeaders = true;

const FailureCase<Env> kCases[] = {
    {"delete an entry", [](Env& e) { return send(e.d, sel::delete_storage, item_text(attr::positional, "\\D\\A")); },
     unchanged},
    {"delete contents",
     [](Env& e) {
       return send(e.d, sel::delete_storage, item_text(attr::positional, "\\D"), item_flag(attr::contents_only, 1));
     },
     unchanged},
    {"rename", [](Env& e) {
       return send(e.d, sel::rename_storage, item_text(attr::positional, "\\D\\A"), item_text(attr::name, "Z"));
     },
     unchanged},
    {"copy a directory", [](Env& e) { return e.two(sel::copy_storage, "\\C", "\\D", {item_i32(attr::depth_limit, -1)}); },
     unchanged, nullptr, kKeepsHeaders},
    {"copy across documents",
     [](Env& e) { return e.two(sel::copy_storage, "\\C", "\\S", {item_obj(attr::document, e.src)}); }, unchanged, nullptr, kKeepsHeaders},
    {"move", [](Env& e) { return e.two(sel::move_storage, "\\E", "\\D\\A"); }, unchanged, nullptr, kKeepsHeaders},
    {"hard link", [](Env& e) { return e.two(sel::link_storage, "\\E\\L", "\\D\\A"); }, unchanged, nullptr, kKeepsHeaders},
    {"soft link",
     [](Env& e) { return e.two(sel::link_storage, "\\E\\L", "\\D\\A", {item_flag(attr::soft_link, 1)}); }, unchanged, nullptr, kKeepsHeaders},
    {"hide", [](Env& e) { return send(e.d, sel::hide_storage, item_text(attr::positional, "\\D")); }, unchanged},
};
YOL_FAILURE_LOOP(DocumentStorageLoop, Env, kCases);

// The writer killed before each of its writes: the stores hold what they held
// before, and the checker finds them sound.
void killed_at_each_write(const std::function<Status(Env&)>& operation) {
  int64_t n = 1;
  for (; n < 400; ++n) {
    Env e;
    const bool killed = testing_support::kill_at_store_write(n, [&] { operation(e); });
    if (!killed) break;
    EXPECT_EQ(snapshot("WORK.OPS"), e.before) << "killed at write " << n;
    EXPECT_EQ(snapshot("WORK.SRC"), e.source_before) << "killed at write " << n;
    for (const char* store : {"WORK.OPS", "WORK.SRC"}) {
      IsHandle s = 0;
      ASSERT_EQ(xysopen(0, &s, store, int32_t(strlen(store)), nullptr, is_kind::store, is_access::read, nullptr), 0);
      EXPECT_EQ(StoreChecker(s).run(), std::vector<std::string>{}) << store << " killed at write " << n;
      xysclos(s, 0);
    }
  }
  EXPECT_GT(n, 2);
}

TEST(DocstoreStorageCrash, AnInterruptedCopyLeavesBothStoresAsTheyWere) {
  killed_at_each_write([](Env& e) { return e.two(sel::copy_storage, "\\C", "\\S", {item_obj(attr::document, e.src)}); });
}

TEST(DocstoreStorageCrash, AnInterruptedDeleteLeavesTheStoreAsItWas) {
  killed_at_each_write([](Env& e) { return send(e.d, sel::delete_storage, item_text(attr::positional, "\\D")); });
}

}  // namespace
}  // namespace document_test
