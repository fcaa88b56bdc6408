// GENDOC.TABLE (table_data.h): creation, references, the colspecs,
// the column widths, placement in the region and measuring. The section, row
// and cell events are in table_rows.cpp.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "destinations/generic/engine/engine_classes.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/length_value.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/tables/table_class.h"
#include "destinations/generic/tables/table_references.h"
#include "host/core/assert.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"

namespace {
// Registers the generic table class and carries a table from creation through its column
// descriptions to widths, placement and size. Creation fills GenTableData and opens a pool of the
// table's own, from which the row lists, column records and width texts are taken. The colspec
// events append columns that the width calculation and the measuring read later; both do nothing
// while there are no page globals. Measuring also needs the rows collected by the section, row and
// cell routines, which are bound in the method table here. Deletion lets go of held objects before
// it drops the pool that lists them.
constexpr int32_t kPoolInitial = 1920;
constexpr int32_t kPoolExtent = 3840;
constexpr int32_t kListCapacity = 25;
constexpr int32_t kHostTable = 205;
constexpr int32_t kNoMemoryMessage = 116;
// Leaves out the extra byte that read_width adds when it declares its buffer.
constexpr int32_t kMeasureTextLimit = 33;
constexpr int32_t kAllSections = 3;

// Option bits: 0x80 implies 0x4; without any of 0xb1 the table gets 0x20.
int32_t option_bits(int32_t given) {
  // For example, 0x80 becomes 0x84, 0 becomes 0x20 and 0x02 becomes 0x22, while 0x01 stays as it
  // is. Since 0x20 is itself among the 0xb1 bits, running the result through again changes
  // nothing.
  int32_t bits = given;
  if (bits & tableflag::full_width) bits |= 0x4;
  else if (!(bits & 0xb1)) bits |= 0x20;
  return bits;
}

// The two arrays run in parallel: marks[k] belongs to rows[k], so they share one count and one
// capacity. A failure may leave one of them allocated; it goes with the pool when table_new
// deletes the object.
bool make_list(Pool* pool, RowList* list) {
  list->rows = static_cast<Object**>(pool_alloc(pool, kListCapacity * sizeof(Object*)));
  list->marks = static_cast<Object**>(pool_alloc(pool, kListCapacity * sizeof(Object*)));
  list->count = 0;
  list->capacity = kListCapacity;
  return list->rows && list->marks;
}

// The page-column count: the object of item 339 answers it (attribute 609
// of its interface), else item 2280 gives it.
int32_t page_columns(const EventItems& in) {
  // The fallback is used when there is no source object, when the send fails, or when the send
  // succeeds but the third item comes back with a status of its own. The result can be zero or
  // less, so fill_new raises it to at least 1.
  if (Object* source = in.obj(attr::page_column_source)) {
    AttributeItem ask[3] = {item_text(attr::positional, {}), item_ptr(attr::positional, nullptr),
                            item_i32(attr::page_column_count, 0)};
    if (!failed(send(source, sel::export_interface, std::span(ask, 3))) && ask[2].status == 0)
      return item_int(ask[2]);
  }
  return in.i32(attr::printer_columns, 1);
}

// Runs on an object the parent class has already made. On any failure it returns with the table
// partly filled and cleans up nothing itself; table_new then deletes the object.
Status fill_new(Object* obj, GenTableData* t, const EventItems& in) {
  t->globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  t->references = 1;
  t->section = section::body;
  t->document = in.obj(attr::document);
  t->environment = in.obj(attr::environment);
  t->foot_value = 1;
  t->section_flags = in.i64(attr::section_flags, 0);
  TableWidths& w = t->widths;
  w.self = obj;
  w.identifier_columns = in.i32(attr::repeat_columns, 1);
  w.flags = option_bits(in.i32(attr::table_flags, 0));
  w.page_columns = std::max(1, page_columns(in));
  w.layout_table = in.i32(attr::layout_table, 0);
  w.m.ignores_flanks = in.i32(attr::nested, 0);
  w.m.default_width = in.i32(attr::default_width, 0);
  // No panel is selected yet. gentable_add_column tests for this negative value and threads new
  // columns onto the current-panel list as well as the full list.
  w.m.current_panel = -1;
  w.m.panel_count = 1;
  w.m.layout_grid = in.ptr(attr::layout_grid);
  // The style list is kept by pointer, not copied, and is read again when the table is placed and
  // when its rows end. The caller's items must therefore outlive those events. Without a list the
  // record is not set here, and those readers test it for null.
  const AttributeItem* style = in.find(attr::resolved);
  if (style && style->type == ty::list) w.m.record = style->p.items;
  w.column_count = 0;
  if (w.flags & tableflag::full_width && t->environment) {
    const Status s = send(t->environment, sel::set_attrs, item_i32(attr::stale, 1));
    if (failed(s)) return s;
  }
  // A separate pool lets table_delete free lists, columns and width texts in one call, with no
  // need to walk them.
  t->pool = wmrpc(kPoolInitial, kPoolExtent, 0, obj->pool ? obj->pool->owner : nullptr);
  if (!t->pool) return st::out_of_memory;
  for (RowList& list : t->lists)
    if (!make_list(t->pool, &list)) return st::out_of_memory;
  return 0;
}

// Item 0 is the slot in which the parent class returns the new object, hence the demand for at
// least one item; fill_new is given the items after it. On success the parent's own status is
// returned, so a non-failing status other than 0 still reaches the caller.
Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  const Status f = fill_new(obj, gentable_data(obj), EventItems(count - 1, items + 1));
  if (failed(f)) {
    // The creator never sees a half-made table.
    trace.cancel();
    // Sent as a message so that the full delete chain runs: table_delete first, then the parent's.
    // The trace is cancelled beforehand because it was opened on the object that goes away here.
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return f;
  }
  return s;
}

// Order matters. The row lists and column records live in the pool, so the objects they hold must
// be released while the pool still exists. The inner block ends the trace before the parent
// deletes the object.
Status table_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    GenTableData* t = gentable_data(self);
    // The status is not looked at: a row or cell that fails to release does not stop the deletion.
    gentable_release_held(t);
    if (t->pool) xmpoold(t->pool);
    t->pool = nullptr;
    // These pointed into the pool just freed.
    t->widths.m.columns = t->widths.m.first_current = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status table_colspec_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::colspec_start>(count, items);
  if (failed(in.status)) return in.status;
  // Replaces the count taken at creation, which is 1 by default; an event without the item leaves
  // it alone.
  if (in.repeat_columns) gentable_data(self)->widths.identifier_columns = in.repeat_columns.i32();
  return 0;
}

// A width text copied into the table's pool, and the number in it.
bool set_width_text(GenTableData* t, ColumnSpec* c, std::string_view text) {
  char* copy = static_cast<char*>(pool_alloc(t->pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return false;
  std::copy(text.begin(), text.end(), copy);
  c->width_text = copy;
  c->width_text_length = size32(text.size());
  // Parsing stops at the first character that is not part of a whole number, so "12.5cm" gives 12
  // and a text that starts with a letter gives 0. The complete text stays in width_text for
  // readers that need the unit.
  c->width_given = static_cast<int32_t>(std::strtol(copy, nullptr, 10));
  return true;
}

// The width a colspec gives: a number, a length record or a text.
bool read_width(GenTableData* t, ColumnSpec* c, const AttributeItem& width) {
  // False from this function stands for lack of memory and nothing else. A null length pointer
  // counts as no width given and leaves the column as it was.
  if (width.type == ty::pointer || width.type == ty::v64) {
    if (!width.v.ptr) return true;
    SizeRecord size;
    std::memcpy(&size, width.v.ptr, sizeof size);
    const LengthValue length{size.value, size.unit, nullptr};
    char text[kMeasureTextLimit + 1];
    // The returned length bounds the view, so the text is not searched for a terminator.
    const int32_t n = un_get_measure(&length, text, kMeasureTextLimit);
    return set_width_text(t, c, std::string_view(text, static_cast<size_t>(n)));
  }
  if (width.type == ty::text) return set_width_text(t, c, width.text_view());
  c->width_given = item_int(width);
  return true;
}

// The column joins the table before its items are read. If reading them then fails, the column
// stays in the list and keeps its number.
Status table_colspec(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  ColumnSpec* c = gentable_add_column(self, t);
  if (!c) return st::out_of_memory;
  const auto in = ev::read<ev::colspec>(count, items);
  if (failed(in.status)) return in.status;
  if (const AttributeItem* width = in.width.item(); width && !read_width(t, c, *width)) {
    xpmlog(kHostTable, kNoMemoryMessage, {"colspec"});
    return st::out_of_memory;
  }
  // The justification and type after the width are kept for the writers
  // that describe their columns (markup).
  if (in.justify) c->justification = static_cast<char>(in.justify.i32());
  if (in.value_type) c->data_type = in.value_type.i32();
  c->break_level = in.break_level.i32(0);
  // Set by any one column with a negative level and not reset by later columns. Cell placement
  // leaves such levels alone when it raises the others.
  if (c->break_level < 0) t->widths.negative_level = 1;
  // Comes after the width on purpose, since it overrides the number: a width text of "40" with a
  // maximum length of 12 leaves width_given at 12 and width_text at "40".
  if (in.fmt_max_length) c->width_given = in.fmt_max_length.i32();
  return 0;
}

Status table_colspec_end(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  // Added to the existing flags, so a lone column ends up both first and last of its panel. A
  // table without colspecs has nothing to mark.
  if (t->last_column) t->last_column->flags |= colflag::last_of_panel;
  return 0;
}

Status table_calculate(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  if (!t->globals) return 0;
  EventItems in(count, items);
  // Presence and value travel separately, so that a width of 0 given by the caller differs from no
  // width at all.
  return calculate_colwidths(t->globals, &t->widths, in.has(attr::column_width), in.i32(attr::column_width),
                             in.i32(attr::layout_mode, 0));
}

// Right and centred tables move by what the region leaves.
Status table_set_x(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  if (!t->globals) return 0;
  const AttributeItem* record = t->widths.m.record;
  const char justify = record ? gen_slot_letter(record[envslot::horizontal]) : 0;
  // With a region of 5000 and a table of 3000 the room is 2000: right gives an offset of 2000,
  // centre 1000, anything else 0. A table wider than its region gets a negative offset. Row starts
  // copy x_offset into the row, so it has to be set before them.
  const int32_t room = current_minipage(t->globals)->width - t->widths.table_width;
  t->x_offset = justify == 'R' || justify == 'r' ? room : justify == 'C' || justify == 'c' ? room / 2 : 0;
  return 0;
}

Status table_measure(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  PageGlobals* g = t->globals;
  if (!g) return 0;
  EventItems in(count, items);
  const int32_t mode = in.i32(attr::layout_mode, 0);
  // Zeroing these three forces a new measurement below. The minimum width in slot 1 takes no part
  // in that test and is overwritten by the measuring.
  if (mode > 1 || g->highest_layout_mode > 1 || t->remeasure) t->measured[0] = t->measured[2] = t->measured[3] = 0;
  // The stored result is reused unless it looks empty: no width, or neither ascent nor depth.
  if (t->measured[0] == 0 || (t->measured[2] == 0 && t->measured[3] == 0)) {
    LineBox box{};
    // Must come right before measuring, because a growing row list moves to new storage and would
    // leave the earlier pointers stale.
    gentable_section_data(t);
    // A table inside a cell can be measured while its outer table is, so the outer one is put back
    // afterwards, and before the status is tested.
    Object* previous = g->measured_table;
    g->measured_table = self;
    const Status s = measure_table_section(g, &t->widths.m, &box, kAllSections, self, mode, 0, nullptr, 0, 0);
    g->measured_table = previous;
    if (failed(s)) return s;
    // A table is never reported narrower than its minimum: width 900 with minimum 1200 gives 1200.
    t->measured[0] = std::max(box.w[lbox::width], box.w[lbox::min_width]);
    t->measured[1] = box.w[lbox::min_width];
    t->measured[2] = box.w[lbox::ascent];
    t->measured[3] = box.w[lbox::depth];
  }
  for (AttributeItem& it : in)
    if (it.id == attr::line_box_out) answer_ptr(it, t->measured);
  if (!t->environment) return 0;
  return send(t->environment, sel::set_attrs, item_i32(attr::column_width, t->measured[0]));
}

Status table_inhibit_bottom(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  const RowList& body = gentable_data(self)->lists[section::body];
  // This list is filled when rows are collected; for streamed rows it is empty and the request is
  // dropped.
  if (body.count == 0) return 0;
  return wobmth(body.rows[body.count - 1], nullptr, sel::set_inhibit_bottom, count, items);
}

// A page break at a row: the row takes the page's top or bottom edge where the
// table has no head or foot rows to stand there, and is measured again.
Status table_page_edge(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  EventItems in(count, items);
  // The row and the code are found by position, not by item id.
  const AttributeItem* row_item = in.at(0);
  const AttributeItem* code_item = in.at(1);
  Object* row = row_item && row_item->type == ty::object ? row_item->v.obj : nullptr;
  if (!row || !code_item) return st::bad_item;
  const int32_t code = item_int(*code_item);
  if ((code & edge::top) && t->section_rows[section::head] == 0)
    send(row, sel::set_edges, item_i32(0, edge::page_top | edge::top));
  if ((code & edge::bottom) && t->section_rows[section::foot] == 0)
    send(row, sel::set_edges, item_i32(0, edge::page_bottom | edge::bottom));
  // The edges may have changed the row's size. The answers of these sends are ignored, and the
  // event returns 0.
  send(row, sel::measure, item_i32(attr::measure_kind, 0), item_i32(attr::layout_mode, -1));
  return 0;
}

// ---- attributes ----
constexpr AttributeRow<GenTableData> kRows[] = {
    YOL_ATTR_READ(page_globals, ty::pointer, item_ptr(id, d.globals)),
    YOL_ATTR_I32(table_flags, d.widths.flags),
    YOL_ATTR_I32(repeat_columns, d.widths.identifier_columns),
    YOL_ATTR_I32(table_section, d.section),
    YOL_ATTR_I32(column_width, d.measured[0]),
    YOL_ATTR_I32(height, d.measured[2]),
    YOL_ATTR_I32(layout_x, d.x_offset),
    YOL_ATTR_I32(layout_y, d.layout_y),
    YOL_ATTR_I32(default_width, d.widths.m.default_width),
    YOL_ATTR_I32(in_cell, d.widths.m.ignores_flanks),
    YOL_ATTR_I32(single_cell, d.single_cell),
    YOL_ATTR_I64(section_flags, d.section_flags),
};
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;

// A null routine with Bind::declared makes the selector known without handling it here. Creation
// is bound to the class because no instance exists yet.
constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
    {sel::delete_, table_delete, Bind::instance},
    {sel::bind, table_part_bind<gentable_data>, Bind::instance},
    {sel::release, table_part_release<gentable_data>, Bind::instance},
    {sel::table_start, nullptr, Bind::declared},
    {sel::colspec_start, table_colspec_start, Bind::instance},
    {sel::colspec, table_colspec, Bind::instance},
    {sel::colspec_end, table_colspec_end, Bind::instance},
    {sel::head_start, gentable_head_start, Bind::instance},
    {sel::head_end, gentable_head_end, Bind::instance},
    {sel::body_start, gentable_body_start, Bind::instance},
    {sel::body_end, gentable_body_end, Bind::instance},
    {sel::foot_start, gentable_foot_start, Bind::instance},
    {sel::foot_end, gentable_foot_end, Bind::instance},
    {sel::row_start, gentable_row_start, Bind::instance},
    {sel::row_end, gentable_row_end, Bind::instance},
    {sel::cell_start, gentable_cell_start, Bind::instance},
    {sel::cell_end, gentable_cell_end, Bind::instance},
    {sel::table_end, gentable_table_end, Bind::instance},
    {sel::measure, table_measure, Bind::instance},
    {sel::calculate_colwidths, table_calculate, Bind::instance},
    {sel::set_x, table_set_x, Bind::instance},
    {sel::set_inhibit_bottom, table_inhibit_bottom, Bind::instance},
    {sel::page_edge, table_page_edge, Bind::instance},
    {sel::find_row, gentable_find_row, Bind::instance},
    {sel::modify_row, gentable_modify_row, Bind::instance},
};

// The accessor works from the same kRows that declare the attributes, so a new attribute needs
// just one entry there.
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<GenTableData, kRows, gentable_data>);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// Also called during cell placement, when a cell reaches past the described columns. Memory is
// obtained before anything is counted or linked, so a failure leaves the column list unchanged.
ColumnSpec* gentable_add_column(Object*, GenTableData* t) {
  auto* c = static_cast<ColumnSpec*>(pool_alloc(t->pool, sizeof(ColumnSpec)));
  if (!c) {
    xpmlog(kHostTable, kNoMemoryMessage, {"ColumnSpec"});
    return nullptr;
  }
  *c = ColumnSpec{};
  TableWidths& w = t->widths;
  // Numbers start at 1 and follow list order, which the searches by column number rely on.
  c->number = ++w.column_count;
  if (!t->last_column) {
    c->flags = colflag::first_of_panel;
    w.m.columns = c;
  } else {
    t->last_column->next_in_list = c;
  }
  t->last_column = c;
  // With no panel selected, the current list is every column.
  if (w.m.current_panel < 0) {
    // Walking by the address of the link lets an empty list and a filled one be handled alike.
    ColumnSpec** link = &w.m.first_current;
    while (*link) link = &(*link)->next_in_panel;
    *link = c;
    ++w.m.current_count;
  }
  return c;
}

Status gentable(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TABLE", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(GenTableData)), 0x801},
                     kTable);
}
