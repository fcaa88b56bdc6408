// YOL.OS_MANAGER `ptype` (103): what kind of item a template name stands for
// in the first store that holds it, without restoring it.
#include <algorithm>
#include <cstring>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/stores/os_manager.h"
#include "yol/stores/template_lookup.h"

namespace {
struct PtypeOptions {
  std::string_view library, member;
  bool has_member = false;
  bool no_link_texts = false;
};

PtypeOptions read_options(int32_t count, const AttributeItem* items) {
  PtypeOptions o;
  for (int32_t i = 4; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::library) o.library = osm_item_text(it);
    if (it.id == attr::member) o.member = osm_item_text(it), o.has_member = true;
    if (it.id == attr::link_texts_off) o.no_link_texts = osm_item_int(it) != 0;
  }
  return o;
}

// A copy of a text in the session's pool, as a counted-text item (empty when
// it cannot be had).
AttributeItem session_text(OsManagerData* d, const char* text, int32_t length) {
  SessionControlBlock* b = d->yol.session;
  Pool* pool = b ? b->block_pool : nullptr;
  length = std::clamp(length, 0, 0xFFFF);
  char* copy = length > 0 && text ? static_cast<char*>(pool_alloc(pool, length)) : nullptr;
  if (!copy) return item_text(attr::positional, {});
  std::memcpy(copy, text, static_cast<size_t>(length));
  return item_text(attr::positional, std::string_view(copy, static_cast<size_t>(length)));
}

// Step 3: the answers for the item found.
void answer(OsManagerData* d, const StoreInfo& info, const PtypeOptions& o, AttributeItem* items) {
  items[1] = item_i32(attr::positional, info.kind);
  if (info.kind == is_kind::link && !o.no_link_texts) {
    items[2] = session_text(d, info.target, info.target_length);
    items[3] = session_text(d, info.label, info.label_length);
  } else if (info.kind == is_kind::directory) {
    items[2] = item_i32(attr::positional, item_record_kind(info.info, info.info_length, info.entry_type));
  }
}

// Asks one store for the name; 0 when it holds it.
Status ask(PathEntry* e, const std::string& name, StoreInfo* info) {
  std::string path;
  Status s = template_item_path(name, e->separator, &path);
  if (failed(s)) return s;
  return xysinfo(e->store, info, path.data(), size32(path.size()), 0, 0x43a);
}

Status not_found(const std::string& name) {
  wrmksub({name});
  return osmst::store_not_found;
}

Status ptype_in(OsManagerData* d, const std::string& name, const PtypeOptions& o, AttributeItem* items) {
  StoreInfo info{};
  if (o.has_member) {
    PathEntry only{};
    Status s = osm_fill_entry(&only, o.library, o.member, osaccess::read, '.');
    if (!failed(s)) s = osm_open_entry(&only, false);
    if (!failed(s)) s = ask(&only, name, &info);
    if (!failed(s)) answer(d, info, o, items);  // before the close: info points into the store's handle
    osm_close_entry(&only, 0);
    return status_is(s, is_st::not_found) ? not_found(name) : s;
  }
  for (PathEntry* e = d->first; e; e = e->next) {
    if (failed(osm_ensure_readable(e)) || failed(ask(e, name, &info))) continue;
    answer(d, info, o, items);
    return 0;
  }
  return not_found(name);
}
}  // namespace

Status osm_ptype(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard traced(self, context, selector);
  if (count < 4 || items[0].type != ty::text) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  const std::string name(items[0].text_view());
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  return ptype_in(d, name, read_options(count, items), items);
}
