// The template, the report table and the crossings of a relational report
// table: the table's style, its break direction and major order, and one term
// per data column an axis names, with its header and cell styles and format.
#include <string>

#include "host/core/tasks.h"
#include "host/services/report_records.h"
#include "report/table_render.h"
#include "yol/include/data_records.h"

namespace {
namespace mc {
// Class and field ids for the Model accessors. The same number is reused under different classes:
// 29 is kTotalRows under kRowHolder but kRowCellStyle under kRowItem, so a field id must be passed
// with its own class.
constexpr int32_t kStyle = 6, kStyleProperty = 25;
constexpr int32_t kTable = 96, kTableStyle = 21, kTableKept = 33, kBreak = 71, kMajor = 51;
constexpr int32_t kRowItems = 43, kRowGroups = 40, kColumnItems = 74, kColumnGroups = 61;
[[maybe_unused]] constexpr int32_t kRowHolder = 89, kRowOrdering = 5, kRowHeader = 7, kTotalRows = 29, kRowList = 36;
constexpr int32_t kTotalRowHolder = 88, kTotalRowStyle = 14;
[[maybe_unused]] constexpr int32_t kColumnHolder = 86, kColumnOrdering = 19, kColumnList = 36, kColumnHeader = 6;
constexpr int32_t kHeader = 87, kHeaderShown = 42, kHeaderContent = 56;
constexpr int32_t kColumnItem = 91, kItemName = 13;
constexpr int32_t kColumnHeaderStyle = 42, kColumnFlag = 15, kColumnCellStyle = 54;
constexpr int32_t kRowItem = 94, kRowHeaderStyle = 18, kRowFlag = 37, kRowCellStyle = 29;
constexpr int32_t kList = 90, kListArray = 3;
constexpr int32_t kColumnGroup = 92, kColumnGroupItems = 21, kColumnGroupLabel = 20;
constexpr int32_t kRowGroup = 95, kRowGroupItems = 24, kRowGroupLabel = 51;
}  // namespace mc

// Column-axis group labels are centred by this refinement.
constexpr char kCentred[] = "{textAlign=center\n}";

// Style properties of the table's model style: border text, border width.
constexpr int32_t kBorder = 6, kBorderOther = 16, kRules = 8, kRulesOther = 20;
constexpr char kView[] = "bitable_view";

std::string property(const Model& m, ModelRef style, int32_t first, int32_t second) {
  // The second property is read only when the first is empty. For rules this means property 8 and
  // then 20.
  std::string text = m.text(mc::kStyle, mc::kStyleProperty, style, {model_i32(first)});
  if (text.empty()) text = m.text(mc::kStyle, mc::kStyleProperty, style, {model_i32(second)});
  return text;
}

Status style_object(RenderState* r) {
  // The style is made on first need and then reused, so a border and a rules setting end up in the
  // same object. A table with neither makes none.
  if (r->style_object) return 0;
  const AttributeItem placement = item_ptr(attr::pool, r->d->pool);
  AttributeItem extra[] = {item_i32(attr::separator, -1), item_i32(attr::tmpl_kind, 3)};
  return host_new_inst("Template", "Style", &r->style_object, &placement, 2, extra);
}

// The table's own style, when its model style gives a border or rules.
Status own_table_style(RenderState* r) {
  const Model m = render_model(r);
  ModelRef style = m.ref(mc::kTable, mc::kTableStyle, r->element);
  if (!style) return 0;
  Status s = 0;
  const std::string border = m.text(mc::kStyle, mc::kStyleProperty, style, {model_i32(kBorder)});
  // property() would not do here, because the code below must know which of the two properties
  // supplied the text.
  const std::string border_other =
      border.empty() ? m.text(mc::kStyle, mc::kStyleProperty, style, {model_i32(kBorderOther)}) : std::string();
  if (!border.empty() || !border_other.empty()) {
    if (failed(s = style_object(r))) return s;
    // The source of the text picks the attribute: property 6 sets border_color, while property 16,
    // used only when 6 is empty, sets border_left_color.
    const int16_t id = border.empty() ? attr::border_left_color : attr::border_color;
    s = send(r->d->adapter.client, sel::set_style_property, item_obj(0, r->style_object),
             item_text(id, border.empty() ? border_other : border));
    if (failed(s)) return s;
  }
  // Only the exact text "none" has an effect, and it turns off the outer frame together with the
  // inner rules. Other values are ignored here.
  if (property(m, style, kRules, kRulesOther) == "none") {
    if (failed(s = style_object(r))) return s;
    s = send(r->style_object, sel::set_property, item_text(attr::frame, "void"), item_text(attr::rules, "none"));
    if (failed(s)) return s;
  }
  // No style object means that neither setting was found. The function then succeeds without
  // touching r->table_style.
  if (!r->style_object) return 0;
  AttributeItem made = item_of(0, ty::v64);
  s = send(r->d->report_template, sel::make_style, made, item_text(attr::name, "Table"),
           item_obj(attr::override_style, r->style_object));
  if (failed(s)) return s;
  r->style_object = nullptr;  // the template's now
  r->table_style = made.v.ptr;
  return 0;
}

// An empty or unknown text falls through to 3, so a model without a break setting still gives a
// valid call.
int32_t break_direction(std::string_view text) {
  if (text == "none") return 0;
  if (text == "down") return 1;
  if (text == "across") return 2;
  return 3;
}

Status make_report_objects(RenderState* r) {
  // The order is fixed by what each step consumes: the template makes the table style, the style
  // is an item of the new table, and the finished table is attached to the template.
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  Object* manager = d->adapter.output_manager;
  AttributeItem templ = item_obj_out(attr::result_object);
  StringHandle name = render_text(r, "QuvReportTable");
  Status s = send(manager, sel::new_inst, item_text(attr::class_package, "Template"),
                  item_text(attr::class_name, "Report"), templ, item_i32(attr::separator, -1),
                  handle_item(attr::name, name));
  if (failed(s)) return s;
  // A successful status alone is not enough: a missing result object is turned into an error,
  // since the later steps send messages to it.
  if (!(d->report_template = templ.v.obj)) return st::attr_not_set;
  if (failed(s = own_table_style(r))) return s;
  // Only "column" gives 1; an empty or other text gives 0. finish_axes may still send 1 to the
  // table if there is no row crossing.
  r->major_order = m.text(mc::kTable, mc::kMajor, r->element) == "column" ? 1 : 0;
  AttributeItem table = item_obj_out(attr::result_object);
  AttributeItem items[] = {item_text(attr::class_package, "Report"),
                           item_text(attr::class_name, "Table"),
                           table,
                           item_ptr(attr::task_context, host_current_context()),
                           item_i32(attr::separator, -1),
                           item_text(attr::view_class, kView),
                           ref_item(attr::style, r->table_style),
                           ref_item(attr::kept_object, m.ref(mc::kTable, mc::kTableKept, r->element)),
                           item_i32(attr::ts, 2),
                           item_flag(attr::keep_blank_labels, 0),
                           item_i32(attr::break_direction, break_direction(m.text(mc::kTable, mc::kBreak, r->element))),
                           item_i32(attr::major_order, r->major_order)};
  if (failed(s = send(manager, sel::new_inst, std::span<AttributeItem>(items)))) return s;
  // The array holds copies of its items, so the new table arrives in items[2] and not in the local
  // named table. Moving that entry in the list means changing this index as well.
  if (!(d->report_table = items[2].v.obj)) return st::attr_not_set;
  return send(d->report_template, sel::attach_report_table, item_obj(0, d->report_table));
}

// Describes one data column on one axis. Without an item, do_row_col uses the default styles by
// name and sets the term flag; the column is needed in either case.
struct Term {
  ModelRef item;        // the model's row or column item, or none
  ColumnRecord* column;
  bool show_label;
  bool row_axis;
};

// The default style names of an axis's terms.
const char* label_style(bool row_axis, bool relational) {
  if (relational) return row_axis ? "Table.Row.Label" : "Table.Column.Label";
  return row_axis ? "Table.RowGroup.Row.Label" : "Table.ColumnGroup.Column.Label";
}
const char* cell_style(bool row_axis, bool relational) {
  if (relational) return row_axis ? "Table.Row.Cell" : "Table.Column.Cell";
  return row_axis ? "Table.RowGroup.Row.Cell" : "Table.ColumnGroup.Column.Cell";
}

Status style_of(RenderState* r, ModelRef object, const char* fallback, void** out) {
  // A style object from the model wins, and the named default is used only when there is none.
  return object ? table_style(r->d, object, {}, out) : table_style_by_name(r->d, fallback, {}, out);
}

// One column as a term of an axis, with its styles and format.
Status do_row_col(RenderState* r, const Term& t, Object** crossing) {
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  // The scope object closes the frame on every early return below, so no pop_frame call is written
  // out here.
  FrameScope frame(r, depth);
  if (failed(s = make_crossing(r, crossing))) return s;
  // Row and column items are different classes with different field ids, so the class and each
  // field must be chosen by the same axis test.
  const int32_t cls = t.row_axis ? mc::kRowItem : mc::kColumnItem;
  ModelRef header = t.item ? m.ref(cls, t.row_axis ? mc::kRowHeaderStyle : mc::kColumnHeaderStyle, t.item) : nullptr;
  ModelRef cells = t.item ? m.ref(cls, t.row_axis ? mc::kRowCellStyle : mc::kColumnCellStyle, t.item) : nullptr;
  const bool flag = !header || m.truth(cls, t.row_axis ? mc::kRowFlag : mc::kColumnFlag, t.item);
  // Without a header object of its own, a term shows its label.
  bool header_shown = true;
  ModelRef kept = nullptr;
  void* header_style = nullptr;
  void* cell = nullptr;
  const bool relational = d->relational != 0;
  if (failed(s = style_of(r, header, label_style(t.row_axis, relational), &header_style))) return s;
  if (header) {
    header_shown = m.truth(mc::kHeader, mc::kHeaderShown, header);
    ModelRef content = m.ref(mc::kHeader, mc::kHeaderContent, header);
    // The header is passed on only if it is shown and has content. It goes through m.global
    // because the term receives it, while the plain reference was obtained in this call's frame.
    if (header_shown && content && m.length(m.as_array(content)) > 0) kept = m.global(header);
  }
  if (failed(s = style_of(r, cells, cell_style(t.row_axis, relational), &cell))) return s;
  AttributeItem variable = item_of(0, ty::v64);
  const bool character = t.column->type == coltype::text || t.column->type == coltype::counted;
  // The variable takes its name and label from the data column. The value type is 2 for text and
  // counted columns and 1 for the rest.
  s = send(d->report_template, sel::define_variable, handle_item(0, t.column->name), variable,
           handle_item(attr::label, t.column->label), byte_item(attr::variable_create, 3),
           byte_item(attr::value_type, character ? 2 : 1));
  if (failed(s)) return s;
  // Data columns are added as term kind 4, headings elsewhere as kind 1. The attach messages that
  // follow don't name a term, so they have to come after this one.
  s = send(*crossing, sel::add_term, ref_item(0, variable.v.ptr), byte_item(attr::term_kind, 4),
           item_flag(attr::term_flag, flag ? 1 : 0), ref_item(attr::kept_object, kept));
  if (failed(s)) return s;
  // A label is hidden by attaching a single blank in its place. Otherwise nothing is attached and
  // the label given with the variable stands.
  if (!(t.show_label && header_shown) && failed(s = send(*crossing, sel::attach_label, item_text(0, " ")))) return s;
  if (failed(s = send(*crossing, sel::attach_style, ref_item(0, header_style), item_i32(0, 5)))) return s;
  AttributeItem style_variable = item_of(0, ty::v64);
  // The cell style is attached in three steps: define the variable "s", attach it to the crossing,
  // then attach the style. The format below follows the same order with "f".
  if (failed(s = send(d->report_template, sel::define_variable, item_text(0, "s"), style_variable))) return s;
  if (failed(s = send(*crossing, sel::attach_variable, ref_item(0, style_variable.v.ptr), byte_item(attr::term_kind, 0))))
    return s;
  if (failed(s = send(*crossing, sel::attach_cell_style, ref_item(0, cell)))) return s;
  if (!t.column->format_name) return 0;
  void* format = nullptr;
  const FormatColumn fc{character, t.column->declared_decimals, t.column->declared_width};
  // Two cases end here: a failed lookup returns its error, and a lookup that succeeds without a
  // format returns success and leaves the term unformatted.
  if (failed(s = table_format(d, t.column->format_name, fc, &format)) || !format) return s;
  AttributeItem format_variable = item_of(0, ty::v64);
  if (failed(s = send(d->report_template, sel::define_variable, item_text(0, "f"), format_variable))) return s;
  s = send(*crossing, sel::attach_variable, ref_item(0, format_variable.v.ptr), byte_item(attr::term_kind, 0));
  if (!failed(s)) s = send(*crossing, sel::attach_format, ref_item(0, format));
  return s;
}

// The items of a row or column holder, each naming a data column, under the
// holder's header when it has one.
Status do_row_cols(RenderState* r, ModelRef holder, bool row_axis, Object** crossing) {
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  // The holder's class depends on the axis, and so do the field ids of its list and header.
  const int32_t cls = row_axis ? mc::kRowHolder : mc::kColumnHolder;
  ModelRef list = m.as_array(m.ref(cls, row_axis ? mc::kRowList : mc::kColumnList, holder));
  ModelRef header = m.ref(cls, row_axis ? mc::kRowHeader : mc::kColumnHeader, holder);
  int32_t opened = 0;
  ModelRef content = header ? m.ref(mc::kHeader, mc::kHeaderContent, header) : nullptr;
  // A header without content adds no heading and no nesting level. The crossing is then made by
  // the first item, so a holder with an empty list can leave *crossing null, which relational_axes
  // checks.
  if (content && m.length(m.as_array(content)) > 0) {
    if (failed(s = make_crossing(r, crossing))) return s;
    void* style = nullptr;
    if (failed(s = table_style(d, header, {}, &style))) return s;
    AttributeItem reference = item_of(attr::header_reference, ty::v64);
    if (failed(s = send(d->report_template, sel::get_attrs, reference))) return s;
    s = send(*crossing, sel::add_term, ref_item(0, reference.v.ptr), byte_item(attr::term_kind, 1),
             ref_item(attr::kept_object, m.global(header)));
    if (failed(s)) return s;
    // A header that has content but is hidden still gets its heading term and its level; only its
    // label is blanked.
    if (!m.truth(mc::kHeader, mc::kHeaderShown, header) &&
        failed(s = send(*crossing, sel::attach_label, item_text(0, " "))))
      return s;
    if (failed(s = send(*crossing, sel::attach_style, ref_item(0, style), item_i32(0, 1)))) return s;
    if (failed(s = send(*crossing, sel::open_nesting, item_i32(0, 1)))) return s;
    // Set only after open_nesting has succeeded, so the loop at the end closes a level exactly
    // when one was opened.
    opened = 1;
  }
  const int32_t items = list ? m.length(list) : 0;
  for (int32_t i = 0; i < items && !failed(s); ++i) {
    ModelRef item = m.element(list, i);
    StringHandle name = table_key(d, m.ref(mc::kColumnItem, mc::kItemName, item));
    AttributeItem number = item_of(attr::column_number_out, ty::i32);
    AttributeItem record = item_of(attr::column_record, ty::v64);
    s = send(d->data, sel::col_info, handle_item(attr::column_name, name), number, record);
    if (failed(s)) break;
    // A lookup can succeed without giving a record. That is treated as an error, because
    // do_row_col reads the column's type and name through this pointer.
    if (!record.v.ptr) {
      s = st::attr_not_set;
      break;
    }
    if (!r->shared && failed(s = make_dictionary(r, &r->shared))) break;
    // Each item's column number is recorded under its name in a dictionary that is made on first
    // use and kept in the render state, so both axes add to the same one.
    if (failed(s = send(r->shared, sel::add, handle_item(0, name), item_i32(0, item_int(number))))) break;
    s = do_row_col(r, {item, static_cast<ColumnRecord*>(record.v.ptr), true, row_axis}, crossing);
  }
  // Failures inside the item loop leave by break, so the nesting is closed after an error too. The
  // first error is kept, and the status of the close counts only if all went well before.
  for (; opened > 0; --opened) {
    const Status c = send(*crossing, sel::close_nesting);
    if (!failed(s)) s = c;
  }
  return s;
}

// The label style of a group: the model's own, else the default by name
// (column groups' labels centred).
Status group_label_style(RenderState* r, ModelRef group, bool row_axis, void** out) {
  const Model m = render_model(r);
  ModelRef own = m.ref(row_axis ? mc::kRowGroup : mc::kColumnGroup, row_axis ? mc::kRowGroupLabel : mc::kColumnGroupLabel,
                       group);
  // The model's own label style is used without refinement; centring applies only to the default
  // style of column groups.
  if (own) return table_style(r->d, own, {}, out);
  return row_axis ? table_style_by_name(r->d, "Table.RowGroup.Label", {}, out)
                  : table_style_by_name(r->d, "Table.ColumnGroup.Label", kCentred, out);
}

// Each group of the holder opens a level of the crossing, with a heading
// term of its own, and its items are the terms inside it.
Status do_row_col_groups(RenderState* r, ModelRef groups, bool row_axis, Object** crossing) {
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  // The crossing is made before the groups are counted, so an empty group list still leaves a
  // crossing behind, unlike an empty item list in do_row_cols.
  Status s = make_crossing(r, crossing);
  if (failed(s)) return s;
  AttributeItem info = item_obj_out(attr::class_info);
  if (failed(s = send(d->report_template, sel::get_attrs, info))) return s;
  ModelRef list = m.ref(mc::kList, mc::kListArray, groups);
  const int32_t count = list ? m.length(list) : 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    ModelRef group = m.element(list, i);
    void* label = nullptr;
    if (failed(s = group_label_style(r, group, row_axis, &label))) return s;
    AttributeItem reference = item_of(attr::header_reference, ty::v64);
    if (failed(s = send(d->report_template, sel::get_attrs, reference))) return s;
    if (failed(s = send(*crossing, sel::add_term, ref_item(0, reference.v.ptr), byte_item(attr::term_kind, 1)))) return s;
    if (failed(s = send(*crossing, sel::attach_style, ref_item(0, label), item_i32(0, 1)))) return s;
    // The heading term must come before the nesting it heads. A group with two items is sent as
    // heading, open, item, item, close.
    if (failed(s = send(*crossing, sel::open_nesting, item_i32(0, 1)))) return s;
    ModelRef items = m.ref(row_axis ? mc::kRowGroup : mc::kColumnGroup,
                           row_axis ? mc::kRowGroupItems : mc::kColumnGroupItems, group);
    // A group without items keeps its heading and an empty level. After a failure in the items the
    // level is still closed, and the item error is the one returned.
    s = items ? do_row_cols(r, items, row_axis, crossing) : 0;
    const Status c = send(*crossing, sel::close_nesting);
    if (!failed(s)) s = c;
  }
  return s;
}

Status relational_axes(RenderState* r) {
  const Model m = render_model(r);
  ModelRef row_items = m.ref(mc::kTable, mc::kRowItems, r->element);
  ModelRef column_items = m.ref(mc::kTable, mc::kColumnItems, r->element);
  // Plain items take precedence: groups are looked up only if the axis has no items, so the two
  // forms are not mixed on one axis.
  ModelRef row_groups = row_items ? nullptr : m.ref(mc::kTable, mc::kRowGroups, r->element);
  ModelRef column_groups = column_items ? nullptr : m.ref(mc::kTable, mc::kColumnGroups, r->element);
  Status s = 0;
  if (row_items) {
    if (failed(s = do_row_cols(r, row_items, true, &r->row_crossing))) return s;
    // The total row's style is picked up only from a holder of plain row items. It is stored for
    // write_rows, which applies it to the last row.
    if (ModelRef total = m.ref(mc::kRowHolder, mc::kTotalRows, row_items))
      r->total_row_style = m.ref(mc::kTotalRowHolder, mc::kTotalRowStyle, total);
  } else if (row_groups && failed(s = do_row_col_groups(r, row_groups, true, &r->row_crossing))) {
    return s;
  }
  if (column_items && failed(s = do_row_cols(r, column_items, false, &r->column_crossing))) return s;
  if (column_groups && failed(s = do_row_col_groups(r, column_groups, false, &r->column_crossing))) return s;
  if (r->column_crossing) return 0;
  // With only a row axis, its crossing becomes the column crossing and the transpose mark is set;
  // finish_axes passes that mark to the data object. The row pointer is cleared so that the same
  // crossing is not handed over twice.
  if (r->row_crossing) {
    r->column_crossing = r->row_crossing;
    r->row_crossing = nullptr;
    r->transpose = 1;
    return 0;
  }
  // With neither axis, each value column becomes a default term on the column axis. The step of 2
  // skips the style columns: 6 data columns give terms for 1, 3 and 5.
  for (int32_t n = 1; n <= r->data_columns && !failed(s); n += 2) {
    ColumnRecord* column = nullptr;
    if (failed(s = column_record(r, n, &column))) return s;
    s = do_row_col(r, {nullptr, column, true, false}, &r->column_crossing);
  }
  return s;
}

// The crossings handed to the report table, the template finished, and what
// the row stage needs of them.
Status finish_axes(RenderState* r) {
  TableAdapterData* d = r->d;
  Status s = 0;
  // A table without a row crossing needs major order 1, whatever the model asked for. Only the
  // report table is told; r->major_order keeps the model's value.
  if (!r->row_crossing && r->major_order != 1 &&
      failed(s = send(d->report_table, sel::set_attrs, item_i32(attr::major_order, 1))))
    return s;
  s = send(d->report_table, sel::set_attrs, item_obj(attr::column_crossing, r->column_crossing),
           item_obj(attr::row_crossing, r->row_crossing));
  if (failed(s)) return s;
  if (failed(s = send(d->report_template, sel::finish_template))) return s;
  // Set only once finish_template has succeeded. The counts and records below are read after that
  // point, when both crossings have been handed over.
  r->crossings_finished = true;
  AttributeItem info = item_obj_out(attr::class_info);
  if (failed(s = send(d->report_template, sel::get_attrs, info))) return s;
  // The class object is optional: without one, r->class_levels keeps the value it had.
  if (info.v.obj) {
    AttributeItem levels = item_of(attr::element_count, ty::i32);
    if (failed(s = send(info.v.obj, sel::get_attrs, levels))) return s;
    r->class_levels = item_int(levels);
  }
  AttributeItem count = item_of(attr::position_count, ty::i32);
  AttributeItem records = item_of(attr::crossing_records, ty::v64);
  if (failed(s = send(d->report_table, sel::get_attrs, count, records))) return s;
  r->record_count = item_int(count);
  r->records = static_cast<CrossingCell*>(records.v.ptr);
  // A count of 0 with a null pointer is accepted as a table without records. A negative count, or
  // a positive one without records, is refused before later stages can use it.
  if (r->record_count < 0 || (r->record_count > 0 && !r->records)) return st::bad_item;
  AttributeItem name = item_of(attr::scalar_name, ty::handle);
  name.v.ptr = render_text(r, "transpose");
  return send(d->data, sel::scalar_set, name, item_flag(attr::scalar_value, r->transpose));
}
}  // namespace

Status make_crossing(RenderState* r, Object** crossing) {
  // An existing crossing is kept, which lets group, holder and item code each call this and still
  // add their terms to the same object.
  if (*crossing) return 0;
  const AttributeItem placement = item_ptr(attr::pool, r->d->pool);
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return host_new_inst("report", "crossingexpr", crossing, &placement, 1, &task);
}

Status add_column_term(RenderState* r, ModelRef item, ColumnRecord* column, bool row_axis, Object** crossing) {
  // A null item gives the column the default styles for its axis. The label is requested here,
  // though do_row_col still blanks it if the item's header is hidden.
  return do_row_col(r, {item, column, true, row_axis}, crossing);
}

Status render_template(RenderState* r) {
  // The report objects come first, because the axis code defines its variables on the template
  // made here. finish_axes comes last, as it hands over the crossings and reads the record count
  // that write_rows needs.
  Status s = make_report_objects(r);
  if (failed(s)) return s;
  if (failed(s = r->d->relational ? relational_axes(r) : olap_axes(r))) return s;
  return finish_axes(r);
}
