// GENDOC.TCELL of the streamed table (streamed_table.h): one cell, with
// where the table placed it (its first column, spans, section) and its
// resolved style; the destinations' cells write it.
#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/gendoc/gendoc_items.h"
#include "destinations/generic/gendoc/streamed_table.h"
#include "host/assert.h"
#include "host/methods.h"

namespace {

// Each method here is declared through this macro, so all have the one signature the class table
// expects. The parameters are marked maybe_unused because many bodies need only some of them.
#define METHOD(name)                                                                                   \
  Status name([[maybe_unused]] Object* self, [[maybe_unused]] ClassRecord* context,                   \
              [[maybe_unused]] int32_t selector, [[maybe_unused]] int32_t count,                     \
              [[maybe_unused]] AttributeItem* items, Callable*)

// The items are gathered in a local before the root new_ runs, and the object's fields are filled
// only after it has succeeded, so a failed creation writes to no cell.
METHOD(cell_new) {
  Items in(count, items);
  StreamCellData made{};
  made.document = gen_object_of(count, items, attr::document);
  made.table = gen_object_of(count, items, attr::table);
  const AttributeItem* record = gen_find_named(count, items, attr::resolved);
  // A style item that is not a list counts as absent and leaves the record null; the column below
  // is handled alike when it is not a pointer.
  made.record = record && record->type == ty::list ? record->p.items : nullptr;
  const AttributeItem* column = gen_find_named(count, items, attr::cell_column);
  made.column = column && column->type == ty::pointer ? static_cast<StreamColumn*>(column->v.ptr) : nullptr;
  // Without placing items the cell stands for one column and one row in the body section.
  made.column_span = gen_int_of(count, items, attr::cell_span, 1);
  made.row_span = gen_int_of(count, items, attr::cell_row_count, 1);
  made.section = gen_int_of(count, items, attr::cell_section, tsection::body);
  // This first reference is the maker's; the row gives it up when the cell ends.
  made.references = 1;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  StreamCellData* c = stream_cell(items[0].v.obj);
  // The root new_ has already set up the YolData part, and the whole assignment would overwrite it
  // with the zeros of the local, so it is saved and put back.
  const YolData base = *c;
  *c = made;
  static_cast<YolData&>(*c) = base;
  return s;
}

METHOD(cell_bind) {
  ++stream_cell(self)->references;
  return 0;
}

// The last release deletes the cell, so self must not be used after it. A cell bound once stands
// at 2: the row's release leaves 1 and the cell lives on until the binder releases it.
METHOD(cell_release) {
  StreamCellData* c = stream_cell(self);
  YOL_ASSERT(c->references > 0);
  if (--c->references > 0) return 0;
  return send(self, sel::delete_);
}

METHOD(cell_attribute) {
  const StreamCellData* c = stream_cell(self);
  if (selector != sel::get_attrs) return 0;
  switch (items[0].id) {
    case attr::cell_span: answer_i32(items[0], c->column_span); break;
    case attr::cell_row_count: answer_i32(items[0], c->row_span); break;
    case attr::cell_section: answer_i32(items[0], c->section); break;
    // The answer is the pointer given at creation, not a copy of the column; the cell never frees
    // it.
    case attr::cell_column: answer_ptr(items[0], c->column); break;
    default: break;
  }
  return 0;
}

// cell_start and cell_end are declared without a body, which leaves the writing of the cell to the
// subclasses.
constexpr Method kMethods[] = {
    {sel::new_, cell_new, Bind::class_method},
    {sel::bind, cell_bind, Bind::instance},
    {sel::release, cell_release, Bind::instance},
    {sel::cell_start, nullptr, Bind::declared},
    {sel::cell_end, nullptr, Bind::declared},
    {attr::cell_span, cell_attribute, Bind::accessor},
    {attr::cell_row_count, cell_attribute, Bind::accessor},
    {attr::cell_section, cell_attribute, Bind::accessor},
    {attr::cell_column, cell_attribute, Bind::accessor},
};
constexpr int32_t kRo = attraccess::read_only;
const AttributeDeclaration kAttributes[] = {
    {attr::cell_span, -1, kRo, ty::i32, 0, 0, 0},
    {attr::cell_row_count, -1, kRo, ty::i32, 0, 0, 0},
    {attr::cell_section, -1, kRo, ty::i32, 0, 0, 0},
    {attr::cell_column, -1, kRo, ty::pointer, 0, 0, 0},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gentcell(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TCELL", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(StreamCellData)), 0x801},
                     kMethods);
}
