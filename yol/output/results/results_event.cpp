// The server's `event` (543): every destination reports each file, page,
// graph entry, image, data set and document it writes, for one output level.
// The server records the report in the level's results directory and the page
// table, tells the results window, and passes the call on to every open
// destination. Failures are logged, and the call answers 0 by design.
#include <cctype>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/results/results_tree.h"

namespace {
// What an event kind records and announces.
struct EventKind {
  const char* member;  // the level directory's member, or null
  int32_t dest_bit;    // the destination kind bit of the event
  int32_t notice;      // the file notice's kind, or 0
};

constexpr int32_t kKinds = 20;
constexpr EventKind kEventKinds[kKinds + 1] = {
    {nullptr, 0, 0},
    {"_html_", reskind::html, resnote::html},            // 1
    {nullptr, 0, 0},                                      // 2: nothing
    {nullptr, reskind::paged, 0},                         // 3 page
    {nullptr, reskind::paged, 0},                         // 4 graph entry
    {"_rtf_", reskind::rtf, 0},                           // 5
    {"_ds_", reskind::dataset, 0},                        // 6 data set
    {"_latex_", reskind::latex, resnote::latex},          // 7
    {"_document_", reskind::document, 0},                 // 8 document
    {"_xml_", reskind::xml, resnote::xml},                // 9
    {"_pdf_", reskind::pdf, resnote::pdf},                // 10
    {"_pso_", reskind::postscript, resnote::postscript},  // 11
    {"_pcl_", reskind::pcl, resnote::pcl},                // 12
    {"_measured_", reskind::measured, resnote::measured}, // 13
    {"_xls_", reskind::sheet, resnote::sheet},            // 14
    {"_csv_", reskind::csv, resnote::sheet},              // 15
    {nullptr, 0, 0},                                      // 16: recording closed
    {"_wml_", reskind::wml, resnote::wml},                // 17
    {"_internal_document_", reskind::internal_document, 0},  // 18
    {nullptr, 0, 0},                                      // 19: nothing
    {"_image_", reskind::paged, 0},                       // 20 image
};

namespace ev {
constexpr int32_t page = 3;
constexpr int32_t graph = 4;
constexpr int32_t rtf = 5;
constexpr int32_t dataset = 6;
constexpr int32_t document = 8;
constexpr int32_t no_file = 16;
constexpr int32_t internal_document = 18;
constexpr int32_t image = 20;
}  // namespace ev

bool file_kind(int32_t kind) {
  return kind == 1 || kind == ev::rtf || kind == 7 || (kind >= 9 && kind <= 15) || kind == 17;
}

// The call's items as the event kinds read them.
struct EventItems {
  int32_t kind = 0;
  OutputPathNode* node = nullptr;
  std::string_view a, b, c;  // items 2, 3 and 4 as texts
  int64_t start = 0, end = 0;  // kind 3
  bool has_b = false;
};

EventItems read_items(Items in) {
  EventItems e;
  if (AttributeItem* k = in.at(0)) e.kind = item_int(*k);
  if (AttributeItem* n = in.at(1)) e.node = static_cast<OutputPathNode*>(n->v.ptr);
  if (AttributeItem* a = in.at(2)) {
    e.a = a->type == ty::text ? a->text_view() : std::string_view{};
    e.start = a->v.i64;
  }
  if (AttributeItem* b = in.at(3)) {
    e.b = b->type == ty::text ? b->text_view() : std::string_view{};
    e.end = b->v.i64;
    e.has_b = true;
  }
  if (AttributeItem* c = in.at(4)) e.c = c->type == ty::text ? c->text_view() : std::string_view{};
  return e;
}

Status write_texts(IsHandle dir, const char* member, std::initializer_list<std::string_view> texts) {
  IsHandle h = 0;
  Status s = xysopen(dir, &h, member, static_cast<int32_t>(std::strlen(member)), nullptr, is_kind::member,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  for (std::string_view t : texts) {
    if (failed(s)) break;
    s = xyswrit(h, "*c", size32(t.size()), t.data());
  }
  Status c = xysclos(h, 1);
  return failed(s) ? s : c;
}

// A new copy of a link target in one of the root directories; its number back.
Status write_copy(IsHandle root, const char* member, std::initializer_list<std::string_view> texts, int32_t* number) {
  IsHandle h = 0;
  *number = -1;
  Status s = xysopen(root, &h, member, static_cast<int32_t>(std::strlen(member)), number, is_kind::member,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  for (std::string_view t : texts) {
    if (failed(s)) break;
    s = xyswrit(h, "*c", size32(t.size()), t.data());
  }
  Status c = xysclos(h, 1);
  return failed(s) ? s : c;
}

// The link member of a level directory pointing at copy `number` in `root`.
Status write_link(IsHandle dir, IsHandle root, const char* member, int32_t number) {
  StoreInfo info{};
  const auto length = static_cast<int32_t>(std::strlen(member));
  Status s = xysinfo(root, &info, member, length, number, 0);
  if (failed(s)) return s;
  const std::string target(info.path, static_cast<size_t>(info.path_length));
  uint8_t block[dirinfo::size];
  link_info_block(block);
  OpenRecord record{};
  record.info = block;
  record.info_length = dirinfo::size;
  IsHandle h = 0;
  s = xysopen(dir, &h, member, length, nullptr, is_kind::link, is_access::write_new, &record);
  if (failed(s)) return s;
  s = xyswrit(h, "*S", size32(target.size()), target.data());
  Status c = xysclos(h, 1);
  return failed(s) ? s : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

Status read_text(IsHandle h, std::string* out) {
  int32_t n = 0;
  Status s = xysread(h, "i", &n);
  if (failed(s) || s != 0) return failed(s) ? s : st::stream_unreadable;
  if (n < 0 || n > kIsMaxMember) return st::stream_unreadable;
  out->assign(static_cast<size_t>(n), '\0');
  if (n == 0) return 0;
  s = xysread(h, "*c", n, out->data());
  return failed(s) ? s : s != 0 ? st::stream_unreadable : 0;
}

// The newest "_ds_" copy when it names the same data set (ignoring case),
// else a new copy; its number back.
Status dataset_copy(ServerData* d, std::string_view library, std::string_view member, int32_t* number) {
  StoreInfo info{};
  Status s = xysinfo(d->dslinks_dir, &info, "_ds_", 4, 0, 0);
  if (!failed(s) && info.count >= 1) {
    IsHandle h = 0;
    int32_t newest = info.count;
    s = xysopen(d->dslinks_dir, &h, "_ds_", 4, &newest, is_kind::member, is_access::read, nullptr);
    std::string lib, mem;
    if (!failed(s)) s = read_text(h, &lib);
    if (!failed(s)) s = read_text(h, &mem);
    if (h) xysclos(h, 1);
    if (failed(s)) return s;
    if (same_ignoring_case(lib, library) && same_ignoring_case(mem, member)) {
      *number = newest;
      return 0;
    }
  } else if (failed(s) && !status_is(s, is_st::not_found)) {
    return s;
  }
  return write_copy(d->dslinks_dir, "_ds_", {library, member}, number);
}

Status store_pair(ServerData* d, int64_t first, int64_t second) {
  const auto at = static_cast<size_t>(d->page_entries % kPageEntries);
  d->page_current[at] = first;
  d->page_current[at + 1] = second;
  d->page_entries += 2;
  return 0;
}

// Records the event in one directory (none: only what needs no directory).
Status record(ServerData* d, IsHandle dir, const EventItems& e) {
  const EventKind& k = kEventKinds[e.kind];
  OutputPathNode* node = e.node;
  if (file_kind(e.kind)) {
    if (!dir) return 0;
    if (e.kind == ev::rtf) return write_texts(dir, k.member, {e.a, e.b});
    return write_texts(dir, k.member, {e.a});
  }
  switch (e.kind) {
    case ev::page: {
      if (e.start == e.end || !dir) return 0;
      Status s = results_page_flush(d);
      if (failed(s)) return s;
      node->flags |= resflag::pages;
      return store_pair(d, e.start, e.end);
    }
    case ev::graph: {
      if (!dir) return 0;
      Status s = results_page_flush(d);
      int32_t number = -1;
      if (!failed(s)) s = write_copy(d->glinks_dir, "_graph_", {e.a, e.b, e.c}, &number);
      if (failed(s)) return s;
      // 0 is "none yet" but also the session's first index: a level that
      // already holds pages or graphs keeps the index it has.
      if (node->first_page_entry == 0 && !(node->flags & (resflag::graphs | resflag::pages)))
        node->first_page_entry = static_cast<int32_t>(d->page_entries);
      node->flags |= resflag::graphs;
      if (OutputPathNode* parent = node->parent; parent && !(parent->flags & resflag::graphs)) {
        parent->flags |= resflag::graphs;
        parent->first_page_entry = -1;
      }
      return store_pair(d, kGraphEntry, number);
    }
    case ev::dataset: {
      if (!dir) return 0;
      int32_t number = 0;
      Status s = dataset_copy(d, e.a, e.b, &number);
      return failed(s) ? s : write_link(dir, d->dslinks_dir, k.member, number);
    }
    case ev::document: {
      if (!dir) return 0;
      int32_t number = 0;
      Status s = write_copy(d->doclinks_dir, "_document_", {e.a, e.b}, &number);
      return failed(s) ? s : write_link(dir, d->doclinks_dir, k.member, number);
    }
    case ev::internal_document:
      if (!dir || !(d->base.options && (*d->base.options & resopt::recordable))) return 0;
      return write_texts(dir, k.member, {e.a, e.b});
    case ev::image: {
      if (!dir) return 0;
      Status s = results_page_flush(d);
      if (failed(s)) return s;
      node->image_flag = 1;
      return write_texts(dir, k.member, {e.b, e.a});
    }
    default:
      return 0;
  }
}

Status announce(Object* self, ServerData* d, const EventItems& e) {
  OutputPathNode* node = e.node;
  const EventKind& k = kEventKinds[e.kind];
  switch (e.kind) {
    case 1: return send_xam_html(self, d, node, e.a);
    case ev::page: return send_page_notice(self, d, node, e.start, e.end);
    case ev::graph: return send_graph_notice(self, d, node, e.a, e.b, e.c);
    case ev::rtf: return send_xam_rtf(self, d, node, e.a, e.b);
    case ev::dataset: return send_dataset_notice(self, d, node, e.a, e.has_b ? &e.b : nullptr);
    case 7: return send_xam_ltx(self, d, node, e.a);
    case 9: return send_xam_xml(self, d, node, e.a);
    case 10: case 11: case 12: case 13: return send_xam_pso(self, d, node, e.a, k.notice);
    case 14: case 15: case 17: return send_xam_xls(self, d, node, e.a, k.notice);
    case ev::image: return send_xam_image(self, d, node, e.a, e.b);
    default: return 0;
  }
}

// The level's directory for the event: an output object's level picks the
// directory its destination opened last.
IsHandle first_directory(ServerData* d, const EventItems& e, bool* skip) {
  OutputPathNode* node = e.node;
  *skip = false;
  if (node->flags & pathflag::leaf) {
    IsHandle dir = d->results_store ? node->results_dir : 0;
    for (int32_t i = 0; i < node->dest_dir_count; ++i) {
      const ResultsDestDir& entry = node->dest_dirs[i];
      if (entry.kind == kEventKinds[e.kind].dest_bit && entry.number == node->current_dir_number) {
        dir = entry.dir;
        break;
      }
    }
    return dir;
  }
  if (node->flags & resflag::recording_closed) {
    *skip = true;
    return 0;
  }
  return d->results_store ? node->results_dir : 0;
}

Status record_event(Object* self, ServerData* d, const EventItems& e) {
  bool skip = false;
  const IsHandle dir = first_directory(d, e, &skip);
  if (skip) return 0;
  Status s = record(d, dir, e);
  if (failed(s)) return s;
  uint32_t* options = d->base.options;
  const bool messages = options && (*options & servopt::results_tracking);
  const bool silent = e.kind == ev::document || e.kind == ev::no_file || e.kind == ev::internal_document ||
                      (e.kind == ev::page && e.start == e.end);
  if (messages && !silent) {
    s = announce(self, d, e);
    if (failed(s)) return s;
  }
  OutputPathNode* node = e.node;
  // The container records the level's first event only, and quietly. Page and
  // graph pairs are the session's, not a directory's: the container does not
  // add them a second time.
  if (node->container_dir && messages && !(node->flags & resflag::recording_closed) && e.kind != ev::page &&
      e.kind != ev::graph) {
    *options &= ~servopt::results_tracking;
    s = record(d, node->container_dir, e);
    *options |= servopt::results_tracking;
  }
  node->flags |= resflag::recording_closed;
  return s;
}
// Whether the event would reach a routine: a destination whose adapter only
// declares `event` answers 0 and does nothing, so with none that has one
// (the case today) the broadcast is not walked. Every destination reports its
// levels, so walking all of them for each report made the work per
// destination grow with their number. Found again when destinations change.
bool event_heard(ServerData* d) {
  if (d->subset_count != -1 || d->preference_state != 0) return true;  // the walk does more than call
  if (d->hearers_checked == d->records_changed + 1) return d->event_heard != 0;
  d->event_heard = 0;
  for (DestinationRecord* r = d->destinations; r && !d->event_heard; r = r->next) {
    Callable* routine = nullptr;
    ClassRecord* at = nullptr;
    Object* adapter = r->adapter.object;
    if (!adapter || failed(xobfnd(adapter, sel::event, &routine, &at)) || routine) d->event_heard = 1;
  }
  d->hearers_checked = d->records_changed + 1;
  return d->event_heard != 0;
}
}  // namespace

YOL_METHOD(server_event) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  const EventItems e = read_items(Items(count, items));
  if (!e.node || e.kind < 1 || e.kind > kKinds) {
    // Nothing to record; the destinations still hear of it.
    if (!e.node) {
      xprrlog(0, st::bad_item);
      return 0;
    }
    if (event_heard(d)) yolsm(self, selector, count, items, nullptr);
    return 0;
  }
  if (d->base.options && (*d->base.options & servopt::results_off)) {
    if (e.kind == ev::page) e.node->flags |= resflag::pages;
    return 0;
  }
  Status s = 0;
  {
    ServerLock lock(d);
    s = lock.status();
    if (!failed(s) && e.kind != 2 && e.kind != 19) s = record_event(self, d, e);
  }
  if (failed(s)) {
    xprrlog(0, s);
    return 0;
  }
  if (event_heard(d)) yolsm(self, selector, count, items, nullptr);
  return 0;
}
