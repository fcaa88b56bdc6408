// Headers, pools, page lists and title sets of a growing document.
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/tree_internal.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kStrings[] = "_strings_";
constexpr char kBundle[] = "_bundle_";
constexpr int64_t kRecordVersion = 4;

std::string pool_path(std::string_view pool) { return std::string(pool); }

// The number of lines in the 944 items: every entry of every list, null or not.
int32_t line_count(const Items& in, int16_t id) {
  int32_t n = 0;
  for (const AttributeItem& it : in)
    if (it.id == id) n += size32(list_of(it).size());
  return n;
}

// The member holds the version and line count, then one byte per line: 1 followed by the title
// object, or 0 for an entry without one. Three entries with the middle one null give count 3 and
// flags 1, 0, 1, so a blank line keeps its place. lines must come from line_count for the same id,
// or count and flags disagree.
Status write_bundle(IsHandle dir, StringTable* table, const Items& in, int16_t id, int32_t lines) {
  IsHandle m = 0;
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(system_item_header(), bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = kDocEntryShortHeaderSize;
  Status s = xysopen(dir, &m, kBundle, sizeof kBundle - 1, nullptr, is_kind::member, is_access::write_new, &record);
  if (failed(s)) return s;
  s = xyswrit(m, "li", kRecordVersion, lines);
  for (const AttributeItem& it : in) {
    if (it.id != id) continue;
    for (const AttributeItem& line : list_of(it)) {
      // This leaves only the current list; a later one stops at its first line too, so the first
      // failure survives to the end.
      if (failed(s)) break;
      Object* title = line.type == ty::object ? line.v.obj : nullptr;
      s = xyswrit(m, "b", title ? 1 : 0);
      if (!failed(s) && title) s = yolv::yolstob(m, title, table);
    }
  }
  Status c = xysclos(m, 0);
  return failed(s) ? s : c;
}

Status write_page(IsHandle m, const PendingPage& page) {
  Status s = xyswrit(m, "i", size32(page.items.size()));
  for (size_t i = 0; i < page.items.size() && !failed(s); ++i) {
    const AttributeItem it = page.item(i);
    s = yolv::yolstpb(m, &it, nullptr);
  }
  return s;
}
}  // namespace

PendingPage PendingPage::of(std::span<const AttributeItem> given) {
  PendingPage page;
  for (const AttributeItem& it : given) {
    AttributeItem kept = it;
    page.texts.emplace_back(it.type == ty::text ? it.text_view() : std::string_view{});
    // Growing texts can move its strings, and short ones hold their characters inside, so a
    // pointer stored now could dangle. It stays null until item() sets it.
    if (it.type == ty::text) kept.p.text = nullptr;
    page.items.push_back(kept);
  }
  return page;
}

// The returned item borrows its characters from texts, so it is usable only while this page exists
// and is not moved.
AttributeItem PendingPage::item(size_t i) const {
  AttributeItem it = items[i];
  if (it.type == ty::text) it.p.text = texts[i].data();
  return it;
}

ItemRef entry_ref(const PathOpen& p, const OutputPathNode* node) {
  // The root has no name or copy number; doc_make_label tests the root mark to reset label_read.
  if (!node || node->name_length == 0) return {p.store, {}, 0, true};
  return {holder_of(p, node), std::string(output_path_name(node), size_t(node->name_length)),
          node->current_dir_number, false};
}

ItemRef entry_member(IsHandle dir, int32_t number) { return {dir, kEntryMember, number, false}; }

ItemRef pool_ref(const PathOpen& p, std::string_view pool, int32_t number) {
  return {p.store, pool_path(pool), number, false};
}

Status read_header(const ItemRef& r, doc_entry_ext* h) { return get_header(r.dir, r.c_name(), r.length(), r.number, h); }

// The whole header is replaced, so callers must pass a complete one: store_output starts from what
// object_of read. write_key changes a single key.
Status write_header(const DocumentData* d, const ItemRef& r, const doc_entry_ext& h) {
  Status s = verify_write(d);
  if (failed(s)) return s;
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(h, bytes);
  OpenRecord block{};
  block.info = bytes;
  block.info_length = kDocEntryHeaderSize;
  // The root's rewrite keeps the entry_type stored in "_storetype_".
  return docattu(d, r.dir, r.c_name(), r.length(), r.number, is_attr::info, &block);
}

Status write_key(const DocumentData* d, const ItemRef& r, int32_t index, int32_t value) {
  return put_key(d, r.dir, r.c_name(), r.length(), r.number, index, value);
}

Status pool_incr(const PathOpen& p, std::string_view pool, int32_t number) {
  // Zero or less means nothing is held, so callers can pass unset keys untested, as
  // new_pooled_object does with its system title numbers.
  if (number <= 0) return 0;
  const std::string path = pool_path(pool);
  return yolv::docincr(p.store, path.c_str(), int32_t(path.size()), number);
}

Status pool_decr(const PathOpen& p, std::string_view pool, int32_t number) {
  if (number <= 0) return 0;
  const std::string path = pool_path(pool);
  return yolv::docdecr(p.store, path.c_str(), int32_t(path.size()), number);
}

bool pool_exists(const PathOpen& p, std::string_view pool, int32_t number) {
  const std::string path = pool_path(pool);
  StoreInfo info{};
  return !failed(xysinfo(p.store, &info, path.c_str(), int32_t(path.size()), number, is_info::kind));
}

// number goes in as -1 to ask for a new copy and comes back as the copy number made. Without full,
// the system item header is written in its short length. The caller closes the handle and counts
// the use, as new_pooled_object does.
Status pool_new(const PathOpen& p, std::string_view pool, int32_t kind, const doc_entry_ext* full, IsHandle* handle,
                int32_t* number) {
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(full ? *full : system_item_header(), bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = full ? kDocEntryHeaderSize : kDocEntryShortHeaderSize;
  const std::string path = pool_path(pool);
  *number = -1;
  return xysopen(p.store, handle, path.c_str(), int32_t(path.size()), number, kind, is_access::write_new, &record);
}

std::string item_text_of(Object* strings, const AttributeItem& it) {
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type != ty::handle || !it.v.ptr) return {};
  const char* text = nullptr;
  int32_t length = 0;
  // A failed lookup gives the same empty string as an empty text.
  if (failed(yolv::yolgstr(strings, static_cast<StringHandle>(it.v.ptr), &text, &length)) || !text) return {};
  return std::string(text, size_t(length));
}

// The span views the item's own array and must not outlive it. Anything but a list gives an empty
// span, so loops simply skip it.
std::span<AttributeItem> list_of(const AttributeItem& item) {
  if (item.type != ty::list || !item.p.items) return {};
  return {item.p.items, item.v.counted.len};
}

Status open_string_table(Object* strings, IsHandle dir, int32_t mode, StringTable** table) {
  AttributeItem items[4] = {item_ptr(attr::positional, nullptr), item_stream(attr::positional, dir),
                            item_text(attr::positional, kStrings), item_i32(attr::positional, mode)};
  Status s = send(strings, sel::string_table, items);
  *table = static_cast<StringTable*>(items[0].v.ptr);
  // Success without a table becomes stream_unreadable, so a caller that sees success has a table.
  return !failed(s) && !*table ? st::stream_unreadable : s;
}

// Success may come with a null table here, when the directory has no strings member, so callers
// must test the table as well as the status.
Status open_stored_strings(Object* strings, IsHandle dir, StringTable** table) {
  Status s = open_string_table(strings, dir, 1, table);
  if (!status_is(s, st::stream_unreadable)) return s;
  // The string manager answers the same for a member it cannot read and one
  // that is not there: only the second is a directory without strings.
  StoreInfo info{};
  const Status held = xysinfo(dir, &info, kStrings, int32_t(sizeof kStrings - 1), 0, 0);
  return status_is(held, is_st::not_found) ? 0 : s;
}

Status close_string_table(Object* strings, StringTable* table) {
  // Lets callers close unconditionally, even after a failed open.
  if (!table) return 0;
  AttributeItem release = item_ptr(attr::positional, table);
  return send(strings, sel::del_string_table, release);
}

Status persist_pages(PathOpen& p, DocumentState& state, int32_t* number) {
  *number = 0;
  std::vector<PendingPage>& pages = state.pending_pages;
  if (pages.empty()) return 0;
  IsHandle m = 0;
  Status s = pool_new(p, docpool::pages, is_kind::member, nullptr, &m, number);
  if (failed(s)) return s;
  s = xyswrit(m, "li", kRecordVersion, size32(pages.size()));
  for (const PendingPage& page : pages) {
    if (failed(s)) break;
    s = write_page(m, page);
  }
  Status c = xysclos(m, 0);
  if (failed(s) || failed(c)) return failed(s) ? s : c;
  // The queue is emptied only once write and close have both succeeded: a failure keeps the pages
  // pending, and a success gives them to one pooled object only.
  pages.clear();
  return 0;
}

// A list of nulls still makes a set, since line_count includes them; no lines at all succeed with
// number 0. The use is not counted here: take_title_set and take_notes do that.
Status store_titles(PathOpen& p, Object* strings, const Items& in, int16_t list_id, int32_t* number) {
  *number = 0;
  const int32_t lines = line_count(in, list_id);
  if (lines == 0) return 0;
  IsHandle dir = 0;
  Status s = pool_new(p, docpool::titles, is_kind::directory, nullptr, &dir, number);
  if (failed(s)) return s;
  StringTable* table = nullptr;
  s = open_string_table(strings, dir, 2, &table);
  if (!failed(s)) s = write_bundle(dir, table, in, list_id, lines);
  // The table was opened on dir, so it is released before dir closes. Both steps run after a
  // failure too, and the earliest failure is returned.
  Status t = close_string_table(strings, table);
  Status c = xysclos(dir, 0);
  if (failed(s)) return s;
  return failed(t) ? t : c;
}

Pool* answer_pool(const Items& in, Object* document) {
  const auto* task = static_cast<const TaskContext*>(in.ptr(attr::task_context));
  // The calling task's pool comes first; the document's own is the fallback.
  if (task && task->pool) return task->pool;
  return document ? document->pool : nullptr;
}

Status answer_pool_text(AttributeItem* item, Pool* pool, std::string_view text) {
  if (!item) return 0;
  // The extra byte is for the terminator: "abc" takes 4 bytes while the item's text has length 3.
  // The copy lives in the pool, so the answer does not depend on the caller's string.
  char* copy = static_cast<char*>(pool_alloc(pool, int64_t(text.size()) + 1));
  if (!copy) return docst::no_memory;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  *item = item_text(item->id, std::string_view(copy, text.size()));
  return 0;
}
