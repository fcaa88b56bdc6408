#include "fuzz/entries/document_inputs.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "destinations/document/include/document_module.h"
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/fuzz_session.h"
#include "host/classes/classes.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"

namespace {
// More steps than any seed has entries: a walk that goes on past them is a
// fault of its own (a loop the iterator did not break), not a slow input.
constexpr int kMostSteps = 100000;
constexpr int32_t kListingOrder = 3;
constexpr int32_t kEveryLevel = -1;
constexpr int32_t kReading = 1;

// The LIST walk: every entry below the root, its details asked as the
// listing asks them; an entry the store cannot give is told and the walk
// goes on, as it does for the listing.
Status list_entries(Object* document) {
  Object* iterator = nullptr;
  Status s = host_new_inst("yol", "doc_iterator", &iterator, nullptr);
  if (failed(s)) return s;
  std::vector<AttributeItem> attach = {item_obj(attr::positional, document), item_text(attr::document_path, "\\"),
                                       item_i32(attr::walk_order, kListingOrder),
                                       item_i32(attr::depth_limit, kEveryLevel)};
  s = send(iterator, sel::attach, std::span<AttributeItem>(attach));
  for (int step = 0; !failed(s) && step < kMostSteps; ++step) {
    std::vector<AttributeItem> next = {
        item_of(attr::positional, ty::flag), item_of(attr::entry_info, ty::pointer), item_of(attr::name, ty::text),
        item_of(attr::number, ty::i32),      item_of(attr::path, ty::text),         item_of(attr::node_size, ty::dbl),
        item_of(attr::entry_created, ty::dbl), item_of(attr::entry_modified, ty::dbl),
        item_of(attr::link_target_text, ty::text), item_of(attr::label, ty::text),
        item_of(attr::template_name, ty::text)};
    s = send(iterator, sel::next, std::span<AttributeItem>(next));
    if (failed(s)) break;
    if (s != 0) {  // an entry that could not be given: told, the walk goes on
      s = 0;
      continue;
    }
    if (item_int(next[0])) break;
  }
  if (!failed(s)) send(iterator, sel::detach);
  host_delete(iterator);
  return s;
}
}  // namespace

DocumentInputSession::DocumentInputSession() {
  register_main_module();
  host_register_module("quvdoc", quvdoc);
  testing_support::add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
  session_ = host_session_begin("FUZZ");
  SessionControlBlock* block = yoltini(nullptr);
  TaskControlBlock* task = block ? yolilcb(session_->context, tcbkind::procedure) : nullptr;
  string_manager_ = task ? task->string_manager : nullptr;
  if (!string_manager_) __builtin_trap();
}

DocumentInputSession::~DocumentInputSession() {
  if (session_) host_session_end(session_);
}

Status walk_document_input(const std::string& directory, Object* string_manager, const uint8_t* data, size_t size) {
  const std::string file = libname::member_file(directory, "INPUT", libname::type_extension("ITEMSTOR"));
  std::error_code ignored;
  for (const char* left : {"-journal", "-wal", "-shm"}) std::filesystem::remove(file + left, ignored);
  if (!write_input_file(file, data, size)) return st::bad_item;
  if (Status s = host_library_assign("FUZZ", directory, true); failed(s)) return s;
  AttributeItem items[] = {item_text(attr::name, "Fuzz.Input"), item_i32(attr::access, kReading),
                           item_obj(attr::string_manager, string_manager)};
  Object* document = nullptr;
  Status s = host_new_inst("yol", "document", &document, nullptr, 3, items);
  if (!failed(s)) s = list_entries(document);
  if (document) {
    const Status replayed = send(document, sel::replay, item_text(attr::positional, "\\"));
    if (!failed(s)) s = replayed;
    host_delete(document);
  }
  host_library_deassign("FUZZ");
  return s;
}
