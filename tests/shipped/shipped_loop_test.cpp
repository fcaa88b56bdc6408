// Shipped styles restored the way a destination restores its style (no cache
// of its own) and deleted again, with each allocation failing in turn: a
// failed restore leaves nothing behind, and a deleted style takes the cache
// its lookup made with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "shipped/shipped_store.h"
#include "support/failure_loop.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/yol_services.h"
#include "templates/quvtempl.h"
#include "yolm/quvyolm.h"

namespace {
namespace fs = std::filesystem;

// The shipped store, written once for the process into a directory of its own.
class StoreOnce {
 public:
  StoreOnce() {
    std::string pattern = (fs::temp_directory_path() / "yol-shipped-loop-XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
    host_register_module("quvyol", quvyol);
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvtempl", quvtempl);
    const auto sources = shipped::source_files(fs::path(YOL_SOURCE_DIR) / "shipped/templates");
    if (!root_.empty() && !sources.empty()) problem_ = shipped::write_store(sources, root_);
    else problem_ = "no directory or no template source";
  }
  ~StoreOnce() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  const std::string& problem() const { return problem_; }

 private:
  fs::path root_;
  std::string problem_;
};

const StoreOnce& store() {
  static const StoreOnce once;
  return once;
}

// A session as the yol command starts one, over the shipped store. The store
// is written before the session begins: writing runs a session of its own.
struct Env {
  Env() {
    EXPECT_EQ(store().problem(), "");
    setenv("YOL_HELP", store().root().c_str(), 1);
    host_log_capture(&log);  // the failures' messages
    host_register_module("quvyol", quvyol);
    host_register_module("quvyolm", quvyolm);
    session = host_session_begin("T");
    ClassRecord* root = nullptr;
    SessionControlBlock* block = failed(host_find_class("yol", "yol", &root)) ? nullptr : yolv::yoltini(host_current_context());
    paths = block ? block->path_manager : nullptr;
    TaskControlBlock* task = block ? yolv::yolilcb(host_current_context(), tcbkind::procedure) : nullptr;
    strings = task ? task->string_manager : nullptr;
    name = strings ? yolstxt(strings, "Styles.Rtf", 10) : nullptr;
  }
  ~Env() {
    host_session_end(session);
    host_classes_reset();
    host_log_capture(nullptr);
    unsetenv("YOL_HELP");
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  Session* session = nullptr;
  Object* paths = nullptr;
  Object* strings = nullptr;
  StringHandle name = nullptr;
  std::string log;
};

// Styles.Rtf brings its parents Styles.Printer and Styles.Default into the cache.
Status restore_and_delete(Env& e) {
  if (!e.paths || !e.name) return st::bad_item;
  AttributeItem items[4] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, e.strings),
                            item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
  items[0].v.ptr = e.name;
  const Status s = send(e.paths, sel::restore, items);
  Object* style = items[3].v.obj;
  if (!style) return failed(s) ? s : st::out_of_memory;
  const Status deleted = host_delete(style);
  return failed(s) ? s : deleted;
}

// A parent style that cannot be restored is used without, with a warning (by
// design): such an attempt answers success.
const testing_support::FailureCase<Env> kCases[] = {
    {"shipped style restored and deleted", restore_and_delete, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(ShippedStyleLoop, Env, kCases);

}  // namespace
