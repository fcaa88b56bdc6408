// DS.ODA's sel: releasing a request, or preparing the next data set of a
// MATCH_ALL request (name, name1, name2 ..., or on from the requested
// number), and the macro variable that lists what a request wrote.
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "destinations/datasets/naming.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/parsing/macros.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMacroMode = 70;
constexpr int32_t kFileNameForm = 0;  // yolext: the extension starts at the last "." after the last "/"
constexpr int32_t kMemberForm = 2;    // yolext: no extension

std::string_view rstrip(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// The quoted name wins over the member name. base_length and ext_offset are positions in this very
// text, so it must stay the same for as long as they are used.
std::string_view requested_name(const DataSetRequest* r) {
  if (r->quoted_requested > 0) return {r->requested_quoted, static_cast<size_t>(r->quoted_requested)};
  return {r->member, static_cast<size_t>(r->member_length)};
}

// The parts are views into the request and must not outlive it. Until split_requested has run, the
// base and the extension are empty.
dsname::Numbering numbering_of(const DataSetRequest* r) {
  dsname::Numbering n;
  const std::string_view name = requested_name(r);
  n.library = rstrip(std::string_view(r->library, sizeof r->library));
  n.base = name.substr(0, static_cast<size_t>(r->base_length));
  // substr throws when its start lies beyond the end, so the offset is held to the name's size.
  n.ext = name.substr(std::min(name.size(), static_cast<size_t>(r->ext_offset)), static_cast<size_t>(r->ext_length));
  n.start = r->start;
  n.completed = r->completed;
  n.quoted = r->quoted_requested > 0;
  // A quoted name stands by itself, without a library in front.
  if (n.quoted) n.library = {};
  return n;
}

// The parts of the requested name, found once: base, number, extension.
void split_requested(DataSetRequest* r) {
  const std::string_view name = requested_name(r);
  // With neither a quoted name nor a member there is nothing to split: counting goes on from the
  // host's own data-set number, and the base stays empty.
  if (name.empty()) {
    r->start = host_data_number();
    return;
  }
  int64_t number = -1;
  const char *prefix = nullptr, *suffix = nullptr;
  int32_t prefix_length = 0, suffix_length = 0;
  const int32_t kind = r->quoted_requested > 0 ? kFileNameForm : kMemberForm;
  yolv::yolext(kind, name.data(), size32(name.size()), &number, &prefix, &prefix_length, &suffix,
               &suffix_length);
  r->start = number;
  // The base runs from the start of the whole name to the end of the prefix, so a directory in
  // front stays part of it. A prefix of 3 bytes found at offset 3 gives a base of 6.
  r->base_length = prefix ? static_cast<int32_t>(prefix - name.data()) + prefix_length : 0;
  // Without a suffix the offset points at the end of the name, which makes the extension empty.
  r->ext_offset = suffix ? static_cast<int32_t>(suffix - name.data()) : size32(name.size());
  r->ext_length = suffix_length;
}

// The next data set of a MATCH_ALL request: its name in the block (or the
// quoted name), the rest of the block as new.
void prepare_next(DataSetRequest* r) {
  const std::string_view library = rstrip(std::string_view(r->library, sizeof r->library));
  host_nameblock_init(&r->block);
  host_nameblock_set_library(&r->block, library);
  // The split happens once, at the first renaming, and must come before numbering_of below, which
  // cuts the name by the lengths found here.
  if (r->start == -2) split_requested(r);
  // A negative start counts as 0. From a start of -1 the first renaming gives n = 1 and the second
  // n = 2; from a requested number of 5 they give 6 and 7.
  const int64_t x = r->completed + std::max<int64_t>(r->start, 0);
  ++r->completed;
  const int64_t n = x + 1;
  const dsname::Numbering parts = numbering_of(r);
  if (r->quoted_requested > 0) {
    const std::string next = std::string(parts.base) + std::to_string(n) + std::string(parts.ext);
    // This is the room allocate set aside behind the requested length, so the 20 here and
    // kNameRoom in oda.cpp must change together.
    const size_t room = static_cast<size_t>(r->quoted_requested) + 20;
    const size_t length = std::min(next.size(), room);
    std::memcpy(r->quoted, next.data(), length);
    r->quoted_length = static_cast<int32_t>(length);
    host_nameblock_set_quoted(&r->block, r->quoted, r->quoted_length);
    return;
  }
  if (r->member_length == 0) return;  // the host names it
  host_nameblock_set_member(&r->block, dsname::numbered_member(parts.base, n, parts.ext));
}
}  // namespace

bool ds_keeps_open(const DataSetRequest* r) {
  const auto* path = r->entry ? r->entry->path : nullptr;
  return (!path || !(path->flags & pathflag::counted)) && !r->match_all;
}

// The array grows to 4, 8, 16 and so on. The old one is freed only after the copy, so when memory
// runs out the views already listed stay listed.
Status ds_add_nested(Object* adapter, DataSetRequest* r, Object* view) {
  if (r->nested_count == r->nested_room) {
    const int32_t room = std::max(4, r->nested_room * 2);
    auto* grown = static_cast<Object**>(pool_alloc(adapter->pool, int64_t{room} * sizeof(Object*)));
    if (!grown) return st::out_of_memory;
    if (r->nested_count > 0) std::memcpy(grown, r->nested, static_cast<size_t>(r->nested_count) * sizeof(Object*));
    if (r->nested) pool_free(adapter->pool, r->nested);
    r->nested = grown;
    r->nested_room = room;
  }
  r->nested[r->nested_count++] = view;
  return 0;
}

bool ds_view_hands_back(Object* view, DataSetRequest* r, bool nested, bool defined, bool keep_open) {
  // This must be cleared before the request is handed back: ds_release_or_rename deletes a live
  // view it still finds, which would be this one again.
  if (r->live_view == view) r->live_view = nullptr;
  if (nested) {
    Object** end = r->nested + r->nested_count;
    Object** at = std::find(r->nested, end, view);
    if (at != end) {
      std::copy(at + 1, end, at);
      --r->nested_count;
    }
    return false;
  }
  // A view that reached no data set has nothing to hand back unless a nested view opened one in
  // its place, it is still open, and it is not meant to stay open.
  if (!defined) return r->opened_by_nested && r->handle && !ds_keeps_open(r);
  return !keep_open;
}

void ds_end_nested(DataSetRequest* r) {
  // Views end from the last one added to the first. Each normally takes itself off the list
  // through ds_view_hands_back, so the count is read again every time round.
  while (r->nested_count > 0) {
    const int32_t before = r->nested_count;
    host_delete(r->nested[before - 1]);
    if (r->nested_count == before) --r->nested_count;  // a view that did not let go is forgotten
  }
}

void ds_close_data_set(Object* adapter, DataSetRequest* r) {
  if (!r->handle) return;
  const DsHandle h = r->handle;
  // The handle is cleared before the close, so a call that comes back here for the same request
  // finds nothing left to close.
  r->handle = 0;
  r->list = nullptr;
  r->opened_by_nested = 0;
  if (r->external != 0) return;  // the caller's own data set
  if (Status s = xoxclos(h, dsface::kCloseFlags); failed(s)) ds_report_failure(r, s);
  DsOdaData* d = ds_oda(adapter);
  // The context is read out of the block before the next line wipes it there, since it may have to
  // be ended below.
  auto* context = reinterpret_cast<TaskContext*>(host_nameblock_context(&r->block));
  host_nameblock_set_context(&r->block, 0);
  // The count goes down whether or not there is a context, because it is tested first. With two
  // data sets open, the first close leaves 1 and keeps the sub-context; the second reaches 0 and
  // ends it.
  if (--d->open_data_sets <= 0 && context && xytrhdl(context)) xytrdel(context);
}

std::string ds_data_set_name(const DataSetRequest* r) {
  const std::string library(rstrip(std::string_view(r->library, sizeof r->library)));
  // The member comes from the block, not from the request, so a renamed data set shows its current
  // name, for example WORK.A1 where A was requested.
  return r->quoted_length > 0 ? "\"" + std::string(r->quoted, static_cast<size_t>(r->quoted_length)) + "\""
                              : (library.empty() ? "" : library + ".") + std::string(host_nameblock_member(&r->block));
}

bool ds_refuse_join(const DataSetRequest* r, Status s) {
  // Only these two statuses mean that the columns do not fit. For others nothing is logged and the
  // caller has to deal with the failure.
  if (s != dsface::late_variable && s != ds_st::bad_variable) return false;
  host_log_error("The OUTPUT destination cannot append an output to the data set " + ds_data_set_name(r) +
                 ": its columns are not the data set's variables. The data set keeps what was written, and an "
                 "output with its variables is still appended.");
  return true;
}

void ds_report_failure(DataSetRequest* r, Status s) {
  if (r->reported) return;
  r->reported = 1;
  const std::string library(rstrip(std::string_view(r->library, sizeof r->library)));
  const std::string name = ds_data_set_name(r);
  std::string why;
  if (s == lib_st::no_library) why = "the library " + library + " is not assigned";
  else if (s == lib_st::not_writable) why = "the library " + library + " cannot be written";
  else if (s == lib_st::bad_name) why = "the name is not a valid data-set name";
  else if (s == lib_st::io_failed) why = "the file system refused to write it";
  else why = "status " + std::to_string(static_cast<uint32_t>(s));
  host_log_error("The OUTPUT destination cannot write the data set " + name + ": " + why +
                 ". Its previous version, if any, stays.");
}

void ds_unlink_open(DsOdaData* d, DataSetRequest* r) {
  // A request without a predecessor moves the chain's head only if it is the head. One that is not
  // in the chain has null links and passes through unchanged, so a second call does no harm.
  if (r->previous) r->previous->next = r->next;
  else if (d->open_chain == r) d->open_chain = r->next;
  if (r->next) r->next->previous = r->previous;
  r->next = r->previous = nullptr;
}

void ds_free_copies(Object* adapter, DataSetRequest* r) {
  for (PathRecord* c = r->copies; c;) {
    // The link is read before the record holding it is freed.
    PathRecord* next = c->next;
    pool_free(adapter->pool, c);
    c = next;
  }
  r->copies = nullptr;
}

// The caller must have closed the data set and unlinked the request first, as register_request
// does: neither happens here, and the macro variable is not set.
void ds_free_request(Object* adapter, DataSetRequest* r) {
  ds_end_nested(r);
  if (r->nested) pool_free(adapter->pool, r->nested);
  ds_free_copies(adapter, r);
  xyhpfre(&r->block, 1);
  pool_free(adapter->pool, r);
}

void ds_set_macro(Object* adapter, DataSetRequest* r) {
  (void)adapter;
  // While nothing has been counted as completed, the macro variable keeps whatever value it had.
  if (r->macro_length == 0 || r->completed <= 0) return;
  const dsname::Numbering n = numbering_of(r);
  const std::string value = r->summary ? dsname::macro_summary(n) : dsname::macro_list(n);
  Status s = xjsympc(xtanch(), r->macro, r->macro_length, value.data(), size32(value.size()), kMacroMode);
  // A failure is only a warning, so it does not hold up the release or the run-group end that
  // called this.
  if (failed(s))
    host_log_warning("The macro variable " + std::string(r->macro, static_cast<size_t>(r->macro_length)) +
                     " could not be set to the names of the data sets written.");
}

Status ds_release_or_rename(Object* adapter, SelectionEntry* entry, bool force, bool remove) {
  auto* r = static_cast<DataSetRequest*>(entry->data);
  if (!r) return 0;
  // The view clears live_view through ds_view_hands_back before it returns here, so the second
  // pass goes on below.
  if (r->live_view) return host_delete(r->live_view);  // its delete comes back here
  ds_end_nested(r);
  DsOdaData* d = ds_oda(adapter);
  xyhpfre(&r->block, 1);
  ds_free_copies(adapter, r);
  // A renaming keeps the record and its entry for the next data set; with force, even a MATCH_ALL
  // request is released.
  if (r->match_all && !force) {
    prepare_next(r);
    return 0;
  }
  // Unlinking, closing and setting the macro variable all read the request, so they must come
  // before it is freed.
  ds_unlink_open(d, r);
  ds_close_data_set(adapter, r);
  ds_set_macro(adapter, r);
  if (r->nested) pool_free(adapter->pool, r->nested);
  pool_free(adapter->pool, r);
  // The entry lets go of the freed request before the server hears of it, so nothing reached
  // through the send finds a dangling pointer there.
  entry->data = nullptr;
  entry->data_pool = nullptr;
  Object* server = ds_server(d);
  if (!remove || !server) return 0;
  return send(server, sel::sel, item_text(attr::keyword, "DS"), item_ptr(attr::entry, entry),
              item_i32(attr::close_it, 1));
}

// sel: with an entry, that entry's request (a view that ended); without one
// the server is about to drop every entry, so every request is released.
Status ds_sel_method(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  AttributeItem* given = in.find(dsitem::release_entry);
  DsOdaData* d = ds_oda(self);
  if (given && given->type == ty::pointer && given->v.ptr)
    return ds_release_or_rename(self, static_cast<SelectionEntry*>(given->v.ptr), in.flag(dsitem::force),
                                d->clearing == 0);
  Status result = 0;
  // While this is set, a view's delete that comes back through this method passes remove as false.
  // The server is then not asked to drop entries from the list being walked.
  d->clearing = 1;
  for (SelectionEntry* e = d->selection ? d->selection->first : nullptr; e; e = e->next) {
    if (!e->data) continue;
    auto* r = static_cast<DataSetRequest*>(e->data);
    if (r->live_view) {
      r->match_all = 0;  // the view's delete comes back for a release, not a renaming
      host_delete(r->live_view);
    }
    // If the view's delete has already released the request, the entry's data is null and this
    // call does nothing.
    if (Status s = ds_release_or_rename(self, e, true, false); failed(s)) result = s;
  }
  d->clearing = 0;
  return result;
}
