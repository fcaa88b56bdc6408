// PRINTER.DOCUMENT: the class and its method table, and `new`. Made with its
// page globals, whose set-up opens the graphics device (PDF or PostScript
// file) the document draws on. The events the printer does not draw itself
// yet are answered by the generic document.
#include "destinations/printer/document/document.h"

#include <span>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/document/association_events.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/creation_items.h"
#include "destinations/printer/document/extended_page.h"
#include "destinations/printer/document/graph_events.h"
#include "destinations/printer/document/image_events.h"
#include "destinations/printer/document/inline_functions.h"
#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/document/opening.h"
#include "destinations/printer/document/page_of.h"
#include "destinations/printer/document/page_start.h"
#include "destinations/printer/document/table_events.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/region_cell.h"
#include "host/core/narrowing.h"
#include "host/graphics/cairo_device.h"
#include "host/core/options.h"
#include "host/core/pools.h"

namespace {
// Every option the statement gives goes to the record's set-up.
constexpr int32_t kAllOptions = 0xFFFFF;
// The image kinds the printer draws (attribute 3203).
constexpr std::string_view kImageTypes = "png,jpg,gif,bmp,cat,epsi,pbm,pcd,pcx,tga,tiff,xbm";
constexpr int32_t kNotANumber = 0x7FFFFFFF;
static_assert(kImageTypes.size() == 49);

ContentsNode* new_node(Object* doc) {
  return static_cast<ContentsNode*>(pool_alloc(doc->pool, sizeof(ContentsNode)));
}

// The first page number: the host's starting-page option, 1 when it cannot be
// read.
int32_t first_page_number() {
  int64_t value = 0;
  if (failed(xyrngef(option::pageno, &value))) return 1;
  if (value < INT32_MIN || value > INT32_MAX) return kNotANumber;
  return static_cast<int32_t>(value);
}

}  // namespace

// What `new` and a renewal that made the page globals anew set up in them and
// beside them.
Status psodoc_fresh_globals(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  d->first_page_pending = 1;
  if (PageGlobals* g = d->globals) {
    if (d->colour_mode == psocolour::mono || d->colour_mode == psocolour::gray) g->colour_mode = d->colour_mode;
    d->options = g->flags;
    // The name the next numbered file is made from: without it that file
    // would be named by its number alone, wherever the task happens to run.
    if (d->file_name.length == 0 && g->file_path.length > 0 &&
        failed(set_gen_string(nullptr, doc->pool, &d->file_name, g->file_path.text, g->file_path.length, kNoSplit,
                              genflag::verbatim)))
      return st::out_of_memory;
  }
  pso_claim_target(d);
  d->next_page_number = first_page_number();
  d->page_number_due = 1;
  d->physical_page = 1;
  if (!d->contents_root) {
    d->contents_root = new_node(doc);
    d->pending_anchor = new_node(doc);
    if (!d->contents_root || !d->pending_anchor) return st::out_of_memory;
    static constexpr std::string_view kRootStyle = "ContentTitle";
    d->contents_root->style_name = kRootStyle.data();
    d->contents_root->style_name_length = size32(kRootStyle.size());
  }
  for (PsoLevel& l : d->levels) l = PsoLevel{0, 0, 0, 0, -1, -1, 0};
  d->current_parent = d->last_added = d->contents_root;
  d->next_destination = 1;
  return 0;
}

namespace {
Status doc_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* doc = items[0].v.obj;
  PsoDocData* d = pso_doc(doc);
  static constexpr PageHooks kPageHooks{pso_extended_page, pso_region_hold, pso_marks_beside, pso_marks_at,
                                        pso_marks_own_line};
  d->hooks = &kPageHooks;
  AttributeItem make[] = {item_i32(attr::option_mask, kAllOptions),
                          item_list(attr::continuation, items, static_cast<uint16_t>(count))};
  s = send(doc, sel::create_global, std::span(make));
  if (!failed(s)) s = pso_keep_creation_items(doc, Items(count, items));
  if (!failed(s)) s = psodoc_fresh_globals(doc);
  if (!failed(s)) s = send(doc, sel::set_attrs, item_text(attr::image_types, kImageTypes));
  if (!failed(s)) return gen_frame(&d->failed, s);
  // A document without its record cannot draw: it is not handed out.
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  int32_t failed_flag = 0;
  return gen_frame(&failed_flag, s);
}

// The events of the page flow answered by the generic document until the
// printer places and draws them itself; one the generic document only
// declares answers 0, as a declared event does.
Status doc_generic(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (pso_failed(pso_doc(self))) return st::reported;
  const Status s = wobmth(self, context->parent, selector, count, items);
  return status_is(s, st::no_method) ? 0 : s;
}

// The document's start settles the page's margins; the device draws the body
// where they put it.
Status doc_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable* c) {
  Status s = doc_generic(self, context, selector, count, items, c);
  PsoDocData* d = pso_doc(self);
  PageGlobals* g = d->globals;
  if (failed(s) || !g) return s;
  int32_t margins[4];
  for (int32_t k = 0; k < 4; ++k) margins[k] = g->margins[k] + g->offsets[k];
  s = host_file_device_margins(static_cast<PrinterDevice*>(g->drawing_device), margins);
  // Printed contents come before the pages they list: the pages are kept
  // until the end.
  if (!failed(s) && (d->options & psoopt::page_of)) pso_page_of_start(self);
  if (!failed(s)) s = pso_opening(self);
  if (!failed(s)) s = pso_column_change(self);
  return gen_frame(&d->failed, s);
}

// The number of the current page (read only).
Status page_number(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  items[0] = item_i32(items[0].id, pso_doc(self)->next_page_number - 1);
  return 0;
}

// 886: the views number the document's tables (a batch listing is one).
Status table_count(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  int32_t& counted = pso_doc(self)->tables_counted;
  if (selector == sel::get_attrs) items[0] = item_i32(items[0].id, counted);
  else counted = item_int(items[0]);
  items[0].status = 0;
  return 0;
}

const char* const kModules[] = {"QUVPSO  "};
// The printer document's table, in its set-up order.
constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::delete_, psodoc_delete, Bind::instance},
    {sel::break_line, psodoc_break_line, Bind::instance},
    {sel::image, psodoc_image, Bind::instance},
    {sel::line, psodoc_line, Bind::instance},
    {sel::paragraph_start, psodoc_paragraph_start, Bind::instance},
    {sel::format_paragraph, doc_generic, Bind::instance},
    {sel::table_start, psodoc_table_start, Bind::instance},
    {sel::table_end, psodoc_table_end, Bind::instance},
    {sel::graph_start, doc_generic, Bind::instance},
    {sel::graph_end, doc_generic, Bind::instance},
    {sel::row_start, doc_generic, Bind::instance},
    {sel::row_end, doc_generic, Bind::instance},
    {sel::paragraph_end, psodoc_paragraph_end, Bind::instance},
    {sel::render_row, doc_generic, Bind::instance},
    {sel::render_table, doc_generic, Bind::instance},
    {sel::render_section, doc_generic, Bind::instance},
    {sel::format_text, psodoc_format_text, Bind::instance},
    {sel::get_split, psodoc_get_mark, Bind::instance},
    {sel::start_page, psodoc_start_page, Bind::instance},
    {sel::caption_start, psodoc_caption_start, Bind::instance},
    {sel::caption_end, psodoc_caption_end, Bind::instance},
    {sel::page_started, psodoc_page_started, Bind::instance},
    {sel::association_start, psodoc_association_start, Bind::instance},
    {sel::association_end, psodoc_association_end, Bind::instance},
    {sel::doc_start, doc_start, Bind::instance},
    {sel::doc_end, psodoc_doc_end, Bind::instance},
    {sel::get_space, psodoc_get_mark, Bind::instance},
    {sel::grseg, psodoc_grseg, Bind::instance},
    {sel::vspace, psodoc_vspace, Bind::instance},
    {sel::href, psodoc_href, Bind::instance},
    {sel::put_string, psodoc_put_string, Bind::instance},
    {sel::flush, psodoc_flush, Bind::instance},
    {sel::renew, psodoc_renew, Bind::instance},
    {sel::head_start, psodoc_head_start, Bind::instance},
    {sel::toc, psodoc_toc, Bind::instance},
    {sel::document_ref, psodoc_document_ref, Bind::instance},
    {sel::format_function, psodoc_format_function, Bind::instance},
    {sel::implicit_newpage, psodoc_implicit_newpage, Bind::instance},
    {sel::format_caption, psodoc_format_caption, Bind::instance},
    {sel::layout_start, psodoc_layout_start, Bind::instance},
    {sel::layout_end, psodoc_layout_end, Bind::instance},
    {sel::region, psodoc_region, Bind::instance},
    {sel::end_run, psodoc_end_run, Bind::instance},
    {attr::file_path, psodoc_get_filename, Bind::accessor},
    {attr::current_page_number, page_number, Bind::accessor},
    {attr::table_counter, table_count, Bind::accessor},
};
static_assert(std::size(kMethods) == 47);  // the 44 events, the end of a run, the page number the adapter reads, the table count

constexpr int32_t kRw = attraccess::read_write;
const AttributeDeclaration kAttributes[] = {
    {attr::file_path, -1, kRw, ty::text, 0, 0, 0},
    {attr::current_page_number, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::table_counter, -1, kRw, ty::i32, 0, 0, 0},
};
}  // namespace

Status psodoc(ClassRequest* request) {
  return setup_class(request,
                     {"PRINTER", "DOCUMENT", "GENDOC.DOCUMENT", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(PsoDocData)), 0x801},
                     kMethods);
}
