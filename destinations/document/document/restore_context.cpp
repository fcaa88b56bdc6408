// restore_context: the context kept with a stored output or note read back
// for a caller: whether page breaks were kept before (435) and after (3349)
// it, its title sets (2728 template titles, 2588 its titles, 2589 its
// footnotes) as restored title objects, and its system TITLE (944) and
// FOOTNOTE (2729) lines as string handles. Each out item is a list whose
// length is the room the caller gives; it comes back holding the number of
// elements filled.
#include <algorithm>
#include <string>
#include <utility>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/restore_internal.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/document/tree_methods.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNotStored = st::make(0x801221BBu);  // the entry holds no stored object
constexpr Status kDamaged = st::make(0x801221C2u);
constexpr char kBundle[] = "_bundle_";

std::span<AttributeItem> slots(AttributeItem* item) {
  if (!item || item->type != ty::list || !item->p.items) return {};
  return {item->p.items, item->v.counted.len};
}

void filled(AttributeItem* item, int32_t n) {
  if (item && item->type == ty::list) item->v.counted.len = static_cast<uint16_t>(n);
}

// System lines into the caller's slots as string handles (restore_systitles).
Status restore_systitles(PathOpen& p, int32_t number, AttributeItem* item) {
  std::span<AttributeItem> room = slots(item);
  filled(item, 0);
  if (number <= 0 || room.empty()) return 0;
  IsHandle m = 0;
  TaggedCursor c;
  int32_t count = 0;
  Status s = read_pool_record(p.store, docpool::systitles, number, &m, &c, &count);
  const int32_t fill = std::min<int32_t>(count, int32_t(room.size()));
  for (int32_t i = 0; i < fill && !failed(s); ++i) {
    std::string_view line;
    if (c.read_counted_text(&line) != 0) {  // a length past the member is damage
      s = kDamaged;
      break;
    }
    answer_typed(room[size_t(i)], ty::handle);
    room[size_t(i)].v.ptr = yolv::yolstxt(p.data->string_manager, line.data(), int32_t(line.size()));
  }
  if (m) xysclos(m, 0);
  if (failed(s)) return kDamaged;
  filled(item, fill);
  return 0;
}

void answer_flag(AttributeItem* item, bool on) {
  if (!item) return;
  answer_typed(*item, ty::flag);
  item->p.flag = on ? 1 : 0;
}

Status fill_context(PathOpen& p, Items in, Pool* pool) {
  doc_entry_ext entry{};
  decode_doc_entry_ext(p.path->entry_header, &entry);
  if (!(entry.type_flags & doctype::object) || entry.keys[objkey::meta] <= 0) return kNotStored;
  doc_entry_ext h{};
  Status s = read_header(pool_ref(p, docpool::objs, entry.keys[objkey::meta]), &h);
  if (failed(s)) return s;
  answer_flag(in.find(attr::pages_before), h.keys[objkey::pages_before] != 0);
  answer_flag(in.find(attr::pages_after), h.keys[objkey::pages_after] != 0);
  const std::pair<int16_t, int32_t> titles[] = {{attr::template_titles, objkey::template_titles},
                                                {attr::first_note_list, objkey::titles},
                                                {attr::second_note_list, objkey::footnotes}};
  for (const auto& [id, key] : titles)
    if (!failed(s)) s = restore_titles(p, h.keys[key], pool, in.find(id));
  if (!failed(s)) s = restore_systitles(p, h.keys[objkey::system_titles], in.find(attr::system_titles));
  if (!failed(s)) s = restore_systitles(p, h.keys[objkey::system_footnotes], in.find(attr::system_footnotes));
  return s;
}
}  // namespace

// A member read whole, and a cursor over it (valid while the handle is open).
Status read_whole(IsHandle dir, const char* name, int32_t length, int32_t number, IsHandle* m, TaggedCursor* cursor) {
  OpenRecord record{};
  int32_t n = number;
  Status s = xysopen(dir, m, name, length, number ? &n : nullptr, is_kind::member, is_access::read | is_access::whole,
                     &record);
  if (failed(s)) return s;
  *cursor = TaggedCursor(record.buffer, record.length);
  return 0;
}

Status read_pool_record(IsHandle store, std::string_view pool, int32_t number, IsHandle* m, TaggedCursor* cursor,
                        int32_t* count) {
  const std::string path(pool);
  Status s = read_whole(store, path.c_str(), int32_t(path.size()), number, m, cursor);
  return failed(s) ? s : record_count(*cursor, count);
}

// The count of a record ("li": 4 and the count), bounded by what is left of
// the member: a negative or huge count is damage, never a size.
Status record_count(TaggedCursor& c, int32_t* count) {
  int64_t version = 0;
  if (c.read_i64(&version) != 0 || c.read_i32(count) != 0) return docst::damaged;
  return *count < 0 || *count > c.remaining() ? kDamaged : 0;
}


Status restore_titles(PathOpen& p, int32_t number, Pool* pool, AttributeItem* item) {
  std::span<AttributeItem> room = slots(item);
  for (AttributeItem& slot : room) answer_obj(slot, nullptr);
  filled(item, 0);
  if (number <= 0 || room.empty()) return 0;
  const std::string path(docpool::titles);
  IsHandle dir = 0, m = 0;
  int32_t n = number;
  Status s = xysopen(p.store, &dir, path.c_str(), int32_t(path.size()), &n, is_kind::directory, is_access::read,
                     nullptr);
  TaggedCursor c;
  if (!failed(s)) s = read_whole(dir, kBundle, sizeof kBundle - 1, 0, &m, &c);
  int32_t count = 0;
  if (!failed(s)) s = record_count(c, &count);
  StringTable* table = nullptr;
  if (!failed(s)) {
    s = open_stored_strings(p.data->string_manager, dir, &table);  // titles may hold no strings
  }
  const int32_t fill = std::min<int32_t>(count, int32_t(room.size()));
  for (int32_t i = 0; i < fill && !failed(s); ++i) {
    uint8_t present = 0;
    if (c.read_byte(&present) != 0) s = kDamaged;
    Object* title = nullptr;
    if (!failed(s) && present) s = yolv::yolrsob(&c, pool, &title, table, p.document, nullptr);
    if (!failed(s)) answer_obj(room[size_t(i)], title);
  }
  close_string_table(p.data->string_manager, table);
  if (dir) xysclos(dir, 0);
  if (failed(s)) return kDamaged;
  filled(item, fill);
  return 0;
}

Status doc_restore_context(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Items in(count, items);
  PathOpen p;
  p.document = self;
  p.data = d;
  Status s = open_item_path(p, in.at(0), pathaccess::read);
  Pool* pool = static_cast<Pool*>(in.ptr(attr::template_pool));
  if (!failed(s)) s = fill_context(p, in, pool ? pool : self->pool);
  if (failed(s)) path_failure(p.data, p.path, s);
  close_path(p, false);
  return s;
}
