// YOL.OS_MANAGER `list` (598) and `list_all` (2279): a store's templates,
// folders and links to a collection, as a listing table, or as source.
#include "yol/stores/template_listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/include/string_services.h"
#include "yol/stores/template_listing_internal.h"

namespace {
// Lists the contents of one template store, or of each store on the manager's path in turn.
// osm_list opens the store and hands a ListingState to list_store, which walks it, closes it and
// passes the gathered entries to deliver; there they are sorted, numbered and sent to a collection
// or a table. osm_list_all repeats that by sending `list` once per path entry, carrying the
// collection item from call to call. The entries and their texts live in the state's pool, so
// delivery must be over before list_store frees it.
constexpr int32_t kListingMessages = 139;
constexpr int32_t kNothingListed = 14;
constexpr Status kNoStoreListed = st::make(0x8001F8A1u);

// The items of `list` from item 3 on.
struct ListOptions {
  int32_t sort = 0;
  int32_t columns = 0;
  Object* manager = nullptr;
  AttributeItem* collection = nullptr;  // the caller's item 189
  Object* source = nullptr;
  int32_t source_value = 0;
  bool follow_links = false;
};

Object* object_of(const AttributeItem& it) { return it.type == ty::object ? it.v.obj : nullptr; }

// Items may come in any order; when an id is repeated, the last one counts.
ListOptions read_options(int32_t count, AttributeItem* items, int32_t first) {
  ListOptions o;
  for (int32_t i = first; i < count; ++i) {
    AttributeItem& it = items[i];
    switch (it.id) {
      case attr::list_sort:
        o.sort = osm_item_int(it);
        break;
      case attr::list_columns:
        o.columns = osm_item_int(it);
        break;
      case attr::manager:
        o.manager = object_of(it);
        break;
      case attr::collection:
        // Keeps the item, not just its object, because to_collection writes the collection back
        // into it.
        o.collection = object_of(it) ? &it : nullptr;
        break;
      case attr::list_source:
        o.source = object_of(it);
        break;
      case attr::source_value:
        o.source_value = osm_item_int(it);
        break;
      case attr::follow_links:
        o.follow_links = osm_item_int(it) != 0;
        break;
      default:
        break;  // 132, 284, 2278 and others have no effect
    }
  }
  return o;
}

// The starting level as an item path: "\" between levels, "\" alone for the whole store.
std::string start_path(std::string_view level) {
  if (level.empty()) return "\\";
  std::string path(level);
  std::replace(path.begin(), path.end(), '.', '\\');
  return path;
}

// Each entry as a collection row, in order; the collection then goes back into item 189.
Status to_collection(ListingState& s, AttributeItem* item) {
  Object* collection = item->v.obj;
  for (ListingEntry* e : s.entries) {
    // The row outlives the listing, so it comes from the collection's pool, not from s.pool.
    auto* row = static_cast<ListingRow*>(pool_alloc(collection->pool, sizeof(ListingRow)));
    if (!row) return st::out_of_memory;
    row->path = yoltxt(e->path.text, e->path.length);
    row->created = e->created;
    std::memcpy(row->type, e->type_text, sizeof row->type);
    row->store = *s.store;
    // The copied path entry must carry no link or store handle of the original, which is local to
    // osm_list.
    row->store.next = nullptr;
    row->store.store = 0;
    AttributeItem it = item_of(attr::positional, ty::v64);
    it.v.ptr = row;
    if (Status st = send(collection, sel::add, it); failed(st)) {
      // A refused row still belongs to this function; rows added before it stay in the collection.
      pool_free(collection->pool, row);
      return st;
    }
  }
  *item = item_obj(attr::collection, collection);
  return 0;
}

// The listing table: its heading, columns and rows. A failure after the
// output was made ends it without delivering it.
Status to_table(ListingState& s, ListingTable& table, const ListingHeading& heading, int32_t columns) {
  Status st = table.begin(heading);
  for (const ListingColumn& c : listing_columns(s, columns))
    if (!failed(st)) st = table.column(c);
  if (!failed(st)) st = table.open_rows();
  for (ListingEntry* e : s.entries)
    if (!failed(st)) st = table.row(e);
  return failed(st) ? st : table.close_rows();
}

// For an empty level and sort -4 the heading reads filter *, SIZE, DESCENDING; sort 0 gives PATH,
// ASCENDING.
ListingHeading heading_of(const ListingState& s, std::string_view level, int32_t sort) {
  return {osm_shown_library(*s.store), osm_entry_member(*s.store), level.empty() ? "*" : std::string(level),
          listing_sort_name(sort), sort < 0 ? "DESCENDING" : "ASCENDING"};
}

// Where the entries go, in their order.
Status deliver(ListingState& s, const ListOptions& o, std::string_view level) {
  listing_sort(s, o.sort);
  int32_t row = 0;
  // Numbered after sorting, so that Obs counts in output order.
  for (ListingEntry* e : s.entries) e->row = ++row;
  // A collection wins over an output manager: with both given, no table is made, and an empty
  // listing logs no message.
  if (o.collection) return to_collection(s, o.collection);
  if (o.manager && !s.entries.empty()) {
    std::unique_ptr<ListingTable> table = listing_output_table(o.manager);
    return to_table(s, *table, heading_of(s, level, o.sort), o.columns);
  }
  // In source form there are no entries, so the count of written sources tells whether something
  // was found.
  if (s.entries.empty() && s.sources == 0)
    xpmlog(kListingMessages, kNothingListed, {osm_entry_library(*s.store), osm_entry_member(*s.store)});
  return 0;
}

// The walk and the delivery, with the store open.
Status list_store(ListingState& s, const ListOptions& o, std::string_view level) {
  s.pool = wmrpc(0, 1024, 0, s.context);
  if (!s.pool) return st::out_of_memory;
  Status st = listing_walk(s, start_path(level));
  // Whatever else stopped the walk is reported as store_not_found, after the starting level has
  // gone to wrmksub; out of memory keeps its own status.
  if (failed(st) && !status_is(st, st::out_of_memory)) {
    wrmksub({std::string(level)});
    st = osmst::store_not_found;
  }
  // The store can be closed before delivery because the entries hold their own copies of the
  // texts.
  osm_close_entry(s.store, 0);
  if (!failed(st)) st = deliver(s, o, level);
  xmpoold(s.pool);
  return st;
}
}  // namespace

Status osm_list(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  const std::string_view level = osm_item_text(items[0]);
  const std::string_view library = osm_item_text(items[1]), member = osm_item_text(items[2]);
  if (library.empty() && member.empty()) return 0;
  const ListOptions o = read_options(count, items, 3);
  if (Status s = osm_close_stores(d); failed(s)) return s;
  PathEntry store{};
  Status s = osm_fill_entry(&store, library, member, osaccess::read, '.');
  if (!failed(s)) s = osm_open_entry(&store, false);
  if (failed(s)) return s;
  ListingState state;
  state.context = host_current_context();
  state.store = &store;
  state.source = o.source;
  state.source_value = o.source_value;
  state.follow_links = o.follow_links;
  s = list_store(state, o, level);
  // Also covers the return from list_store before its own close, when no pool could be made.
  osm_close_entry(&store, 0);
  return s;
}

Status osm_list_all(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  // Still held while `list` is sent below, and osm_list locks the same object's data again, so
  // OsmLock has to allow nesting.
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (Status s = osm_close_stores(d); failed(s)) return s;
  // The items passed on to `list`, the collection last.
  std::vector<AttributeItem> passed;
  AttributeItem* collection = nullptr;
  // Collected id by id instead of in the caller's order, so that the collection ends up last,
  // where passed.back() and call.back() find it.
  for (int16_t id : {attr::list_columns, attr::manager, attr::string_manager, attr::list_sort, attr::list_source,
                     attr::source_value, attr::follow_links, attr::collection})
    for (int32_t i = 1; i < count; ++i)
      if (items[i].id == id) {
        passed.push_back(items[i]);
        if (id == attr::collection) collection = &items[i];
      }
  bool listed = false;
  for (PathEntry* e = d->first; e; e = e->next) {
    const std::string library = osm_entry_library(*e), member = osm_entry_member(*e);
    std::vector<AttributeItem> call = {items[0], item_text(attr::positional, library), item_text(attr::positional, member)};
    call.insert(call.end(), passed.begin(), passed.end());
    // A store that fails does not stop the loop. One success is enough for status 0, and a store
    // with nothing in it counts as a success.
    listed |= !failed(wobmth(self, nullptr, sel::list, size32(call.size()), call.data()));
    if (collection) passed.back() = call.back();  // the collection as it came back
  }
  if (collection) *collection = passed.back();
  return listed ? 0 : kNoStoreListed;
}
