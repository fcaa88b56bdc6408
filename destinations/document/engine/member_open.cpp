// Opening a member: the stored table's output object restored from the
// document, the table helper attached to its data object, the variables
// made; closing and rewinding it.
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "host/classes/delete_keeping_pool.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/string_tables.h"

namespace edoc {
namespace {
constexpr int64_t kMemberPoolExtent = 4096;

// The restored output's data object, store and label.
Status read_output(MemberBlock* m) {
  // The answers are read back by position: data object, store, label.
  AttributeItem out[] = {item_of(attr::data_object, ty::object), item_of(attr::item_store, ty::pointer),
                         item_of(attr::label, ty::handle)};
  Status s = send(m->output, sel::get_attrs, std::span<AttributeItem>(out));
  if (failed(s)) return s;
  m->data = out[0].v.obj;
  m->store = stream_of(out[1]);
  if (!m->data) return eng_st::no_member;
  // The label arrives as a string handle, which the library's string manager turns into text; it
  // is cut to 256 characters.
  m->label = handle_text(m->library->strings, static_cast<StringHandle>(out[2].v.ptr)).substr(0, kLabelLength);
  AttributeItem data[] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  if (failed(s = send(m->data, sel::get_attrs, std::span<AttributeItem>(data)))) return s;
  m->first = static_cast<const ColumnRecord*>(data[0].v.ptr);
  // The buffer is at least 8 bytes: a row length of 0 gives 8, one of 20 gives 20. The lower bound
  // also keeps a negative length from becoming a huge size.
  m->source.assign(size_t(std::max(data[1].v.i32, 8)), 0);
  return 0;
}

// Expects read_output to have set the data object and store. On failure the helper stays in the
// block, for release_member to detach and delete.
Status attach_helper(MemberBlock* m) {
  const AttributeItem placement = item_ptr(attr::pool, m->pool);
  Status s = host_new_inst("yol", "table_helper", &m->helper, &placement);
  if (failed(s)) return s;
  // Three items share the positional attribute, so only their order tells them apart: data object,
  // string manager, store.
  s = send(m->helper, sel::attach, item_obj(attr::positional, m->data), item_obj(attr::positional, m->library->strings),
           item_stream(attr::positional, m->store));
  if (failed(s)) return s;
  // Every row calls the helper's next under the document's lock: the routines are found once.
  if (failed(s = xobfnd(m->helper, sel::next, &m->next, &m->next_context))) return s;
  Object* document = m->document.object;
  if (!document) return eng_st::no_member;
  if (failed(s = xobfnd(document, sel::lockit, &m->lock, &m->lock_context))) return s;
  if (failed(s = xobfnd(document, sel::unlock, &m->unlock, &m->unlock_context))) return s;
  AttributeItem rows = item_of(attr::stored_rows, ty::dbl);
  if (failed(s = send(m->helper, sel::get_attrs, rows))) return s;
  m->rows = rows.v.d;
  return 0;
}

// Also frees a half-built member, as each part is tested first. The pool goes after
// release_member, which still needs it to delete the output.
void let_go(MemberBlock* m) {
  release_member(m);
  if (m->pool) xmpoold(m->pool);
  if (m->document.object) obj_ref_unlink(&m->document);
  delete m;
}
}  // namespace

// Needs the path, pool and library set, and any earlier output released, because the pointers are
// overwritten. A failure may leave some parts in place; the caller frees them through
// release_member or let_go.
Status restore_member(MemberBlock* m, int32_t access) {
  Object* document = m->library->document.object;
  AttributeItem items[] = {item_text(attr::positional, m->path), item_obj_out(attr::positional),
                           item_obj_out(attr::document),       item_i32(attr::access, access),
                           item_ptr(attr::template_pool, m->pool),
                           item_obj(attr::string_manager, m->library->strings)};
  Status s = send(document, sel::restore_output, std::span<AttributeItem>(items));
  if (failed(s)) return eng_st::no_member;
  // The item went out as path text; only if its type has changed to v64 does it hold the open
  // entry that close_dir needs later.
  m->entry = items[0].type == ty::v64 ? items[0].v.ptr : nullptr;
  m->output = items[1].type == ty::object ? items[1].v.obj : nullptr;
  if (!m->output) return eng_st::no_member;
  if (!failed(s = read_output(m))) s = attach_helper(m);
  // Done on failure too: rows read ahead came from an earlier helper and must not be handed on.
  forget_block(m);
  return failed(s) ? eng_st::no_member : 0;
}

// Takes things down in reverse: the helper is detached before the output whose data it reads is
// deleted, and the entry is closed last. The pool survives, so set_label can call restore_member
// on the same block. Calling it twice is harmless, since the pointers are cleared.
void release_member(MemberBlock* m) {
  if (m->helper) {
    send(m->helper, sel::detach);
    host_delete(m->helper);
  }
  m->helper = nullptr;
  m->next = nullptr;
  if (m->output) host_delete_keeping_pool(m->output, m->pool);
  m->output = nullptr;
  m->data = nullptr;
  // If the library's document has gone, there is nothing to send close_dir to and the entry is
  // just forgotten.
  Object* document = m->library ? m->library->document.object : nullptr;
  if (m->entry && document) {
    AttributeItem entry = item_of(attr::positional, ty::v64);
    entry.v.ptr = m->entry;
    send(document, sel::close_dir, entry);
  }
  m->entry = nullptr;
}

Status yoeopen(void* library, EngineOpen* request) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (!request || !data_type(request->member) || member_text(request->member).empty()) return eng_st::no_member;
  const auto* options = static_cast<const OptionRecord*>(request->options);
  auto* m = new (std::nothrow) MemberBlock;
  if (!m) return st::out_of_memory;
  m->library = record;
  obj_ref_link(&m->document, record->document.object);
  // The entry is pinned by its copy number: what a name without one
  // addresses changes when a twin goes.
  WalkedEntry entry;
  // Without an option record the lowest copy of the name is opened.
  Status s = find_entry(record->document.object, record->directory, member_text(request->member),
                        options ? options->sequence : kNoSequence, &entry);
  // An absent entry is only a note, so it is turned into a failure here, as is an entry that is
  // not a stored table. The failed() tests below then skip the remaining steps.
  if (s != 0 || !(entry.facts.kinds & kTableKinds)) s = eng_st::no_member;
  m->path = member_path(record->directory, entry.name, entry.number);
  m->created = entry.facts.created;
  m->modified = entry.facts.modified;
  m->size = entry.facts.size;
  if (!failed(s) && !(m->pool = wmrpc(0, kMemberPoolExtent, 0, host_current_context()))) s = st::out_of_memory;
  // The order matters: restoring places the output in the pool just made, and build_variables
  // needs the data object that restoring finds.
  if (!failed(s)) s = restore_member(m, record->read_only ? access::read : access::update);
  if (!failed(s)) s = build_variables(m);
  if (failed(s)) {
    let_go(m);
    return s;
  }
  // The request is filled in only once everything has succeeded, so a failed open hands the host
  // no handle.
  request->handle = m;
  request->variables = size32(m->variables.size());
  request->label = m->label;
  request->rows = m->rows;
  return 0;
}

// Frees the block without asking open_member or looking at `dead`, so a member that could not be
// restored can still be closed.
Status yoeclos(void* member) {
  auto* m = static_cast<MemberBlock*>(member);
  if (!m) return eng_st::not_assigned;
  let_go(m);
  return 0;
}

Status yoeropn(void* member) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (m->dead) return eng_st::no_member;
  // Rows left in the block would otherwise be handed on before the first row of the rewound
  // helper.
  forget_block(m);
  return send(m->helper, sel::reset);
}

}  // namespace edoc
