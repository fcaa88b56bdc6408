// DS.ODA: the data-set destination's adapter. It keeps one request per
// selection entry of the OUTPUT statement, binds the output objects the
// server routes to it to views that write them as data sets, and ends the
// requests at run-group and procedure ends by their PERSIST mode.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "destinations/datasets/classes.h"
#include "destinations/datasets/naming.h"
#include "destinations/oda/include/view.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"

namespace {

// Equals the width of DataSetRequest::library, so a name cut to it in scan cannot overrun that
// field when fill_names copies it.
constexpr int32_t kLibraryMax = 8;
constexpr int32_t kNameRoom = 20;  // digits a MATCH_ALL number may add to a quoted name

// The items of a request as `dataset` and `presentation` receive them.
struct RequestItems {
  const char* options = nullptr;
  bool match_all = false;
  std::string_view library, member, quoted, macro;
  bool has_handle = false;
  DsHandle handle = 0;
  int32_t flags = 0;
  bool summary = false;
};

std::string_view rstrip(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// The views in the result point into the items' own text, so they are good only while the items
// live; allocate, fill_names and register_request copy what the request keeps. When an id comes
// twice, the later item wins.
RequestItems scan(Items in) {
  RequestItems r;
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::ds_options: r.options = it.p.text; break;
      case attr::match_all: r.match_all = item_int(it) != 0; break;
      case attr::library: r.library = it.text_view().substr(0, kLibraryMax); break;
      // Trailing blanks go before the cut, so they neither use up the 32 bytes of the member field
      // nor count in member_length, which later serves as the name's exact length.
      case attr::member: r.member = rstrip(it.text_view()).substr(0, 32); break;
      case attr::file_path: r.quoted = it.text_view(); break;
      case attr::entry_flags: r.flags = item_int(it); break;
      // The cut to 32 leaves one zero byte in the 33-byte macro field, because allocate clears the
      // record.
      case attr::match_all_var: r.macro = it.text_view().substr(0, 32); break;
      case attr::dscount_var:
        r.macro = it.text_view().substr(0, 32);
        r.summary = true;
        break;
      case attr::dataset_handle:  // a data set the caller opened for output
        // A handle item that is zero or of another type counts as no handle: the request is then
        // checked for duplicates and named like any other.
        r.has_handle = it.type == ty::i64 && it.v.i64 != 0;
        r.handle = static_cast<DsHandle>(it.v.i64);
        break;
      default: break;
    }
  }
  return r;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts matter too: toupper is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Library and member are compared without regard to case, the quoted name exactly. WORK with
// member A matches work with member a when their quoted names are equal; a request without a
// member name matches nothing.
bool duplicate_of(const DataSetRequest* old, const RequestItems& r) {
  const std::string_view old_library = rstrip(std::string_view(old->library, sizeof old->library));
  const std::string_view old_member(old->member, static_cast<size_t>(old->member_length));
  const std::string_view old_quoted(old->requested_quoted ? old->requested_quoted : "",
                                    static_cast<size_t>(old->quoted_requested));
  if (!same_text_ignoring_case(old_library, rstrip(r.library))) return false;
  if (old_member.empty() || r.member.empty() || !same_text_ignoring_case(old_member, r.member)) return false;
  return old_quoted == r.quoted;
}

// Asks the server to drop the entry. Without a server nothing is asked and the result is still
// success.
Status remove_entry(Object* adapter, SelectionEntry* entry) {
  Object* server = ds_server(ds_oda(adapter));
  if (!server) return 0;
  return send(server, sel::sel, item_text(attr::keyword, "DS"), item_ptr(attr::entry, entry), item_i32(attr::close_it, 1));
}

// The request's storage: the record, its options text and its quoted name
// (as requested, and the current one with room for a number) in one block.
DataSetRequest* allocate(Object* adapter, const RequestItems& r) {
  const size_t options = r.options ? std::strlen(r.options) + 1 : 0;
  const size_t quoted = r.quoted.size();
  // A quoted name of 10 bytes adds 10 for the copy as requested and 31 for the current one.
  // prepare_next relies on this room when it writes a number into the name.
  const size_t size = sizeof(DataSetRequest) + options + quoted + (quoted ? quoted + kNameRoom + 1 : 0);
  auto* q = static_cast<DataSetRequest*>(pool_alloc(adapter->pool, static_cast<int64_t>(size)));
  if (!q) return nullptr;
  // Zero is the starting state of the fields nobody sets later: no handle, no live view, no nested
  // views, no chain links. register_request fills in only what differs.
  std::memset(q, 0, size);
  char* tail = reinterpret_cast<char*>(q + 1);
  if (r.options) {
    std::memcpy(tail, r.options, options);
    q->options = tail;
    tail += options;
  }
  if (quoted) {
    std::memcpy(tail, r.quoted.data(), quoted);
    q->requested_quoted = tail;
    q->quoted_requested = static_cast<int32_t>(quoted);
    tail += quoted;
    // The second copy is the one prepare_next overwrites. The first stays as requested, because
    // the base and extension of each later name are cut from it.
    std::memcpy(tail, r.quoted.data(), quoted);
    q->quoted = tail;
    q->quoted_length = static_cast<int32_t>(quoted);
  }
  return q;
}

// Library and member are padded with blanks to their full width, which is what the rstrip calls on
// the library field expect. The same names go into the block, the form the host functions take.
void fill_names(DataSetRequest* q, const RequestItems& r) {
  std::memset(q->library, ' ', sizeof q->library);
  // The guard keeps memcpy from being handed the null pointer of an empty view.
  if (!r.library.empty()) std::memcpy(q->library, r.library.data(), r.library.size());
  std::memset(q->member, ' ', sizeof q->member);
  if (!r.member.empty()) std::memcpy(q->member, r.member.data(), r.member.size());
  q->member_length = static_cast<int16_t>(r.member.size());
  host_nameblock_init(&q->block);
  host_nameblock_set_library(&q->block, r.library);
  host_nameblock_set_member(&q->block, r.member);
  if (q->quoted) host_nameblock_set_quoted(&q->block, q->quoted, q->quoted_length);
}

// Takes a handle the caller opened: its library and member come from the host.
void adopt_handle(DataSetRequest* q, DsHandle handle) {
  q->handle = handle;
  // A nonzero value makes ds_close_data_set forget the handle without closing it, so the data set
  // stays open for its caller.
  q->external = 1;
  DataSetInfo info;
  if (!failed(xoxinfo(handle, dsface::kLibraryInfo, &info))) std::memcpy(q->library, info.library, 8);
  if (!failed(xoxinfo(handle, dsface::kMemberInfo, &info))) {
    // The length is later used as a view's size over the 32-byte member field, so a value outside
    // 0 to 32 must not get through.
    q->member_length = std::clamp<int16_t>(info.member_length, 0, 32);
    std::memcpy(q->member, info.member, 32);
  }
}

// Takes the first entry of the selection list as the one this request belongs to, and replaces
// whatever request that entry held. An empty or absent list is not an error: nothing is
// registered.
Status register_request(Object* self, int32_t count, AttributeItem* items) {
  DsOdaData* d = ds_oda(self);
  const RequestItems r = scan(Items(count, items));
  SelectionList* list = d->selection;
  if (!list || !list->first) return 0;
  // A request that brings a handle takes its names from the open data set in adopt_handle, so
  // there is nothing to compare yet.
  if (!r.has_handle) {
    // The walk starts at the second entry because the first is the request's own; comparing it
    // would match an entry with itself.
    for (SelectionEntry* e = list->first->next; e; e = e->next) {
      if (!e->data || !duplicate_of(static_cast<DataSetRequest*>(e->data), r)) continue;
      xpmlog(dsmsg::table, dsmsg::duplicate);
      // The earlier request stays and the new entry goes, so the first of two equal requests is
      // the one that writes the data set.
      return remove_entry(self, list->first);
    }
  }
  SelectionEntry* entry = list->first;
  if (entry->data && static_cast<DataSetRequest*>(entry->data)->live_view)
    host_delete(static_cast<DataSetRequest*>(entry->data)->live_view);  // its end may release the request
  // The entry is read again here rather than through a pointer kept from above, since deleting the
  // live view may have freed the request and cleared the field.
  if (entry->data) {
    auto* old = static_cast<DataSetRequest*>(entry->data);
    // Nested views write into the request's data set, so they must end before it closes. The
    // unlinking comes before the freeing because neighbours in the open chain point at the record.
    ds_end_nested(old);
    ds_close_data_set(self, old);
    ds_unlink_open(d, old);
    ds_free_request(self, old);
    entry->data = nullptr;
  }
  DataSetRequest* q = allocate(self, r);
  if (!q) return st::out_of_memory;
  entry->data = q;
  entry->data_pool = self->pool;
  // The low two bits are the persist mode and the next bit is NOWARN. Flags of 6 give persist 2
  // (proc) and nowarn 4, so nowarn is to be tested against zero, not against 1.
  entry->persist = r.flags & 3;
  entry->nowarn = r.flags & 4;
  // This marks the requested name as not yet split. With the zero left by allocate, prepare_next
  // would skip split_requested and work with an empty base.
  q->start = -2;
  q->entry = entry;
  q->match_all = r.match_all ? 1 : 0;
  q->summary = r.summary ? 1 : 0;
  q->macro_length = static_cast<int16_t>(r.macro.size());
  if (!r.macro.empty()) std::memcpy(q->macro, r.macro.data(), r.macro.size());
  if (r.has_handle) {
    adopt_handle(q, r.handle);
    return 0;
  }
  fill_names(q, r);
  return 0;
}

Status ds_dataset(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  return register_request(self, count, items);
}

Status ds_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  // The parent sees the items first, and its failure ends the call before any selection is made.
  // The max keeps a negative count from becoming a huge span size.
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s)) return s;
  DsOdaData* d = ds_oda(self);
  Items in(count, items);
  // Every matching entry gets the output object: each request its data set.
  if (d->selection) d->selection->each_match = 1;
  const std::string_view path = in.text(attr::name);
  const int64_t id = in.i64(attr::dest_id, -1);
  Object* server = ds_server(d);
  // Without a path name, an id or a server there is nothing to select, and the parent's work alone
  // is a success.
  if (path.empty() || id == -1 || !server) return 0;
  s = send(server, sel::sel, item_text(attr::keyword, "DS"), item_i64(attr::dest_id, id), item_i32(attr::selection, 0));
  if (failed(s)) return s;
  // The count needs no guard here: the path and the id were both found among the items, so it is
  // positive.
  return send(server, sel::dataset, std::span(items, static_cast<size_t>(count)));
}

// 298 procedure start, 299 procedure end, 438 run-group end.
Status end_entry(Object* self, SelectionEntry* e, bool procedure_end) {
  auto* q = static_cast<DataSetRequest*>(e->data);
  // Persist none releases at both run-group and procedure end, run only at procedure end, and proc
  // at neither. A request that stays only has its macro variable brought up to date, so its data
  // set can take more output.
  const bool release = e->persist == persist::none || (e->persist == persist::run && procedure_end);
  if (!release) {
    ds_set_macro(self, q);
    return 0;
  }
  if (q->live_view) {
    host_delete(q->live_view);  // it may release the request on its way
    // The pointer is fetched again because the view's end may have freed the request; a null here
    // means the release is already done.
    q = static_cast<DataSetRequest*>(e->data);
    if (!q) return 0;
  }
  if (q->match_all || q->external) return ds_release_or_rename(self, e, true, true);
  if (!q->handle) return 0;  // never opened: the request stays registered
  // After this the handle is 0, so the close inside ds_release_or_rename returns at once and the
  // data set is not closed twice.
  ds_close_data_set(self, q);
  return ds_release_or_rename(self, e, true, true);
}

Status ds_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  DsOdaData* d = ds_oda(self);
  // One method serves three selectors. Procedure start only resets the counters and the name; the
  // two ends walk the entries and differ in which requests they release.
  if (selector == sel::init) {
    std::memset(d->procedure, ' ', sizeof d->procedure);
    if (AttributeItem* name = Items(count, items).at(0); name && name->type == ty::text) {
      const std::string_view text = name->text_view().substr(0, sizeof d->procedure);
      if (!text.empty()) std::memcpy(d->procedure, text.data(), text.size());
    }
    d->by_variables = 0;
    d->by_levels = 0;
    // Run groups count from 1 and the number goes up at each run-group end, so it is 3.0 after two
    // of them.
    d->run = 1.0;
    return 0;
  }
  const bool procedure_end = selector == sel::term;
  Status result = 0;
  for (SelectionEntry* e = d->selection ? d->selection->first : nullptr; e;) {
    SelectionEntry* next = e->next;  // a release may take the entry out of the list
    if (e->data) {
      Status s = end_entry(self, e, procedure_end);
      // A failing entry does not stop the walk, so the others are still ended; the last failure is
      // the one answered.
      if (failed(s)) result = s;
    }
    e = next;
  }
  // A run-group end stops here: the path levels are kept for the next group and the parent is not
  // called.
  if (!procedure_end) {
    d->run += 1.0;
    return result;
  }
  ds_empty_levels(self);
  d->open_chain = nullptr;
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  // The parent is called even when an entry failed, but the entry's failure takes precedence in
  // the answer.
  return failed(result) ? result : s;
}

Status ds_printit(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  // Item 0 is the selection entry, item 1 a number and item 2 a text for the message; the three
  // are read without further checks of the count.
  if (count < 3) return st::bad_item;
  auto* e = static_cast<SelectionEntry*>(items[0].v.ptr);
  const auto* q = e ? static_cast<const DataSetRequest*>(e->data) : nullptr;
  if (!q) return 0;
  dsname::Listing l;
  l.match_all = q->match_all != 0;
  l.macro = std::string_view(q->macro, static_cast<size_t>(q->macro_length));
  l.nowarn = e->nowarn != 0;
  l.persist = e->persist;
  // The listing shows the quoted name as requested, not the numbered one that a MATCH_ALL request
  // may have reached.
  l.quoted = std::string_view(q->requested_quoted ? q->requested_quoted : "", static_cast<size_t>(q->quoted_requested));
  l.library = rstrip(std::string_view(q->library, sizeof q->library));
  l.member = std::string_view(q->member, static_cast<size_t>(q->member_length));
  l.options = q->options ? std::string_view(q->options) : std::string_view();
  xpmlog(dsmsg::table, dsmsg::listing,
         {std::to_string(item_int(items[1])), std::string(items[2].text_view()), dsname::listing_text(l)});
  return 0;
}

Status ds_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DsOdaData* d = ds_oda(self);
  for (SelectionEntry* e = d->selection ? d->selection->first : nullptr; e; e = e->next) {
    auto* q = static_cast<DataSetRequest*>(e->data);
    if (!q) continue;
    if (q->live_view) {
      host_delete(q->live_view);  // its end may release the request
      if (!(q = static_cast<DataSetRequest*>(e->data))) continue;
    }
    // The nested views go first because they still write into the data set that is closed next.
    ds_end_nested(q);
    ds_close_data_set(self, q);
  }
  ds_empty_levels(self);
  // A by-group view that outlives the destination no longer reaches it.
  if (d->by_view) data_of<ViewData>(d->by_view, d->by_view->cls)->adapter = nullptr;
  d->by_view = nullptr;
  trace.exit();  // the object is gone after the root delete
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status ds_dirf_method(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  // A call without a level pointer is accepted and ignored.
  if (count < 1 || items[0].type != ty::pointer) return 0;
  return ds_dirf(self, selector, static_cast<const OutputPathNode*>(items[0].v.ptr));
}

// gvar: item 0 receives the descriptor list, 1 is the request, 2 the view's count.
Status ds_gvar(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3) return st::bad_item;
  DsVarList* list = nullptr;
  Status s = ds_common_variables(self, static_cast<DataSetRequest*>(items[1].v.ptr), item_int(items[2]), &list);
  // The item is written on failure too, so it holds null whenever ds_common_variables set no list.
  items[0].v.ptr = list;
  return s;
}

// What the server sends every destination and this one has nothing to do for.
Status ds_accept(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// Where selectors share a method, the method tells them apart itself. ds_term tests only for init
// and term, so any other selector bound to it would run as a run-group end.
constexpr Method kMethods[] = {
    {sel::presentation, ds_presentation, Bind::instance},
    {sel::dataset, ds_dataset, Bind::instance},
    {sel::add_output, ds_add_output, Bind::instance},
    {sel::sel, ds_sel_method, Bind::instance},
    {sel::init, ds_term, Bind::instance},
    {sel::term, ds_term, Bind::instance},
    {sel::end_run, ds_term, Bind::instance},
    {sel::directory_start, ds_dirf_method, Bind::instance},
    {sel::dirf, ds_dirf_method, Bind::instance},
    {sel::init_var, ds_gvar, Bind::instance},
    {sel::printit, ds_printit, Bind::instance},
    {sel::delete_, ds_delete, Bind::instance},
    {sel::setup, ds_accept, Bind::instance},
    {sel::page, ds_accept, Bind::instance},
    {sel::title, ds_accept, Bind::instance},
    {sel::event, ds_accept, Bind::instance},
    {sel::end_output, ds_accept, Bind::instance},
    {sel::unnamed_root_declared, ds_accept, Bind::instance},
    {sel::lockit, ds_accept, Bind::instance},
    {sel::unlock, ds_accept, Bind::instance},
    {sel::bygroup, ds_accept, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

// Null while there is no session, so the result must be checked before anything is sent to it.
Object* ds_server(const DsOdaData* d) { return d->base.session ? d->base.session->server.object : nullptr; }

Status datodal(ClassRequest* request) {
  return setup_class(request, {"DS", "ODA", "YOL.ODA", kModules, {}, sizeof(DsOdaData), 0x801}, kMethods);
}
