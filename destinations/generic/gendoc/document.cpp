// GENDOC.DOCUMENT: the set-up with the document-event protocol's selectors,
// the document's creation, re-use for a new run, deletion and end, its
// environment manager, the document bracket and its attributes. The events
// themselves are in document_events.cpp.
#include "destinations/generic/include/gendoc/document.h"

#include <array>
#include <iterator>
#include <string>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/gendoc/page_area.h"
#include "destinations/generic/graph/graph.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/page_setup.h"
#include "destinations/generic/layout/layout.h"
#include "host/core/ids.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "host/core/tasks.h"

namespace {
// Runs the life of a generic document object: creation, renewal for another run, the document
// bracket, deletion and attributes, and registers the class with its method table. doc_new lets
// the parent make the object, then build adds the style link, the font and colour tables, the
// environment manager and the string manager. doc_renew and the envmgr methods replace or rebind
// the environment manager, while the tables can live on. doc_term ends and closes the document
// before it asks for deletion, and doc_delete releases the manager before the tables it was given.
constexpr int64_t kStringManagerSize = 8192;

Status make_host_object(Object* self, std::string_view package, std::string_view cls, Object** out, int32_t count,
                        AttributeItem* items) {
  // Objects made here are given the document's own pool.
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  return host_new_inst(package, cls, out, &pool, count, items);
}

Status make_string_manager(Object* self, Object** out) {
  AttributeItem size = item_i64(attr::page_size, kStringManagerSize);
  return make_host_object(self, "yol", "string_manager", out, 1, &size);
}

// The manager of a package: "env_mgr" with the document's tables and the caller's items.
Status make_env_mgr(Object* self, DocumentData* d, std::string_view package, int32_t count, AttributeItem* items) {
  // The font and colour tables must exist by now, as the manager is given both. The caller's items
  // are chained on behind them as a continuation.
  AttributeItem made[4] = {item_ptr(attr::page_globals, d->globals), item_obj(attr::colour_table, d->colours),
                           item_obj(attr::font_table, d->fonts), gen_continue(count, items)};
  // The old pointer is dropped without a delete, so a caller that still has a manager must delete
  // it first, as renew does.
  d->env_mgr = nullptr;
  return make_host_object(self, package, "env_mgr", &d->env_mgr, 4, made);
}

// Sends delete_ to the table's values through apply. The entries themselves stay behind, so the
// table must be emptied or deleted straight after.
void delete_values(Object* table) {
  if (!table) return;
  AttributeItem apply = item_i32(attr::apply_selector, sel::delete_);
  send(table, sel::apply, apply);
}

// Leaves the table itself in place, which renew needs because the next environment manager is
// given the same tables.
void empty_table(Object* table) {
  delete_values(table);
  if (table) send(table, sel::remove_all);
}

// The old link is undone before the reference is overwritten, since the unlink works on the
// reference itself. A null style only unlinks. The style is linked here, not deleted.
void link_style(DocumentData* d, Object* style) {
  if (d->style.object) obj_ref_unlink(&d->style);
  d->style = ObjectRef{};
  if (style) obj_ref_link(&d->style, style);
}

// ---- new ----
Status build(Object* obj, DocumentData* d, int32_t count, AttributeItem* items) {
  // items[0] is the slot of the new object, so the options start at items + 1 and number count -
  // 1.
  d->adapter = gen_object_of(count - 1, items + 1, attr::adapter);
  link_style(d, gen_object_of(count - 1, items + 1, attr::style));
  Status s = make_host_object(obj, "collection", "associativearray", &d->fonts, 0, nullptr);
  if (!failed(s)) s = make_host_object(obj, "collection", "associativearray", &d->colours, 0, nullptr);
  if (failed(s)) return s;
  // The package comes from the object's own class, so a document class derived in another package
  // gets that package's "env_mgr". It must be set before the manager is made.
  d->package.set(obj->cls->layout->package);
  s = make_env_mgr(obj, d, d->package.view(), count - 1, items + 1);
  if (!failed(s)) s = make_string_manager(obj, &d->string_manager);
  return s;
}

Status doc_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The parent's new_ returns the object in items[0], so a call without items is refused before
  // anything is made.
  if (count < 1) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  DocumentData* d = gendoc_data(obj);
  Status b = build(obj, d, count, items);
  if (failed(b)) {
    // The caller never sees a half-made document.
    trace.cancel();
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    // A local flag, because the document's own went with the object.
    int32_t failed_flag = 0;
    return gen_frame(&failed_flag, b);
  }
  return s;
}

// ---- delete and term ----
Status doc_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DocumentData* d = gendoc_data(self);
  Status closed = 0;
  {
    // The inner block ends the trace before the parent's delete_ disposes of the object.
    TraceGuard trace(self, context, sel::delete_);
    gendoc_release_tables(d);
    gendoc_layout_release(self, d);
    link_style(d, nullptr);
    host_delete(d->init_style);  // the style `init` found by name is the document's
    d->init_style = nullptr;
    // The manager goes before the font and colour tables, because it was made with both.
    host_delete(d->env_mgr);
    d->env_mgr = nullptr;
    host_delete(d->string_manager);
    d->string_manager = nullptr;
    for (Object** table : {&d->fonts, &d->colours}) {
      delete_values(*table);
      host_delete(*table);
      *table = nullptr;
    }
    host_delete(d->override_environment);
    d->override_environment = nullptr;
    d->override_record = nullptr;
    // After every environment that may point into them.
    delete_values(d->override_styles);
    host_delete(d->override_styles);
    d->override_styles = nullptr;
    if (PageGlobals* g = d->globals) {
      xytnr(g->context, "PSO_GLOBAL", 10);
      d->globals = nullptr;
      // A file found unwritable only at its close (a full disk) fails the
      // document; the close logged it with the file's name.
      if (failed(term_global(g))) {
        d->failed = 1;
        // The result is held until the end, so the parent's delete_ still runs when the globals
        // could not be closed properly.
        closed = st::reported;
      }
    }
  }
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  int32_t failed_flag = 0;
  // A failure of the parent outranks one from the page globals. The flag is local because the
  // document's data may be gone by now.
  return failed(s) ? gen_frame(&failed_flag, s) : closed;
}

// Sends doc_end, then close, then deletes the document. If doc_end or close fails, it returns
// early and the document still exists; after a success the caller must not use it again.
Status doc_term(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  DocumentData* d = gendoc_data(self);
  {
    TraceGuard trace(self, context, sel::term);
    Status s = send(self, sel::doc_end);
    if (!failed(s)) s = send(self, sel::close);
    if (failed(s)) return s;
    Object* manager = d->string_manager;
    // Cleared before the delete so that doc_delete, which follows, does not delete the string
    // manager a second time.
    d->string_manager = nullptr;
    if (Status m = host_delete(manager); failed(m)) return m;
  }
  return wobmth(self, nullptr, sel::delete_, count, items);
}

// ---- renew ----
Status renew(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  const auto in = ev::read<ev::renew>(count, items);
  if (failed(in.status)) return in.status;
  Object* style = in.style.obj();
  const int32_t empty = in.clear_first.i32(1);
  // The flush comes while the old environments still exist, and a failure stops the renewal before
  // anything is released.
  Status s = send(self, sel::flush);
  if (failed(s)) return s;
  host_delete(d->override_environment);
  d->override_environment = nullptr;
  d->override_record = nullptr;
  gendoc_release_tables(d);
  host_delete(d->env_mgr);
  d->env_mgr = nullptr;
  // The old manager's environments are not to be used any more, so both pointers are cleared;
  // doc_end takes a null environment as nothing to end.
  d->environment = nullptr;
  d->record = nullptr;
  // Emptying waits until the manager made with these tables is deleted. With clear_first 0, the
  // fonts and colours already made carry over to the next run.
  if (empty) {
    empty_table(d->fonts);
    empty_table(d->colours);
  }
  link_style(d, style);
  s = make_env_mgr(self, d, d->package.view(), count, items);
  // The page globals outlive the renewal, so what they hold of the old environments is dropped,
  // whether or not the new manager could be made.
  if (d->globals) {
    d->globals->current_record = nullptr;
    d->globals->pending_environment = nullptr;
  }
  return s;
}

Status doc_renew(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  return gen_frame(&d->failed, renew(self, d, count, items));
}

// ---- the environment manager ----
Status rebind(DocumentData* d, Object* style, Object* string_manager) {
  AttributeItem set[3] = {item_obj(attr::style, style), item_i32(attr::style_flag, 0),
                          item_obj(attr::env_string_manager, string_manager)};
  // Without a string manager only two items are sent, so the manager is not handed a null in place
  // of the one it has.
  Status s = wobmth(d->env_mgr, nullptr, sel::set_attrs, string_manager ? 3 : 2, set);
  return failed(s) ? s : send(d->env_mgr, sel::end_run);
}

Status doc_new_envmgr(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  const auto in = ev::read<ev::new_envmgr>(count, items);
  Status s = in.status;
  // A manager still in place is reused through rebind. After doc_del_envmgr the pointer is null,
  // and a new manager is made from the caller's items.
  if (!failed(s))
    s = d->env_mgr ? rebind(d, in.style.obj(), in.env_string_manager.obj())
                   : make_env_mgr(self, d, d->package.view(), count, items);
  return gen_frame(&d->failed, s);
}

Status doc_del_envmgr(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  Object* manager = d->env_mgr;
  // The three pointers are cleared before the delete and whatever its result, so that a later
  // new_envmgr makes a new manager.
  d->env_mgr = nullptr;
  d->environment = nullptr;
  d->record = nullptr;
  return gen_frame(&d->failed, host_delete(manager));
}

Status doc_end_run(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    Status s = send(self, sel::flush);
    if (failed(s) || !d->env_mgr) return s;
    return send(d->env_mgr, sel::end_run);
  });
}

// ---- the document bracket ----
// The page area is settled by paginated documents, which have page globals.
Status doc_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  return gendoc_framed(self, context, selector, [&](DocumentData* d) {
    // The bracket opens first, and settle_page_area gets the record as it stands afterwards. A
    // document without page globals stops here with the bracket's status.
    Status s = gendoc_open_bracket(self, sel::doc_start, count, items, true);
    if (failed(s) || !d->globals) return s;
    return settle_page_area(d->globals, d->record, d->session);
  });
}

// The page globals a document takes release the engine's part with them.
Status doc_create_global(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable* next) {
  // The release function is registered before the globals are made and then stored on those the
  // document holds. The second step does not depend on the status, only on there being globals.
  gendoc_set_engine_release(engine_release);
  const Status s = gendoc_create_global(self, context, selector, count, items, next);
  if (PageGlobals* g = gendoc_data(self)->globals) g->release_engine = engine_release;
  return s;
}

Status doc_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  // Open layouts close first (each closes its regions and table), then the
  // page regions still pushed, innermost first.
  if (PageGlobals* g = d->globals) {
    for (const LayoutStack* ls = gendoc_layouts(d); ls && ls->level > 0;) {
      const int32_t before = ls->level;
      const Status s = send(self, sel::layout_end);
      if (failed(s)) return gen_frame(&d->failed, s);
      // A layout_end that left the level unchanged would keep this loop running for ever. A fall
      // from 3 to 2 goes on; 3 again stops it.
      if (ls->level >= before) break;
    }
    // The entry at index minipage_depth is the innermost: at depth 2, entry 2 goes first, then
    // entry 1. The loop relies on pop_minipage to lower the depth.
    while (g->minipage_depth > 0) {
      const Status s = pop_minipage(g, g->minipages[g->minipage_depth].owner, mpflag::release);
      if (failed(s)) return gen_frame(&d->failed, s);
    }
  }
  // doc_term sends doc_end whatever came before, so a document with no open environment must count
  // as ended and return success.
  if (!d->environment) return 0;
  AttributeItem rest = gen_continue(count, items);
  return gen_frame(&d->failed, send(self, sel::env_end, rest));
}

// ---- attributes ----
template <int N>
void text_attribute(InlineText<N>& field, AttributeItem& it, bool write) {
  // Writing an item that is not text empties the field and is no error.
  if (write) field.set(it.type == ty::text ? it.text_view() : std::string_view{});
  else it = item_text(it.id, field.view());
}

// Serves both reading and writing, as the selector decides, and handles items[0] alone. An id
// without a case gives attr_not_set, and so does a write to page_globals or session_block.
Status doc_attribute(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  DocumentData* d = gendoc_data(self);
  AttributeItem& it = items[0];
  const bool write = selector == sel::set_attrs;
  auto object = [&](Object** field) {
    // A write replaces the pointer without deleting the old object, and an item of another type
    // stores null.
    if (write) *field = it.type == ty::object ? it.v.obj : nullptr;
    else it = item_obj(it.id, *field);
  };
  auto number = [&](int32_t* field) {
    if (write) *field = gen_item_int(it);
    else it = item_i32(it.id, *field);
  };
  switch (it.id) {
    case attr::page_globals:
      if (write) return st::attr_not_set;
      it = item_ptr(it.id, d->globals);
      break;
    case attr::environment_manager: object(&d->env_mgr); break;
    case attr::current_table: object(&d->table); break;
    case attr::environment: object(&d->environment); break;
    case attr::current_cell: object(&d->cell); break;
    case attr::adapter: object(&d->adapter); break;
    case attr::override_environment: object(&d->override_environment); break;
    case attr::failed: number(&d->failed); break;
    case attr::references_started: number(&d->references_started); break;
    case attr::current_record:
      // Only the pointer to the list's items is kept, so the caller's record must live for as long
      // as the document uses it.
      if (write) d->record = it.type == ty::list ? it.p.items : nullptr;
      else it = d->record ? gen_record_item(it.id, d->record) : item_of(it.id, 0);
      break;
    case attr::override_record:
      if (write) d->override_record = it.type == ty::list ? it.p.items : nullptr;
      else it = d->override_record ? gen_record_item(it.id, d->override_record) : item_of(it.id, 0);
      break;
    case attr::session_block:
      if (write) return st::attr_not_set;
      it = item_ptr(it.id, d->session);
      break;
    case attr::destination_pointer:
      if (write) d->destination_pointer = it.v.ptr;
      else it = item_ptr(it.id, d->destination_pointer);
      break;
    case attr::package_name: text_attribute(d->package, it, write); break;
    case attr::encoding_name: text_attribute(d->encoding_name, it, write); break;
    case attr::language_text: text_attribute(d->language_text, it, write); break;
    case attr::translation_table: text_attribute(d->translation_table, it, write); break;
    case attr::image_types: text_attribute(d->image_types, it, write); break;
    case attr::reference_name: text_attribute(d->reference_name, it, write); break;
    case attr::element_name: text_attribute(d->element_name, it, write); break;
    default: return st::attr_not_set;
  }
  it.status = 0;
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
constexpr AttributeDeclaration attribute(int16_t id, int32_t access, uint16_t type) {
  return {id, -1, access, type, 0, 0, 0};
}
// Each row needs a matching case in doc_attribute, and the kRo rows are the ids whose writes it
// refuses, so change both places together.
constexpr AttributeDeclaration kAttributes[] = {
    attribute(attr::session_block, kRo, ty::pointer),
    attribute(attr::page_globals, kRo, ty::pointer),
    attribute(attr::environment_manager, kRw, ty::object),
    attribute(attr::current_table, kRw, ty::object),
    attribute(attr::environment, kRw, ty::object),
    attribute(attr::current_cell, kRw, ty::object),
    attribute(attr::current_record, kRw, ty::list),
    attribute(attr::adapter, kRw, ty::object),
    attribute(attr::failed, kRw, ty::i32),
    attribute(attr::override_environment, kRw, ty::object),
    attribute(attr::override_record, kRw, ty::list),
    attribute(attr::destination_pointer, kRw, ty::pointer),
    attribute(attr::package_name, kRw, ty::text),
    attribute(attr::references_started, kRw, ty::i32),
    attribute(attr::encoding_name, kRw, ty::text),
    attribute(attr::language_text, kRw, ty::text),
    attribute(attr::translation_table, kRw, ty::text),
    attribute(attr::image_types, kRw, ty::text),
    attribute(attr::reference_name, kRw, ty::text),
    attribute(attr::element_name, kRw, ty::text),
};

// The document-event protocol, in the order of the method table: the
// declared rows are for the destinations' documents to implement (`init` and
// `create_global` come with the document factory, the layout events with
// layout grids, `grseg` with graph segments).
constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::init, gendoc_init, Bind::class_method},
    {sel::delete_, doc_delete, Bind::instance},
    {sel::env_start, gendoc_env_start, Bind::instance},
    {sel::env_end, gendoc_env_end, Bind::instance},
    {sel::new_envmgr, doc_new_envmgr, Bind::instance},
    {sel::del_envmgr, doc_del_envmgr, Bind::instance},
    {sel::doc_start, doc_start, Bind::instance},
    {sel::doc_end, doc_end, Bind::instance},
    {sel::break_line, nullptr, Bind::declared},
    {sel::document_ref, nullptr, Bind::declared},
    {sel::image, nullptr, Bind::declared},
    {sel::href, nullptr, Bind::declared},
    {sel::line, nullptr, Bind::declared},
    {sel::render_table, nullptr, Bind::declared},
    {sel::render_section, nullptr, Bind::declared},
    {sel::render_row, nullptr, Bind::declared},
    {sel::paragraph, nullptr, Bind::declared},
    {sel::format_paragraph, gendoc_format_paragraph, Bind::instance},
    {sel::format_caption, gendoc_format_caption, Bind::instance},
    {sel::paragraph_start, gendoc_paragraph_start, Bind::instance},
    {sel::paragraph_end, gendoc_paragraph_end, Bind::instance},
    {sel::put_string, nullptr, Bind::declared},
    {sel::graph_start, gendoc_graph_start, Bind::instance},
    {sel::graph_end, gendoc_graph_end, Bind::instance},
    {sel::table_start, gendoc_table_start, Bind::instance},
    {sel::table_end, gendoc_table_end, Bind::instance},
    {sel::colspec_start, gendoc_forward, Bind::instance},
    {sel::colspec, gendoc_forward, Bind::instance},
    {sel::colspec_end, gendoc_forward, Bind::instance},
    {sel::head_start, gendoc_forward_section, Bind::instance},
    {sel::head_end, gendoc_forward_section, Bind::instance},
    {sel::body_start, gendoc_forward_section, Bind::instance},
    {sel::body_end, gendoc_forward_section, Bind::instance},
    {sel::foot_start, gendoc_forward_section, Bind::instance},
    {sel::foot_end, gendoc_forward_section, Bind::instance},
    {sel::row_start, gendoc_forward, Bind::instance},
    {sel::row_end, gendoc_forward, Bind::instance},
    {sel::format_text, nullptr, Bind::declared},
    {sel::format_cell, gendoc_format_cell, Bind::instance},
    {sel::stacked_cell_start, gendoc_cell_start, Bind::instance},
    {sel::stacked_cell_end, gendoc_cell_end, Bind::instance},
    {sel::stacked_value_start, gendoc_stacked_value_start, Bind::instance},
    {sel::stacked_value_end, gendoc_stacked_value_end, Bind::instance},
    {sel::cell_start, gendoc_cell_start, Bind::instance},
    {sel::cell_end, gendoc_cell_end, Bind::instance},
    {sel::get_split, nullptr, Bind::declared},
    {sel::get_space, nullptr, Bind::declared},
    {sel::association_start, gendoc_association_start, Bind::instance},
    {sel::association_end, gendoc_association_end, Bind::instance},
    {sel::caption_start, gendoc_caption_start, Bind::instance},
    {sel::caption_end, gendoc_caption_end, Bind::instance},
    {sel::grseg, gendoc_grseg, Bind::instance},
    {sel::end_run, doc_end_run, Bind::instance},
    {sel::flush_buf, nullptr, Bind::declared},
    {sel::flush, nullptr, Bind::declared},
    {sel::open, nullptr, Bind::declared},
    {sel::close, nullptr, Bind::declared},
    {sel::pre_start, nullptr, Bind::declared},
    {sel::pre_end, nullptr, Bind::declared},
    {sel::create_global, doc_create_global, Bind::instance},
    {sel::renew, doc_renew, Bind::instance},
    {sel::modify_row, gendoc_forward, Bind::instance},
    {sel::term, doc_term, Bind::instance},
    {sel::layout_start, gendoc_layout_start, Bind::instance},
    {sel::layout_end, gendoc_layout_end, Bind::instance},
    {sel::region, gendoc_region, Bind::instance},
    {sel::get_layout_cols, gendoc_get_layout_cols, Bind::instance},
};
// Stops the build when a row is added or lost. It does not notice two rows that changed places, so
// the order needs care by hand.
static_assert(std::size(kMethods) == 68, "new and init, and the 66 events");

// Joins doc_attribute to the methods as the accessor of the declared attributes, which is why
// kMethods has no rows for getting or setting them.
constexpr auto kTable = with_accessors(kMethods, kAttributes, doc_attribute);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// The instance size is taken from DocumentData, so a field added there needs no change here, while
// a new attribute or event goes into its table above.
Status gendoc(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "DOCUMENT", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(DocumentData)), 0x803},
                     kTable);
}
