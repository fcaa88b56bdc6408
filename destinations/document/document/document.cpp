// YOL.DOCUMENT: one object per open document, shared by name through the
// document manager's cache. It opens or creates the document's item store
// (never kept open between methods), keeps the document's state and releases
// itself when its last holder lets go.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/document_name.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/tree_methods.h"
#include "destinations/document/document/properties_method.h"
#include "destinations/document/document/dump_method.h"
#include "destinations/document/document/replay_method.h"
#include "destinations/document/iterator/doc_iterator.h"
#include "destinations/document/document/restore_methods.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/quvdoc.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/task_hold.h"
#include "yol/include/yol_services.h"

namespace {
// The items `open` takes from `new`.
constexpr int16_t kOpenItems[] = {attr::access, attr::no_notices, attr::label, attr::hidden, attr::temporary_document};

Status open_with(Object* document, const Items& in) {
  std::vector<AttributeItem> items;
  for (int16_t id : kOpenItems)
    if (AttributeItem* it = in.find(id)) items.push_back(*it);
  return send(document, sel::open, std::span<AttributeItem>(items));
}

// A cached document gets one more holder (and user); with 2800 it is opened again.
Status hold_cached(Object* document, ClassRecord* context, const Items& in) {
  DocumentData* d = document_data(document, context);
  ++d->references;
  ++d->users;
  if (!in.flag(attr::reopen)) return 0;
  Status s = open_with(document, in);
  if (failed(s)) send(document, sel::delete_);
  return s;
}

Object* string_manager_of(Object* manager) {
  AttributeItem it = item_obj_out(attr::string_manager);
  if (!manager || failed(send(manager, sel::get_attrs, it))) return nullptr;
  return it.v.obj;
}

Status set_up(Object* made, ClassRecord* context, const Items& in, const DocumentName& name, Object* manager) {
  DocumentData* d = document_data(made, context);
  const std::string text = name.text();
  std::memcpy(d->name, text.data(), text.size());
  d->name_length = size32(text.size());
  d->manager = manager;
  d->string_manager = in.obj(attr::string_manager);
  if (!d->string_manager) d->string_manager = string_manager_of(manager);
  d->users = 1;
  d->mode = in.i32(attr::access, 0);
  d->references = 1;
  d->lock = new (std::nothrow) TaskLock;
  d->state = new (std::nothrow) DocumentState;
  if (!d->lock || !d->state) return docst::no_memory;
  wtsini(d->lock);
  if (in.has(attr::access)) {
    Status s = open_with(made, in);
    if (failed(s)) return s;
  }
  if (document_name(d).back() == '.') return 0;  // a temporary document not made yet: no name to share
  return send(manager, sel::add_cache, item_text(attr::name, document_name(d)), item_obj(attr::result_object, made));
}

// A class method: `self` is the class's object, which has no trace switch of
// an instance (read as one, while any tracing is on, it was read past its end).
Status doc_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Items in(count - 1, items + 1);
  DocumentName name;
  Status s = document_name_from(in, &name);
  if (failed(s)) return s;
  Object* manager = nullptr;
  s = yolv::docgdm(&manager);
  if (failed(s)) return s;
  if (in.flag(attr::uniqueness)) {
    s = unique_document_name(manager, &name);
    if (failed(s)) return s;
  }
  Object* cached = name.member.empty() ? nullptr : cached_document(manager, name.text());
  if (cached) {
    s = hold_cached(cached, context, in);
    if (failed(s)) return s;
    answer_obj(items[0], cached);
    return 0;
  }
  s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  s = set_up(made, context, in, name, manager);
  if (failed(s)) {
    send(made, sel::delete_, item_flag(attr::delete_principal, 1));
    answer_obj(items[0], nullptr);
  }
  return s;
}

Status doc_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  DocumentData* d = document_data(self, context);
  Items in(count, items);
  if (d->users > 0) --d->users;
  if (!in.flag(attr::delete_principal) && --d->references > 0) return 0;
  TraceGuard trace(self, context, selector);
  if (d->manager && d->name_length > 0)
    send(d->manager, sel::remove_cache, item_text(attr::name, document_name(d)), item_obj(attr::result_object, self));
  if (d->lock) {  // no other task may be inside the document as it goes
    vtsgt(d->lock);
    vtsfr(d->lock);
  }
  delete d->lock;
  d->lock = nullptr;
  delete d->state;
  d->state = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status doc_open(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  DocumentLock lock(d, Items(count, items).i32(attr::take_lock, 1) != 0);
  return document_open(d, count, items);
}

// The store is not kept open between methods, so there is nothing to close.
Status doc_close(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

void answer_text(AttributeItem& item, const char* text, int32_t length) {
  answer_typed(item, ty::text);
  item.v.counted.len = static_cast<uint16_t>(length);
  item.p.text = text;
}

// The label kept on "_storetype_", read once.
Status read_label(DocumentData* d) {
  if (d->label_read) return 0;
  IsHandle store = 0;
  Status s = open_document_store(document_name(d), is_access::read, &store);
  if (failed(s)) return s;
  StoreInfo info;
  s = docinfo(store, nullptr, 0, 0, is_info::label, false, &info);
  if (!failed(s)) {
    const int32_t n = std::min<int32_t>(info.label_length, kIsMaxLabel);
    if (n > 0) std::memcpy(d->label, info.label, static_cast<size_t>(n));
    d->label_length = static_cast<uint16_t>(n);
    d->label_read = 1;
  }
  xysclos(store, 0);
  return s;
}

Status temporary_flag(DocumentData* d, bool* temporary) {
  IsHandle store = 0;
  Status s = open_document_store(document_name(d), is_access::read, &store);
  if (failed(s)) return s;
  doc_entry_ext root{};
  s = get_header(store, nullptr, 0, 0, &root);
  xysclos(store, 0);
  *temporary = !failed(s) && root.type_flags == dochdr::system_item;
  return s;
}

Status doc_setget(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1 || !items) return st::bad_item;
  if (selector == sel::set_attrs) return st::attr_not_set;  // every attribute is read only
  DocumentData* d = document_data(self, context);
  AttributeItem& it = items[0];
  switch (it.id) {
    case attr::name:
      answer_text(it, d->name, d->name_length);
      return 0;
    case attr::string_manager:
      answer_obj(it, d->string_manager);
      return 0;
    case attr::label: {
      Status s = read_label(d);
      if (failed(s)) return document_failure(d, s);
      answer_text(it, d->label, d->label_length);
      return 0;
    }
    case attr::temporary_document: {
      bool temporary = false;
      Status s = temporary_flag(d, &temporary);
      if (failed(s)) return document_failure(d, s);
      answer_typed(it, ty::flag);
      it.p.flag = temporary ? 1 : 0;
      return 0;
    }
    case attr::item_store:
      it.status = 0;
      return 0;
    default:
      return st::attr_not_set;
  }
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::name, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::string_manager, -1, attraccess::read_only, ty::object, 0, 0, 0},
    {attr::label, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::temporary_document, -1, attraccess::read_only, ty::flag, 0, 0, 0},
    {attr::item_store, -1, attraccess::read_only, ty::i64, 0, 0, 0},
};

// lockit: the document's lock taken for a reader of its stored rows, until
// the same task sends unlock; item 0, when given, receives the count of the
// changes begun on the document, so that the reader can tell whether what it
// reads may have changed since it last looked. Item 1, when given, receives
// the count's address (a const std::atomic<int64_t>*, alive with the
// document): a reader that took several rows under one hold compares it
// before handing each on, and takes the lock again only when it moved.
Status doc_lockit(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  DocumentData* d = document_data(self, context);
  if (!d->lock) return docst::no_memory;
  vtsgt(d->lock);
  if (count > 0) answer_i64(items[0], d->changes.load());
  if (count > 1) answer_ptr(items[1], const_cast<std::atomic<int64_t>*>(&d->changes));
  return 0;
}

Status doc_unlock(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DocumentData* d = document_data(self, context);
  if (!d->lock || wtstid(d->lock) != st::lock_held) return st::bad_item;
  return vtsfr(d->lock);
}

// Every method holds the caller's task while it runs: a deletion or poll the
// host asks for meanwhile waits for the outermost method to return.
constexpr Method kMethods[] = {
    {sel::new_, held<doc_new>, Bind::class_method},
    {sel::delete_, held<doc_delete>, Bind::instance},
    {sel::open, held<doc_open>, Bind::instance},
    {sel::close, held<doc_close>, Bind::instance},
    {sel::make_dir, held<doc_make_dir>, Bind::instance},
    {sel::open_dir, held<doc_open_dir>, Bind::instance},
    {sel::close_dir, held<doc_close_dir>, Bind::instance},
    {sel::make_page, held<doc_make_page>, Bind::instance},
    {sel::make_output, held<doc_make_output>, Bind::instance},
    {sel::make_note, held<doc_make_note>, Bind::instance},
    {sel::make_titles, held<doc_make_titles>, Bind::instance},
    {sel::make_label, held<doc_make_label>, Bind::instance},
    {sel::make_system_titles, held<doc_make_system_titles>, Bind::instance},
    {sel::make_context, held<doc_make_context>, Bind::instance},
    {sel::restore_context_of, held<doc_restore_context>, Bind::instance},
    {sel::restore_output, held<doc_restore_output>, Bind::instance},
    {sel::restore_note, held<doc_restore_note>, Bind::instance},
    {sel::properties, held<doc_properties>, Bind::instance},
    {sel::new_iter, held<doc_new_iter>, Bind::instance},
    {sel::dump, held<doc_dump>, Bind::instance},
    {sel::replay, held<doc_ins_replay>, Bind::instance},
    {sel::add_path, held<doc_path>, Bind::instance},
    {sel::remove_path, held<doc_path>, Bind::instance},
    {sel::parse_path, held<doc_path>, Bind::instance},
    {sel::free_path, held<doc_path>, Bind::instance},
    {sel::dup_path, held<doc_path>, Bind::instance},
    {sel::delete_storage, held<doc_delete_storage>, Bind::instance},
    {sel::rename_storage, held<doc_rename_storage>, Bind::instance},
    {sel::copy_storage, held<doc_copy_storage>, Bind::instance},
    {sel::link_storage, held<doc_link_storage>, Bind::instance},
    {sel::move_storage, held<doc_move_storage>, Bind::instance},
    {sel::hide_storage, held<doc_hide_storage>, Bind::instance},
    {sel::show_storage, held<doc_hide_storage>, Bind::instance},
    {sel::print_scalars, held<doc_print_scalars>, Bind::instance},
    {sel::print_bygroups, held<doc_print_bygroups>, Bind::instance},
    {sel::import_entry, held<doc_import>, Bind::instance},
    {sel::lockit, held<doc_lockit>, Bind::instance},
    {sel::unlock, held<doc_unlock>, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, doc_setget);
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status document_failure(const DocumentData* d, Status status) {
  const std::string name(document_name(d));
  wrmksub({"", name});
  const std::string text = host_status_text(status);
  host_log_error(text.find(name) == std::string::npos ? "Document " + name + ": " + text : text);
  return status;
}

DocumentLock::DocumentLock(DocumentData* d, bool take) : lock_(take && d ? d->lock : nullptr) {
  if (lock_) vtsgt(lock_);
}
DocumentLock::~DocumentLock() {
  if (lock_) vtsfr(lock_);
}

Status verify_write(const DocumentData* d) {
  if (!d) return 0;
  if (d->mode == 1 || d->mode == -1) {
    wrmksub({"", std::string(document_name(d))});
    return docst::read_only;
  }
  ++d->changes;
  return 0;
}

Status doc(ClassRequest* request) {
  return setup_class(request, {"YOL", "DOCUMENT", "YOL.YOL", kModules, kAttributes, sizeof(DocumentData)}, kTable);
}
