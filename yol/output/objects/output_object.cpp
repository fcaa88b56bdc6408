// YOL.OUTPUT (set-up yolouto): one output object. The manager makes it for
// each add_output, lets it prepare itself (output_prepare.cpp) and hands its
// interface record to every destination; end_output deletes it with its pool.
// This file holds the class, its creation from the procedure's items, its
// deletion and its export.
#include "yol/output/objects/output_object.h"
#include "yol/output/objects/output_persist.h"

#include <cstddef>
#include <cstring>

#include "host/core/assert.h"
#include "host/classes/delete_keeping_pool.h"
#include "host/classes/dependents.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"

namespace {
// Set by yolouto once the class set-up succeeds. The functions other files call get no class
// record handed to them, so output_data finds the instance data through this one.
ClassRecord* g_output_class = nullptr;

// For methods, which are handed their class record as context; code without one goes through
// output_data.
OutputData* data(Object* self, const ClassRecord* context) { return data_of<OutputData>(self, context); }

// A name-like item: a string handle as it is, a counted text stored first.
StringHandle handle_of(Object* strings, const AttributeItem& it) {
  // Any other item type, and a counted text of length 0, ends as null. fill_from later takes a
  // null name, label or path label as not given and asks the data object for it.
  if (it.type == ty::handle) return static_cast<StringHandle>(it.v.ptr);
  if (it.type == ty::text && it.p.text && it.v.counted.len > 0) return yolstxt(strings, it.p.text, it.v.counted.len);
  return nullptr;
}

}  // namespace

Status output_make_scalars(Object* self, OutputData* d) {
  // Later calls keep the first collection, so scalars from several items gather in one place.
  if (d->scalars) return 0;
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  const AttributeItem options[] = {item_i32(attr::collection_kind, 3), item_i32(attr::collection_size, 10)};
  return host_new_inst("Collection", "AssociativeArray", &d->scalars, &placement, 2, options);
}

namespace {

// Replaces the mask with a copy in the object's pool. The copy is complete before the old bytes
// are freed, so a failed allocation leaves the old mask intact, and a caller may pass back the
// very text output_mask handed out. An empty text leaves null bytes and length 0.
Status set_column_mask(Object* self, OutputData* d, const AttributeItem& it) {
  const std::string_view bytes = it.text_view();
  char* copy = nullptr;
  if (!bytes.empty()) {
    copy = static_cast<char*>(pool_alloc(self->pool, static_cast<int64_t>(bytes.size())));
    if (!copy) return st::out_of_memory;
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  if (d->column_mask.bytes) pool_free(self->pool, d->column_mask.bytes);
  d->column_mask.bytes = copy;
  d->column_mask.length = static_cast<int16_t>(bytes.size());
  d->column_mask.capacity = d->column_mask.length;
  return 0;
}

// What the procedure gave with add_output, from item 2 of its items on; a
// nested continuation restarts at item 0 of its array.
struct Reading {
  // The key stays in force for the values that follow until another key item replaces it, also
  // across nested continuations, because one Reading is passed down by reference. With the items
  // key A, value 5, value 7, both values are stored under A.
  StringHandle scalar_key = nullptr;
};

// Items are applied in array order, so a later item with the same id overwrites the field set by
// an earlier one. The first failure stops the walk with the fields so far already set; output_new
// then discards the whole object.
Status read_procedure_items(Object* self, OutputData* d, AttributeItem* items, int32_t count, int32_t from,
                            Reading& r) {
  Object* strings = d->string_manager;
  for (int32_t i = from; i < count; ++i) {
    AttributeItem& it = items[i];
    Status s = 0;
    switch (it.id) {
      // The nested array is read to its end at this point, and then the items after the
      // continuation follow.
      case attr::continuation: s = read_procedure_items(self, d, it.p.items, it.v.counted.len, 0, r); break;
      case attr::name: d->name = handle_of(strings, it); break;
      case attr::label: d->label = handle_of(strings, it); break;
      case attr::third_text:
        d->path_label = handle_of(strings, it);
        // Set even when the handle is null, so a path label given as an empty text can still be
        // told from one that was not given.
        d->path_label_given = 1;
        break;
      // The same id carries either the template object or its name. They go to separate fields,
      // and setting one does not clear the other.
      case attr::template_name:
        if (it.type == ty::object) d->templ = it.v.obj;
        else d->template_name = handle_of(strings, it);
        break;
      case attr::view_name: d->view_name = handle_of(strings, it); break;
      case attr::carried_path_value: d->carried_path_value = item_int(it); break;
      case attr::no_path: d->no_path = item_int(it); break;
      case attr::add_name_to_set: d->add_name_to_set = item_int(it); break;
      case attr::under_group: d->under_group = item_int(it); break;
      case attr::route: d->route = item_int(it); break;
      case attr::carried_output_value: d->carried_output_value = item_int(it); break;
      case attr::owned: r.scalar_key = handle_of(strings, it); break;
      case attr::scalar_value:
        // A value that comes before any key still creates the collection, but is itself not
        // stored.
        s = output_make_scalars(self, d);
        if (!failed(s) && r.scalar_key) s = yoladvl(d->scalars, r.scalar_key, &it, true);
        break;
      case attr::column_mask: s = set_column_mask(self, d, it); break;
      case attr::horizontal_justify:
        it.id = attr::text_align;  // the note's alignment, as the caller's array says from now on
        [[fallthrough]];
      case attr::first_notes:
      case attr::second_notes:
      case attr::note_extra:
      // The note goes through the object's own add_note as a span of one item that refers to the
      // caller's array entry, not to a copy.
      case attr::text_align: s = send(self, sel::add_note, std::span<AttributeItem>(&it, 1)); break;
      // Ids not listed here are passed over without an error.
      default: break;
    }
    if (failed(s)) return s;
  }
  return 0;
}

// A string-handle attribute of the data object, null when it has none.
StringHandle data_text(Object* data_object, int16_t id) {
  AttributeItem it = item_of(id, ty::handle);
  // Both a failed call and a non-zero item status count as no text, so a data object lacking the
  // attribute does not make the creation fail.
  if (failed(send(data_object, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<StringHandle>(it.v.ptr);
}

// Takes the manager's values from the top-level items and the procedure's from the continuation.
// The string manager has to be set before the note name is stored and before the procedure's items
// are read, since both put texts into it.
Status fill_from(Object* self, OutputData* d, Items in) {
  d->connection = in.i64(attr::connection_number);
  d->string_manager = in.obj(attr::string_manager);
  d->view_name = static_cast<StringHandle>(in.ptr(attr::view_name));
  d->manager_under_group = in.i32(attr::under_group);
  d->attribute_set = in.obj(attr::attribute_set_object);
  d->directory = in.obj(attr::directory_object);
  d->node = static_cast<OutputPathNode*>(in.ptr(attr::parent_node));
  d->scope_count = -1;
  d->note_name = yolstxt(d->string_manager, "note", 4);
  // A null handle counts as a failure only when there is a string manager to store the text.
  if (d->string_manager && !d->note_name) return st::out_of_memory;
  AttributeItem* more = in.find(attr::continuation);
  // Item 1 is the place of the data object and the readable items start at 2. With a count of 3,
  // item 1 is linked and only item 2 is read; a count of 1 has no place for a data object, so the
  // continuation is skipped.
  if (more && more->p.items && more->v.counted.len > 1) {
    Object* data_object = more->p.items[1].type == ty::object ? more->p.items[1].v.obj : nullptr;
    // A link, not ownership: output_delete undoes the link and leaves the data object alone.
    if (data_object) obj_ref_link(&d->data, data_object);
    Reading r;
    Status s = read_procedure_items(self, d, more->p.items, more->v.counted.len, 2, r);
    if (failed(s)) return s;
  }
  // Runs after the procedure's items so that what the procedure gave wins. If it gave a name but
  // no label, the name stays and only the label is asked of the data object.
  if (Object* data_object = d->data.object) {
    if (!d->name) d->name = data_text(data_object, attr::name);
    if (!d->label) d->label = data_text(data_object, attr::label);
    if (!d->path_label) d->path_label = data_text(data_object, attr::third_text);
  }
  return 0;
}

Status output_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  // The parent's new makes the object and hands it back in item 0. Up to then self is not the new
  // output, so everything after works on o.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* o = items[0].v.obj;
  TraceGuard trace(o, context, selector);
  s = fill_from(o, data(o, context), Items(count, items));
  if (failed(s)) {
    // The guard refers to the object about to be deleted, so it is cancelled first. Item 0 is then
    // cleared, so that the caller is not left with a dead pointer.
    trace.cancel();
    host_delete_keeping_pool(o, o->pool);
    items[0].v.obj = nullptr;
  }
  return s;
}

void delete_notes(Object* self, OutputNoteList& list) {
  // Only notes living in this object's pool are deleted; a note from another pool is left to its
  // owner. The zero count makes a second call do nothing.
  for (int16_t i = 0; i < list.count; ++i)
    if (Object* note = list.notes[i]; note && note->pool == self->pool) host_delete(note);
  list.count = 0;
}

// The order matters: dependents are told while every field can still be read, then the path level,
// the data link and the owned parts go, then the object itself, and its pool last because the
// object's memory may lie in it.
Status output_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  // Views the end never reached (a listing whose end failed goes with its
  // manager) hear of the object's end as they would at its end, and end
  // while what they read is still here: none keeps a freed output.
  if (host_has_dependents(self)) {
    OutputInterface out{};
    output_fill_interface(self, &out);
    // The interface record lives on this stack frame, so receivers can use it only while the call
    // lasts.
    send(self, sel::changed, item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
         item_ptr(attr::output_interface, &out));
  }
  output_end_level(self);
  obj_ref_unlink(&d->data);
  delete_notes(self, d->first_notes);
  delete_notes(self, d->second_notes);
  // The set is deleted only if it was made for this object; otherwise it is the manager's and just
  // the pointer is dropped.
  if (d->own_attribute_set && d->attribute_set) host_delete(d->attribute_set);
  d->attribute_set = nullptr;
  if (d->scalars) host_delete(d->scalars);
  d->scalars = nullptr;
  // Read now, because self can no longer be used after the parent's delete.
  Pool* pool = self->pool;
  // A pool shared with others (the manager's, the caller's) stays; one made for
  // the object goes with it unless the caller keeps it (1863).
  const bool drop_pool = d->own_pool && !(count > 0 && items[0].id == attr::keep_pool);
  trace.exit();  // the object is gone after the root delete
  call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (drop_pool && pool) xmpoold(pool);
  return 0;
}

// The manager's end (an object whose end_output failed is still registered
// with it): the object goes with it.
Status output_update(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The object is gone when this call returns, so its status is answered directly and nothing of
  // self is touched afterwards.
  if (count > 0 && items[0].type == ty::object && items[0].v.obj) return send(self, sel::delete_);
  return 0;
}

// The caller provides the record, and its former contents are overwritten. What it then points to
// still belongs to the output object.
Status output_export(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  output_fill_interface(self, static_cast<OutputInterface*>(items[0].v.ptr));
  return 0;
}

// Serves both directions of the column mask attribute: set_attrs stores a copy, any other selector
// reads.
Status output_mask(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  OutputData* d = data(self, context);
  AttributeItem& it = items[0];
  if (selector == sel::set_attrs) {
    Status s = set_column_mask(self, d, it);
    it.status = 0;
    return s;
  }
  // The answered text points at the object's own bytes, so it holds only until the next set or the
  // object's delete. A missing mask is answered as an empty text, not a null pointer.
  it = item_text(it.id, std::string_view(d->column_mask.bytes ? d->column_mask.bytes : "",
                                         static_cast<size_t>(d->column_mask.length)));
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
// An offset of -1 means the value has no plain field here; those two attributes are served by the
// accessor entries in kMethods.
const AttributeDeclaration kAttributes[] = {
    {attr::connection_number, static_cast<int32_t>(offsetof(OutputData, connection)), kRw, ty::i64, 0, 0, 0},
    {attr::data_object, static_cast<int32_t>(offsetof(OutputData, data)), kRo, ty::object, 0, 0, 0},
    {attr::template_name, static_cast<int32_t>(offsetof(OutputData, templ)), kRw, ty::object, 0, 0, 0},
    {attr::string_manager, static_cast<int32_t>(offsetof(OutputData, string_manager)), kRw, ty::object, 0, 0, 0},
    // The template named by its name (a stored output names its own; a replay
    // may name another).
    {attr::stored_template_name, static_cast<int32_t>(offsetof(OutputData, template_name)), kRw, ty::handle, 0, 0, 0},
    {attr::owned, static_cast<int32_t>(offsetof(OutputData, scalars)), kRw, ty::object, 0, 0, 0},
    {attr::parent_node, static_cast<int32_t>(offsetof(OutputData, directory)), kRw, ty::object, 0, 0, 0},
    {attr::name, static_cast<int32_t>(offsetof(OutputData, name)), kRw, ty::handle, 0, 0, 0},
    {attr::label, static_cast<int32_t>(offsetof(OutputData, label)), kRw, ty::handle, 0, 0, 0},
    {attr::route, static_cast<int32_t>(offsetof(OutputData, route)), kRw, ty::i32, 0, 0, 0},
    {attr::column_mask, -1, kRw, ty::text, 0, 0, 0},
    {attr::document_path, -1, kRo, ty::handle, 0, 0, 0},
    {attr::graph_template, static_cast<int32_t>(offsetof(OutputData, graph_template)), kRo, ty::object, 0, 0, 0},
    // A restored object's context: the item its stored table lies under.
    {attr::item_store, static_cast<int32_t>(offsetof(OutputData, item_store)), kRw, ty::pointer, 0, 0, 0},
};

// add_output and end_output share one method. The accessor entries are keyed by attribute id
// instead of a selector and must match the -1 rows of kAttributes.
constexpr Method kMethods[] = {
    {sel::new_, output_new, Bind::class_method},
    {sel::export_interface, output_export, Bind::instance},
    {sel::delete_, output_delete, Bind::instance},
    {sel::add_note, output_add_note, Bind::instance},
    {sel::add_output, output_prepare, Bind::instance},
    {sel::end_output, output_prepare, Bind::instance},
    {sel::persist_yourself, output_persist_yourself, Bind::instance},
    {sel::restore_yourself, output_restore_yourself, Bind::instance},
    {sel::force, output_force, Bind::instance},
    {sel::replay, output_replay, Bind::instance},
    {sel::info, output_info, Bind::instance},
    {sel::print_scalars, output_print_scalars, Bind::instance},
    {sel::override_scalars, output_override_scalars, Bind::instance},
    {sel::update, output_update, Bind::instance},
    {attr::column_mask, output_mask, Bind::accessor},
    {attr::document_path, output_document_path, Bind::accessor},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

OutputData* output_data(Object* output) {
  // yolouto must have succeeded before the first call, or there is no class record to locate the
  // data with.
  YOL_ASSERT(output && g_output_class);
  return data_of<OutputData>(output, g_output_class);
}

void output_end_level(Object* output) {
  OutputData* d = output_data(output);
  // Only a level the object made itself is removed (until then the field holds the parent).
  if (d->directory && d->own_node && d->node) {
    send(d->directory, sel::delete_, item_ptr(attr::level_out, d->node));
    // Clearing both fields makes a repeated call harmless, which matters because the object's
    // delete calls this again.
    d->node = nullptr;
    d->own_node = 0;
  }
}

// Copies pointers and handles, not what they refer to, so the record is good only as long as the
// object and its fields stay unchanged.
void output_fill_interface(Object* output, OutputInterface* out) {
  OutputData* d = output_data(output);
  *out = OutputInterface{};
  out->output = output;
  out->data = d->data.object;
  out->templ = d->templ;
  out->graph_template = d->graph_template;
  out->string_manager = d->string_manager;
  out->scopes = d->scopes;
  out->first_notes = d->first_notes;
  out->second_notes = d->second_notes;
  out->name = d->name;
  out->template_name = d->template_name;
  out->graph_template_name = d->graph_template_name;
  out->label = d->label;
  out->path_label = d->path_label;
  out->view_name = d->view_name;
  out->path_node = d->node;
  out->connection = static_cast<int32_t>(d->connection);
  // May still be -1, so a reader has to check it before using it as the length of scopes.
  out->scope_count = d->scope_count;
  out->column_mask = d->column_mask;
  out->no_path = d->no_path;
  out->under_group = d->under_group;
  out->carried_path_value = d->carried_path_value;
  out->carried_output_value = d->carried_output_value;
  out->manager_under_group = d->manager_under_group;
  out->route = d->route;
}

Status yolouto(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "OUTPUT", "YOL.YOL", kModules, kAttributes, sizeof(OutputData), 0x800},
                         kMethods);
  // Kept only on success, so a failed set-up does not replace the record output_data relies on.
  if (!failed(s)) g_output_class = request->result;
  return s;
}
