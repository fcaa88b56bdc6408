// PRINTER.ODA's contents feed: make_dir (an entry for each directory level
// of an output's path, once per document, and the server told of the file
// the level went to), add_object and end_object (entries of an output's own
// folders), add_dir and end_dir (a level begins and ends; a by-group level
// begins a new body under the by-group new-body mode).
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/adapter/oda.h"
#include "destinations/printer/document/document.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {
// Server event kinds: the file a level's output went to.
namespace fileevent {
constexpr int32_t pdf = 10;
constexpr int32_t postscript = 11;
constexpr int32_t pcl = 12;
}  // namespace fileevent

constexpr std::string_view kContinued = "Continued";

// Gives null when the current context has no session block; report_file then has nobody to tell
// and returns 0 instead of failing.
Object* server() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->server.object : nullptr;
}

// The result can be null, so oda_make_dir and event_kind both test it before reading the kind.
PageGlobals* globals_of(PsoOdaData* d) { return static_cast<PageGlobals*>(d->page_globals); }

// Whether the level was seen before; it is recorded from now on.
bool seen_before(Object* self, PsoOdaData* d, int32_t level) {
  // A linear scan in the order the levels were met; the list is kept per adapter object, so a
  // level shared by several outputs is found again here.
  for (int32_t k = 0; k < d->visited_count; ++k)
    if (d->visited[k] == level) return true;
  if (d->visited_count == d->visited_capacity) {
    // Capacity grows 0, 16, 48, 112 and so on; the 16 gets the list started from an empty one.
    const int32_t capacity = d->visited_capacity * 2 + 16;
    auto* grown = static_cast<int32_t*>(pool_alloc(self->pool, int64_t{capacity} * sizeof(int32_t)));
    // Without memory the level counts as new and is not recorded; the old list stays in place and
    // valid.
    if (!grown) return false;
    // The old entries are copied before their block is freed, and the pointer and capacity change
    // only once the new block is filled.
    if (d->visited_count) std::memcpy(grown, d->visited, sizeof(int32_t) * static_cast<size_t>(d->visited_count));
    if (d->visited) pool_free(self->pool, d->visited);
    d->visited = grown;
    d->visited_capacity = capacity;
  }
  d->visited[d->visited_count++] = level;
  return false;
}

// A length of zero or less gives an empty view, which oda_make_dir takes as no label and replaces
// with the name.
std::string_view label_of(const OutputPathNode* n) {
  return n->label_length > 0 ? std::string_view(output_path_label(n), static_cast<size_t>(n->label_length))
                             : std::string_view{};
}
std::string_view name_of(const OutputPathNode* n) {
  return std::string_view(output_path_name(n), static_cast<size_t>(std::max(0, n->name_length)));
}

// Returns 0 for null globals or any other kind; report_file reads 0 as no event to send.
int32_t event_kind(const PageGlobals* g) {
  switch (g ? g->kind : 0) {
    case pgkind::pdf: return fileevent::pdf;
    case pgkind::postscript: return fileevent::postscript;
    case pgkind::pcl: return fileevent::pcl;
    default: return 0;
  }
}

// The server hears which file the level's output went to.
Status report_file(PsoOdaData* d, OutputPathNode* node) {
  const PageGlobals* g = globals_of(d);
  const int32_t kind = event_kind(g);
  Object* to = server();
  // The order of the tests matters: a null g gives kind 0, so !kind stops the evaluation before
  // g->file_path is read.
  if (d->no_file || !kind || g->file_path.length == 0 || !to) return 0;
  const std::string_view path(g->file_path.text, static_cast<size_t>(g->file_path.length));
  return send(to, sel::event, item_i32(attr::positional, kind), item_ptr(attr::positional, node),
              item_text(attr::positional, path));
}

// psooda_setup sends this for each level of a path, parents first, so a folder is entered before
// what lies in it. After a path of levels 1, 2, 3, a path of 1, 2, 4 adds an entry for 4 alone.
YOL_METHOD(oda_make_dir) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  auto* node = count > 0 && items[0].type == ty::pointer ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  // Leaving here when there is no document yet keeps the level out of the visited list, so a later
  // call can still write its entry.
  if (failed(s) || !node || !d->document) return s;
  const PageGlobals* g = globals_of(d);
  // seen_before stands first because it also records: a hidden level, or one met while the output
  // kind is unknown, is marked as visited too and later calls for it return 0.
  if (seen_before(self, d, node->level_id) || (node->flags & pathflag::hidden) || !g || g->kind == pgkind::unknown)
    return 0;
  int32_t labels = 0;
  // The label is used only when the LABEL option can be read and is on; otherwise text falls back
  // to the level's name.
  const std::string_view label = !failed(xoptbgt("LABEL", &labels)) && labels ? label_of(node) : std::string_view{};
  const std::string_view text = label.empty() ? name_of(node) : label;
  const bool leaf = (node->flags & pathflag::leaf) != 0;
  // Below the top level the style follows the label alone; at the top a leaf is an item whatever
  // its label. A top folder labelled "Sales" gets ContentProcLabel with LABEL on and
  // ContentProcName with it off.
  const char* style = node->parent ? (label.empty() ? "ContentItem" : "ContentFolder")
                      : leaf       ? "ContentItem"
                      : label.empty() ? "ContentProcName"
                                      : "ContentProcLabel";
  s = send(d->document, sel::toc, item_text(attr::name, text), item_i32(attr::toc_folder, leaf ? 0 : 1),
           item_i32(attr::toc_takes_anchor, 0), item_text(attr::style, style));
  // The server is told only after the contents entry succeeded, and only on the level's first
  // visit.
  if (!failed(s)) s = report_file(d, node);
  return psooda_tail(s);
}

// The end of a level closes its folder.
YOL_METHOD(oda_end_dir) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s)) return s;
  auto* node = count > 0 && items[0].type == ty::pointer ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  bool visited = false;
  // The list is searched here without seen_before, which would record the level and make a later
  // oda_make_dir skip it.
  for (int32_t k = 0; node && k < d->visited_count; ++k) visited |= d->visited[k] == node->level_id;
  // A leaf was entered with toc_folder 0 and has no folder to close; a call without a node closes
  // unconditionally.
  if (d->document && (!node || (visited && !(node->flags & pathflag::leaf))))
    s = send(d->document, sel::toc, item_i32(attr::closing_page, 1));
  // The generic adapter ends the level only after the contents folder was closed without failure.
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  return psooda_tail(s);
}

YOL_METHOD(oda_add_object) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s) || !d->document) return s;
  const EventItems in(count, items);
  std::string_view text = in.text(attr::into_set);
  // An object without text gets an entry only in the setup and page modes; in the others text
  // stays empty and no entry is written.
  if (text.empty() && (d->newfile == psobody::setup || d->newfile == psobody::page)) text = kContinued;
  // The reference is made before the test for empty text, so an object without an entry still gets
  // one unless link_only is given.
  if (!in.flag(attr::link_only)) s = send(self, sel::make_ref, item_i32(attr::advance_number, 1));
  if (failed(s) || text.empty()) return psooda_tail(s);
  const bool folder = in.flag(attr::has_children);
  const AttributeItem* style = in.find(attr::style);
  // A caller's style is taken as an object or as text; an item of any other type counts as absent
  // and the default follows the folder flag.
  AttributeItem style_item = style && (style->type == ty::object || style->type == ty::text)
                                 ? *style
                                 : item_text(attr::style, folder ? "ContentFolder" : "ContentItem");
  style_item.id = attr::style;
  s = send(d->document, sel::toc, item_text(attr::name, text), item_i32(attr::toc_folder, folder ? 1 : 0),
           style_item);
  return psooda_tail(s);
}

YOL_METHOD(oda_end_object) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  if (count <= 0) return 0;
  // Only an object with children opened a folder in oda_add_object, so the caller must give
  // has_children the same way in both calls.
  if (!EventItems(count, items).flag(attr::has_children) || !d->document) return 0;
  Status s = psooda_guard(d);
  if (failed(s)) return s;
  return send(d->document, sel::toc, item_i32(attr::closing_page, 1));
}
// A by-group level begins: under the new-body mode of by-groups its output
// begins a new document body.
YOL_METHOD(oda_add_dir) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s)) return s;
  const auto* node = count > 0 && items[0].type == ty::pointer ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  // psooda_new_body compares the mode sent here with newfile and returns 0 while nothing has been
  // written, so the first by-group level does not leave an empty body before it.
  if (d->document && d->newfile == psobody::by_group && node && (node->flags & pathflag::by_group))
    s = send(self, sel::new_body, item_i32(attr::positional, psobody::by_group));
  // The generic adapter's add_dir runs after the new body has begun, so whatever it writes for the
  // level lands in that body.
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  return psooda_tail(s);
}
}  // namespace

// The methods above have internal linkage; this forward and the four below carry the names
// declared in oda.h, through which other files reach them.
Status psooda_add_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable* c) {
  return oda_add_dir(self, context, selector, count, items, c);
}

Status psooda_make_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable* c) {
  return oda_make_dir(self, context, selector, count, items, c);
}
Status psooda_end_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable* c) {
  return oda_end_dir(self, context, selector, count, items, c);
}
Status psooda_add_object(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable* c) {
  return oda_add_object(self, context, selector, count, items, c);
}
Status psooda_end_object(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable* c) {
  return oda_end_object(self, context, selector, count, items, c);
}
