// What other components ask of the results tree: `query_link` (457) answers
// what a results directory holds (its file texts, data set, document, pages
// and graphs); `query_docobj` (3978) hands out an object of an open
// destination.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/output/results/results_tree.h"

namespace {
// A text answer and the member (and which of its texts) it comes from.
struct LinkText {
  int16_t id;
  const char* member;
  // Zero-based position among the member's counted texts, so 1 picks the second text and needs a
  // member with at least two.
  int32_t index;
};

// Two rows may name the same member with different positions. The member is then opened and read
// once for each row the caller asks for.
const LinkText kLinkTexts[] = {
    {attr::link_html, "_html_", 0},
    {attr::link_document_store, "_document_", 0},
    {attr::link_document_path, "_document_", 1},
    {attr::link_internal_document, "_internal_document_", 0},
    {attr::link_internal_document_path, "_internal_document_", 1},
    {attr::link_rtf, "_rtf_", 0},
    {attr::link_postscript, "_pso_", 0},
    {attr::link_pdf, "_pdf_", 0},
    {attr::link_pcl, "_pcl_", 0},
    {attr::link_measured, "_measured_", 0},
    {attr::link_csv, "_csv_", 0},
    {attr::link_sheet, "_xls_", 0},
    {attr::link_wml, "_wml_", 0},
    {attr::link_latex, "_latex_", 0},
    {attr::link_xml, "_xml_", 0},
    {attr::link_xml_second, "_xml_", 1},
    {attr::link_image, "_image_", 0},
    {attr::link_image_second, "_image_", 1},
};

// 8 bytes of library name, a 2-byte length and 32 bytes of member name: 8 + 2 + 32 = 42.
constexpr int32_t kDatasetRecord = 42;

// The texts of a member (or of the member a link leads to), in order.
Status member_texts(IsHandle dir, const char* member, std::vector<std::string>* texts) {
  IsHandle h = 0;
  const auto length = static_cast<int32_t>(std::strlen(member));
  StoreInfo info{};
  Status s = xysinfo(dir, &info, member, length, 0, 0);
  if (failed(s)) return s;
  if (info.kind == is_kind::link) {
    // A link member holds the store path of its target copy.
    const std::string target(info.target, static_cast<size_t>(info.target_length));
    // The target path is resolved from the same directory handle as the link itself, and only this
    // one step is followed.
    s = xysopen(dir, &h, target.c_str(), size32(target.size()), nullptr, is_kind::member,
                is_access::read, nullptr);
  } else {
    s = xysopen(dir, &h, member, length, nullptr, is_kind::member, is_access::read, nullptr);
  }
  if (failed(s)) return s;
  // Each text is a count and then that many bytes. The end status is accepted only where a count
  // would start; an end inside a text becomes stream_unreadable. Texts read before a failure stay
  // in the vector, so callers must check the status before using them.
  while (true) {
    int32_t n = 0;
    s = xysread(h, "i", &n);
    if (s != 0) break;
    if (n < 0 || n > kIsMaxMember) {
      s = st::stream_unreadable;
      break;
    }
    std::string t(static_cast<size_t>(n), '\0');
    // A zero count skips the read and leaves s at 0 from the count, so an empty text still takes
    // its place and later positions do not shift.
    if (n > 0) s = xysread(h, "*c", n, t.data());
    if (s != 0) {
      s = failed(s) ? s : st::stream_unreadable;
      break;
    }
    texts->push_back(std::move(t));
  }
  xysclos(h, 1);
  return status_is(s, is_st::end) ? 0 : s;
}

// The copy comes from the caller's pool because the text must outlive the local vector it was read
// into. The whole text and a terminating zero are copied, but the 16-bit length stops at 65535: a
// text of 70000 bytes is stored in full and reported as 65535.
Status answer_text(AttributeItem& item, Pool* pool, const std::string& text) {
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  item.type = ty::text;
  item.p.text = copy;
  item.v.counted.len = static_cast<uint16_t>(std::min<size_t>(text.size(), UINT16_MAX));
  item.v.counted.cap = item.v.counted.len;
  item.status = 0;
  return 0;
}

// Builds the fixed record, blank-padded and with only the first letter of each name in upper case.
// WORK and CLASS give "Work" plus four blanks at 0, the big-endian length 5 at 8, and "Class" at
// 10. Longer names are cut to 8 and 32 bytes.
void dataset_record(uint8_t* out, const std::string& library, const std::string& member) {
  auto name_case = [](std::string t) {
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(t[i]))
                                      : std::tolower(static_cast<unsigned char>(t[i])));
    return t;
  };
  std::memset(out, ' ', kDatasetRecord);
  const std::string lib = name_case(library), mem = name_case(member);
  std::memcpy(out, lib.data(), std::min<size_t>(lib.size(), 8));
  const auto n = static_cast<uint16_t>(std::min<size_t>(mem.size(), 32));
  be::store16(out + 8, n);
  std::memcpy(out + 10, mem.data(), n);
}

// Blanks go only into the three name areas at 8, 18 and 52. The lengths at 16 and 50 stay zero,
// and so do the first bytes, which append_graph uses as the pointer to the next record; zero there
// ends the chain.
void clear_graph_record(uint8_t* r) {
  std::memset(r, 0, kGraphRecordSize);
  std::memset(r + 8, ' ', 8);
  std::memset(r + 18, ' ', 32);
  std::memset(r + 52, ' ', 32);
}

// A null pointer here means the caller did not ask for that answer, so each use tests it first.
// first_graph points at the caller's own record, while chained records are allocated from pool.
struct LinkAnswers {
  AttributeItem* kinds = nullptr;  // 103
  AttributeItem* first = nullptr;  // 440
  AttributeItem* last = nullptr;   // 458
  AttributeItem* chain = nullptr;  // 533
  uint8_t* first_graph = nullptr;  // 534
  Pool* pool = nullptr;            // of item 139's context
};

// Adds one graph record to the end of the chain. The first goes into the caller's item, and later
// ones are linked through the leading bytes of the record before. Linking comes after the record
// is filled, so a failed read leaves the chain ending at the last good record.
Status append_graph(ServerData* d, LinkAnswers& a, int64_t number, uint8_t** tail) {
  if (!a.chain || !a.pool) return 0;
  auto* r = static_cast<uint8_t*>(pool_alloc(a.pool, kGraphRecordSize));
  if (!r) return st::out_of_memory;
  clear_graph_record(r);
  Status s = results_getgraph(d, number, r);
  if (failed(s)) return s;
  if (*tail) std::memcpy(*tail, &r, sizeof r);
  else a.chain->v.ptr = r, a.chain->type = ty::pointer;
  *tail = r;
  return 0;
}

// Answers from the directory's range of page table entries, where first_page is included,
// last_page is excluded and each pair takes two entries. A range from 98 to 104 covers the pairs
// at 98, 100 and 102, and the cursor moves from copy 1 to copy 2 at entry 100.
Status page_range(ServerData* d, IsHandle dir, LinkAnswers& a) {
  DirectoryInfo info;
  bool has = false;
  Status s = read_directory_info(dir, &info, &has);
  if (failed(s) || !has || info.first_page == dirinfo::none || info.first_page < 0) return s;
  PageCursor cursor(d);
  int64_t* pair = cursor.at(info.first_page, &s);
  // An unreadable first pair is not passed on as an error; the page numbers keep the dirinfo::none
  // set by the caller.
  if (!pair) return 0;
  const int32_t kind = pair[0] == kEmptyEntry ? 255 : pair[0] == kGraphEntry ? 2 : 1;
  if (a.kinds) answer_i32(*a.kinds, kind);
  // The first pair alone answers when the range is still open, when one graph record was asked
  // for, or when the range is too short to hold a second pair and no chain is wanted.
  const bool single = info.last_page == dirinfo::open || a.first_graph ||
                      (info.last_page - info.first_page <= 1 && !a.chain);
  if (single) {
    if (kind == 1) {
      if (a.first) answer_i64(*a.first, pair[0]);
      if (a.last) answer_i64(*a.last, info.last_page == dirinfo::open ? dirinfo::open : pair[1]);
    } else if (kind == 2 && a.first_graph) {
      return results_getgraph(d, pair[1], a.first_graph);
    }
    return 0;
  }
  int32_t kinds = 0;
  uint8_t* tail = nullptr;
  // The bound on page_entries keeps the walk within the entries in use, even if the directory
  // names a later end.
  for (int64_t i = info.first_page; i < info.last_page && i < d->page_entries; i += 2) {
    pair = cursor.at(i, &s);
    if (!pair) return s;
    if (pair[0] == kGraphEntry) {
      kinds |= 2;
      s = append_graph(d, a, pair[1], &tail);
      if (failed(s)) return s;
    } else if (pair[0] != kEmptyEntry) {
      kinds |= 1;
      // The first page is taken once and the last is overwritten by every page pair. Pairs (3,4),
      // (-1,2), (5,7) give first 3, last 7 and kinds 1 | 2 = 3.
      if (a.first && a.first->v.i64 == dirinfo::none) answer_i64(*a.first, pair[0]);
      if (a.last) answer_i64(*a.last, pair[1]);
    }
  }
  // Replaces the kind answered earlier from the first pair alone.
  if (a.kinds) answer_i32(*a.kinds, kinds);
  return 0;
}
}  // namespace

YOL_METHOD(server_query_link) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  Items in(count, items);
  // The directory handle is taken by position, from the first item; the other items are found by
  // their attribute.
  const IsHandle dir = in.at(0) ? static_cast<IsHandle>(in.at(0)->v.i64) : 0;
  LinkAnswers a;
  auto* task = static_cast<TaskContext*>(in.ptr(attr::task_context));
  a.pool = task ? task->pool : nullptr;
  a.kinds = in.find(attr::link_kinds);
  a.first = in.find(attr::first_page_number);
  a.last = in.find(attr::last_page_number);
  a.chain = in.find(attr::link_graphs);
  // Answers get their empty values before the early return below, so a caller without a store or
  // directory does not read stale ones. page_range also relies on first being none to recognise
  // the first page.
  if (a.first) answer_i64(*a.first, dirinfo::none);
  if (a.last) answer_i64(*a.last, dirinfo::none);
  if (a.chain) answer_ptr(*a.chain, nullptr);
  if (AttributeItem* g = in.find(attr::link_first_graph); g && g->v.ptr) {
    a.first_graph = static_cast<uint8_t*>(g->v.ptr);
    clear_graph_record(a.first_graph);
  }
  AttributeItem* ds = in.find(attr::link_dataset);
  if (ds && ds->v.ptr) std::memset(ds->v.ptr, ' ', kDatasetRecord);
  if (!d->results_store || !dir) return 0;
  // Taken before the store is read, because page lookups can reload the cache that d shares
  // between calls.
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Status s = 0;
  if (a.pool) {
    for (const LinkText& t : kLinkTexts) {
      AttributeItem* item = in.find(t.id);
      if (!item) continue;
      std::vector<std::string> texts;
      // A missing or unreadable member, or one with too few texts, leaves its item as the caller
      // passed it and the other items are still answered.
      if (failed(member_texts(dir, t.member, &texts)) || size32(texts.size()) <= t.index) continue;
      s = answer_text(*item, a.pool, texts[static_cast<size_t>(t.index)]);
      if (failed(s)) return s;
    }
  }
  if (ds && ds->v.ptr) {
    std::vector<std::string> texts;
    // Both names are needed; otherwise the record keeps the blanks set above.
    if (!failed(member_texts(dir, "_ds_", &texts)) && texts.size() >= 2)
      dataset_record(static_cast<uint8_t*>(ds->v.ptr), texts[0], texts[1]);
  }
  return page_range(d, dir, a);
}

YOL_METHOD(server_query_docobj) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (count < 2) return st::make(0x80008021u);
  Items in(count, items);
  AttributeItem* which = in.find(attr::destination_named);
  if (!which) return 0;
  DestinationRecord* found = nullptr;
  if (which->type == ty::text) {
    std::string_view name = which->text_view();
    // Only the part after the last dot is compared, so "a.b.c" looks for "c".
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    for (DestinationRecord* r = d->destinations; r && !found; r = r->next) {
      if (!r->adapter.object) continue;
      AttributeItem given = item_of(attr::stream_option_text, ty::text);
      // A destination that cannot give its option text is passed over, and the search goes on.
      if (failed(send(r->adapter.object, sel::get_attrs, given)) || given.status != 0) continue;
      const std::string_view g = given.text_view();
      if (wzsteqn(g.data(), size32(g.size()), name.data(), size32(name.size())) == 1)
        found = r;
    }
  } else {
    // Without a text, the item's value is matched against the destination's id.
    for (DestinationRecord* r = d->destinations; r && !found; r = r->next)
      if (r->id == which->v.i64) found = r;
  }
  AttributeItem* out = in.find(attr::document_object);
  // No match is not an error: the call returns 0 and the caller's item stays unchanged.
  if (!found || !out || !found->adapter.object) return 0;
  // The adapter answers into a local item, so a failed send cannot leave the caller's item half
  // written.
  AttributeItem object = item_obj_out(attr::document_object);
  Status s = send(found->adapter.object, sel::get_attrs, object);
  if (!failed(s)) *out = object;
  return s;
}
