// YOL.TABLE_VIEW: the columns in the second set-up pass. Each column record is
// initialised from its template column (format, width, justification, fuzz,
// fill, styles, header, lists, its cell and its duplicate state); columns that
// merge into a neighbour are joined; columns that are not shown leave the
// display order. The display order holds stack heads; members of a stack hang
// from their head.
#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/oda/include/table_view.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
constexpr uint32_t kFixedOptionBit = 0x4000;
// Longest format text kept, in characters; trimmed_text cuts there before it strips blanks.
constexpr int32_t kFormatTextMax = 46;
constexpr int32_t kDefaultNumberWidth = 12;
constexpr char kBest[] = "BEST";

// The first head has no display_previous, hence the extra test against visible_first. A member of
// a stack fails both tests, as does a column that was unplaced.
bool in_display(const ViewTable* t, const ViewColumn* c) { return t->visible_first == c || c->display_previous; }

// What the template column says.
struct ColumnAttributes {
  // The defaults mean "not given": null for handles and objects, 0 for characters and fuzz, -1 for
  // numbers. fetch_column overwrites just what the export delivered.
  ConditionalList translations = nullptr;
  StringHandle format = nullptr;
  int32_t decimals = -1;
  int32_t width = -1;
  StringHandle style_name = nullptr;
  char justification = 0;
  char fill = 0;
  Object* header = nullptr;
  StringHandle heading = nullptr;  // the column's own heading text, without a header template
  double fuzz = 0;
  ConditionalList cell_styles = nullptr;
  StringHandle label = nullptr;
  Object* style_object = nullptr;
  char alternative = 0;
  int8_t vertical = -1;
};

Status fetch_column(ViewColumn* c, ColumnAttributes* a) {
  // The code below reads these items by index, so a new attribute belongs at the end; one put in
  // the middle would shift every index after it.
  AttributeItem items[] = {
      item_of(attr::first_list_attr, ty::pointer), item_of(attr::format, ty::handle),
      item_of(attr::decimals, ty::i32),            item_of(attr::col_width, ty::i32),
      item_of(attr::style, ty::handle),            item_of(attr::horizontal_justify, ty::byte),
      item_of(attr::fill_character, ty::byte),     item_of(attr::header_text, ty::object),
      item_of(attr::fuzz, ty::dbl),                item_of(attr::second_list_attr, ty::pointer),
      item_of(attr::label, ty::handle),            item_of(attr::style_object, ty::object),
      item_of(attr::space, ty::i32),               item_of(attr::space_previous, ty::i32),
      item_of(attr::text_align, ty::byte),         item_of(attr::vertical_justify, ty::byte),
      item_of(attr::break_level, ty::i32),            item_of(attr::column_width, ty::i32),
      item_of(attr::column_width_second, ty::i32),            item_of(attr::continue_above, ty::i32),
      item_of(attr::view_template_byte, ty::byte),           item_of(attr::alt_text, ty::handle),
      item_of(attr::long_desc, ty::handle),        item_of(attr::abbrev, ty::handle),
      item_of(attr::acronym, ty::handle),          item_of(attr::column_heading, ty::handle),
  };
  Status s = tv_export(c->column_template, c->scopes, c->scope_count, c->flags, items);
  if (failed(s)) return s;
  // An item with a status other than 0 was not given, and its field keeps the default.
  auto given = [&](int i) { return items[i].status == 0; };
  if (given(0)) a->translations = static_cast<ConditionalList>(items[0].v.ptr);
  if (given(1)) a->format = static_cast<StringHandle>(items[1].v.ptr);
  if (given(2)) a->decimals = items[2].v.i32;
  if (given(3)) a->width = items[3].v.i32;
  if (given(4)) a->style_name = static_cast<StringHandle>(items[4].v.ptr);
  if (given(5)) a->justification = static_cast<char>(items[5].v.b);
  if (given(6)) a->fill = static_cast<char>(items[6].v.b);
  if (given(7)) a->header = items[7].v.obj;
  if (given(8)) a->fuzz = items[8].v.d;
  if (given(9)) a->cell_styles = static_cast<ConditionalList>(items[9].v.ptr);
  if (given(10)) a->label = static_cast<StringHandle>(items[10].v.ptr);
  if (given(11)) a->style_object = items[11].v.obj;
  // The spacings go straight into the record, where tv_merge_columns reads them later; the -1 from
  // new_record stays if they are not given.
  if (given(12)) c->space_next = items[12].v.i32;
  if (given(13)) c->space_previous = items[13].v.i32;
  if (given(14)) a->alternative = static_cast<char>(items[14].v.b);
  if (given(15)) a->vertical = items[15].v.b;
  // Copied for the destinations' views, which give them their meaning.
  if (given(16)) c->break_level = items[16].v.i32;
  if (given(17)) c->column_width = items[17].v.i32;
  if (given(18)) c->column_width_second = items[18].v.i32;
  if (given(19)) c->continue_above = items[19].v.i32;
  if (given(20)) c->view_template_byte = items[20].v.b;
  // Items 21 to 24 fill texts[0] to texts[3] in turn: alternate text, long description,
  // abbreviation, acronym.
  for (int i = 0; i < 4; ++i)
    if (given(21 + i)) c->texts[i] = static_cast<StringHandle>(items[21 + i].v.ptr);
  if (given(25)) a->heading = static_cast<StringHandle>(items[25].v.ptr);
  return 0;
}

Object* style_element(const ViewTable* t, Object* strings, StringHandle name, const char* fallback) {
  // A table without a style has no style elements, so the result may be null. A name from the
  // template wins over the fallback element.
  if (!t->style) return nullptr;
  if (name) return yolv::yolgstl(t->style, strings, name, nullptr, 0);
  return yolv::yolgstl(t->style, strings, nullptr, fallback, wzstlen(fallback));
}

// The column's header template: kept, styled and its text resolved. Without
// one, the column's own heading text (HEADER = 'text'), else its label.
Status init_header(Object* view, TableViewData* d, ViewColumn* c, Object* header, StringHandle heading) {
  ViewTable* t = &d->table;
  Object* strings = d->view.interface_copy.string_manager;
  StringHandle texts[3] = {};
  // Filled by the export below, separately from the column's flags: these belong to the header
  // template.
  uint8_t flags[kFlagAreaSize] = {};
  if (header) {
    AttributeItem items[] = {item_of(attr::text, ty::handle),        item_of(attr::text2, ty::handle),
                             item_of(attr::text3, ty::handle),       item_of(attr::style, ty::handle),
                             item_of(attr::style_object, ty::object), item_of(attr::horizontal_justify, ty::byte),
                             item_of(attr::text_align, ty::byte)};
    Status s = tv_export(header, c->scopes, c->scope_count, flags, items);
    if (failed(s)) return s;
    // The header counts if both the column asks for headers and the header itself is shown; with
    // raw values it is kept regardless.
    const bool kept = t->raw_values || (flag_bit(c->flags, colbit::header) && flag_bit(flags, titlebit::shown));
    if (kept) {
      for (int i = 0; i < 3; ++i) texts[i] = items[i].status == 0 ? static_cast<StringHandle>(items[i].v.ptr) : nullptr;
      c->header_template = header;
      c->header_object = items[4].status == 0 ? items[4].v.obj : nullptr;
      c->header_style = style_element(t, strings, items[3].status == 0 ? static_cast<StringHandle>(items[3].v.ptr) : nullptr,
                                      flag_bit(flags, titlebit::fixed) ? "HeaderFixed" : "Header");
      c->header_flag = tv_style_flag(c->header_object);
      c->header_as_is = flag_bit(flags, titlebit::fixed) ? 1 : 0;
      // The justification wins over the text alignment, and the source field is set to 1 when the
      // second one was used.
      if (items[5].status == 0 && items[5].v.b) {
        c->header_justification = static_cast<char>(items[5].v.b);
      } else if (items[6].status == 0 && items[6].v.b) {
        c->header_justification = static_cast<char>(items[6].v.b);
        c->header_justification_source = 1;
      }
    }
  }
  // The first text present wins, in the order text, text2, text3.
  StringHandle text = texts[0] ? texts[0] : (texts[1] ? texts[1] : texts[2]);
  // The column's own heading or label steps in when there is no header template at all. A header
  // template that was not kept leaves the column without header text.
  if (!text && !header && flag_bit(c->flags, colbit::header)) text = heading ? heading : c->label;
  c->header_handle = text;
  if (!text) return 0;
  Status s = tv_resolve_text(view, text, c->scopes, c->scope_count, &c->header_text, &c->header_length);
  // The header value is formatted just for a header object that has the style flag; otherwise the
  // resolved text is the result.
  if (failed(s) || !c->header_flag) return s;
  const AttributeItem value =
      item_text(attr::positional, std::string_view(c->header_text ? c->header_text : "", static_cast<size_t>(c->header_length)));
  tv_format_val(d, c, c->header_object, value, c->scopes, c->scope_count);
  return 0;
}

// Types the view can show; anything else has nothing to show.
bool showable_type(int32_t type) {
  return type == coltype::byte || type == coltype::i16 || type == coltype::i32 || type == coltype::i64 ||
         type == coltype::number || type == coltype::counted || type == coltype::handle;
}
bool is_text(int32_t type) { return type == coltype::byte || type == coltype::counted || type == coltype::handle; }

char default_justification(int32_t type) {
  // Text goes left, numbers of type number get 'D', integers go right.
  if (is_text(type)) return 'L';
  return type == coltype::number ? 'D' : 'R';
}

// Needs value_type, so init_type must have run. A lower-case letter is accepted ('c' becomes 'C');
// anything else, including 0 for not given, falls back to the type's default and is marked as
// alternative.
void set_justification(ViewColumn* c, char given) {
  const char upper = static_cast<char>(given >= 'a' && given <= 'z' ? given - 'a' + 'A' : given);
  if (upper == 'C' || upper == 'D' || upper == 'L' || upper == 'R') {
    c->justification = upper;
    return;
  }
  c->justification = default_justification(c->value_type);
  c->alternative_justification = 1;
}

std::string trimmed_text(Object* strings, StringHandle handle) {
  std::string text(tv_text(strings, handle));
  // Cut first and trim afterwards, so that a blank left at the cut goes too: with a blank as the
  // 46th character, 45 or fewer remain.
  if (text.size() > static_cast<size_t>(kFormatTextMax)) text.resize(kFormatTextMax);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The format, width and decimals: what the template column gives wins over the
// format and the data column, except for a column whose best format the data
// object chose. A format of the wrong kind is reported and the column goes on
// without it, in the type's default format.
void init_format(Object* view, TableViewData* d, ViewColumn* c, const ColumnAttributes& a) {
  Object* strings = d->view.interface_copy.string_manager;
  const ColumnRecord* data = c->data_column;
  // The template's format replaces the data column's one; the two are not combined.
  const StringHandle handle = a.format ? a.format : (data ? data->format_name : nullptr);
  std::string name = handle ? trimmed_text(strings, handle) : std::string();
  const bool text = is_text(c->value_type);
  // A name starting with '$' is for text, any other for numbers. So "$CHAR8." on a number column
  // is reported and dropped, and so is "BEST8." on a text column.
  if (!name.empty() && (name[0] == '$') != text) {
    xpmlog(tvmsg::table, tvmsg::wrong_format, {name});
    name.clear();
  }
  int32_t format_width = -1, format_decimals = -1;
  // A number column always has a format to split; a text column without one keeps format_handle at
  // -1, and init_cell then sets has_format to 0.
  if (name.empty() && !text) name = kBest;
  TaskContext* context = view->pool ? view->pool->owner : nullptr;
  auto split = [&](const std::string& n) {
    return yolv::yolsplf(context, n.data(), size32(n.size()), c->format_name, nullptr,
                         &c->format_handle, &format_width, &format_decimals);
  };
  if (!name.empty() && failed(split(name))) {
    xpmlog(tvmsg::table, tvmsg::bad_split, {name});
    c->format_handle = -1;
    format_width = format_decimals = -1;
    // A number still needs a format: its type's default.
    if (!text && failed(split(kBest))) c->format_handle = -1;
    // The sizes are cleared once more, so that a split of the BEST fallback adds no width or
    // decimals of its own.
    format_width = format_decimals = -1;
  }
  // Data decimals count just when the data column also has a positive format width; 0 decimals
  // without a width would otherwise look like a real choice.
  const int32_t data_width = data && data->format_width > 0 ? data->format_width : -1;
  const int32_t data_decimals = data && data->format_width > 0 ? data->decimals : -1;
  const bool data_first = c->best_strategy != beststrategy::none || flag_bit(c->flags, colbit::defer_format);
  // Takes the first value that is not negative, so 0 counts as given. That is why format widths of
  // 0 are turned into -1 before they get here.
  auto pick = [](std::initializer_list<int32_t> values) {
    for (int32_t v : values)
      if (v >= 0) return v;
    return -1;
  };
  // With nothing from the template, format width 8 and data width 12, the width is 12 on this path
  // and 8 on the other.
  if (data_first) {
    c->width = pick({data_width, a.width, format_width > 0 ? format_width : -1});
    c->decimals = pick({data_width > 0 ? data_decimals : -1, a.decimals, format_decimals});
  } else {
    c->width = pick({a.width, format_width > 0 ? format_width : -1, data_width});
    c->decimals = pick({a.decimals, format_decimals, data_decimals});
  }
  // No source gave a width: text takes the width of its values, numbers take 12. A width of 0 set
  // by the template stays 0.
  if (c->width < 0) c->width = text ? c->value_width : kDefaultNumberWidth;
  c->format_width = format_width;
  c->format_decimals = format_decimals;
}

// Runs last of the sizing steps, because every buffer here is allocated from the final width.
Status init_cell(Object* view, ViewTable* t, ViewColumn* c) {
  const bool text = is_text(c->value_type);
  if (c->width > 0) {
    c->cell_buffer = static_cast<char*>(tv_alloc(view, c->width));
    if (!c->cell_buffer) return st::out_of_memory;
    c->cell_width = c->width;
    c->copy_flag = 1;
    // Handle columns get a second buffer of the same width beside the cell buffer.
    if (c->value_type == coltype::handle) {
      c->string_buffer = static_cast<char*>(tv_alloc(view, c->width));
      if (!c->string_buffer) return st::out_of_memory;
    }
  }
  // Formatting needs both a place to write and a format handle. A zero-width column has no buffer,
  // so it never counts as formatted.
  c->has_format = c->cell_buffer && c->format_handle >= 0 ? 1 : 0;
  if (c->has_format) {
    c->format_request.width = c->width;
    c->format_request.decimals = c->decimals;
    c->format_request.out = c->cell_buffer;
    c->format_request.out_length = c->width;
    c->format_request.context = view->pool ? view->pool->owner : nullptr;
  }
  c->cell_text = c->cell_buffer;
  c->cell_length = c->cell_width;
  // Raw values are shown without blanking duplicates, and a column of width 0 has no cell to
  // blank, so neither keeps a previous value.
  if (t->raw_values || c->width == 0) return 0;
  if (flag_bit(c->flags, colbit::blank_dups)) {
    if (text) {
      // Room for a whole value as stored, which can be longer than the cell is wide, plus one
      // byte.
      const int32_t size = c->value_width > 0 ? c->value_width : c->width;
      c->previous_value = static_cast<char*>(tv_alloc(view, size + 1));
      if (!c->previous_value) return st::out_of_memory;
    }
    c->previous_number = expr_missing();
    c->compare_flag = 1;
    t->has_duplicates = 1;
  } else if (flag_bit(c->flags, colbit::repeated_text)) {
    c->previous_text = static_cast<char*>(tv_alloc(view, c->width + 1));
    if (!c->previous_text) return st::out_of_memory;
    t->has_duplicates = 1;
  }
  return 0;
}

Status init_lists(TableViewData* d, ViewColumn* c, const ColumnAttributes& a) {
  ViewTable* t = &d->table;
  c->translations = a.translations;
  c->cell_styles = a.cell_styles;
  c->table_translations = t->translations;
  c->table_cell_styles = t->cell_styles;
  // Handle columns use no translations or cell styles, neither their own nor the table's.
  if (c->value_type == coltype::handle) {
    c->translations = c->table_translations = c->cell_styles = c->table_cell_styles = nullptr;
    return 0;
  }
  // The width found for the column's own translations is passed on to the table's. With width 5
  // and a widest translation of 9, the table's list is resolved for 9.
  int32_t width = c->width;
  for (ConditionalList* list : {&c->translations, &c->table_translations}) {
    if (!*list) continue;
    const int32_t widest = tv_resolve_list(d, c, list, width, true);
    if (widest > width) width = widest;
  }
  // Style lists add no width, so 0 is passed and the result is not used.
  for (ConditionalList* list : {&c->cell_styles, &c->table_cell_styles})
    if (*list) tv_resolve_list(d, c, list, 0, true);
  // Text columns grow to fit their longest translation; other types keep their width. This has to
  // come before init_cell, which allocates the buffer from it.
  if (width > c->width && is_text(c->value_type)) c->width = width;
  return 0;
}

// A column that merges into a neighbour leaves the display order until the
// merge is made; one that asks for both merges stays, to be refused.
void prepare_merge(ViewTable* t, ViewColumn* c) {
  const bool next = flag_bit(c->flags, colbit::merge_next);
  const bool previous = flag_bit(c->flags, colbit::merge_previous);
  if (t->raw_values || (!next && !previous)) return;
  // True when exactly one of the two merges is asked for. The column leaves its place now, so the
  // order already has the neighbours side by side.
  if (next != previous) tv_unplace(t, c);
  ++t->merge_count;
}

Status init_from_template(ViewColumn* c, ColumnAttributes* a) {
  if (Status s = fetch_column(c, a); failed(s)) return s;
  // The sign is dropped, so -0.01 works as 0.01; a fuzz of 0 leaves the feature off.
  if (a->fuzz != 0) {
    c->fuzz_on = 1;
    c->fuzz = a->fuzz < 0 ? -a->fuzz : a->fuzz;
  }
  // The second alignment attribute is used when the first is missing, and is marked so that later
  // code can tell the two apart.
  if (!a->justification && a->alternative) {
    a->justification = a->alternative;
    c->alternative_justification = 1;
  }
  c->fill_character = a->fill;
  c->vertical_justification = a->vertical;
  c->label = a->label;
  c->style_object = a->style_object;
  return 0;
}

Status set_name_variables(TableViewData* d, ViewColumn* c) {
  Object* strings = d->view.interface_copy.string_manager;
  // Slot 0 is the column's own scope, so the same two variable names hold different values in each
  // column.
  Object* scope = c->scopes ? c->scopes[0] : nullptr;
  const StringHandle data_name = c->data_name ? c->data_name : (c->data_column ? c->data_column->name : nullptr);
  // The label variable falls back to the data name when there is no label, and uses the data name
  // outright when the table asks for data labels.
  const StringHandle label = flag_bit(d->table.flags, tablebit::data_labels) || !c->label ? data_name : c->label;
  Status s = tv_set_text_variable(scope, strings, "_dataname_", data_name);
  if (!failed(s)) s = tv_set_text_variable(scope, strings, "_label_", label);
  return s;
}

// Value type and width of the column's values.
bool init_type(ViewColumn* c) {
  if (!c->data_column) {
    // A negative result stands for a number of 8 bytes; otherwise the result is the length of the
    // text. A result of 20 makes a counted text column of width 20.
    const int32_t result = c->expression ? c->expression->result : kExprNumeric;
    c->value_type = result < 0 ? coltype::number : coltype::counted;
    c->value_width = result < 0 ? 8 : result;
  }
  // Text of length zero has nothing to show, and the false result makes tv_init_col drop the
  // column.
  if ((c->value_type == coltype::byte || c->value_type == coltype::counted) && c->value_width == 0) return false;
  return showable_type(c->value_type);
}
}  // namespace

// Sets up one column; the order of steps matters. The template comes first because it fills the
// flags, then the value type, names, header, format, lists and finally the cell. A column without
// data and expression, or with a type that cannot be shown, is dropped and still returns 0, so one
// such column does not stop the view.
Status tv_init_col(Object* view, TableViewData* d, ViewColumn* c, int32_t width_floor) {
  ViewTable* t = &d->table;
  if (c->dropped) return 0;
  // This is where a generic record ends that no data column filled.
  if (!c->expression && !c->data_column) {
    tv_drop_column(t, c);
    return 0;
  }
  ColumnAttributes a;
  if (c->column_template) {
    if (Status s = init_from_template(c, &a); failed(s)) return s;
    if (a.translations || a.cell_styles) t->expressions_ready = 1;
  } else {
    // No template column has set the flags, and without this bit tv_set_column_visibility would
    // take the column out of the display.
    put_flag_bit(c->flags, colbit::shown, true);
  }
  if (!init_type(c)) {
    tv_drop_column(t, c);
    return 0;
  }
  const bool fixed = flag_bit(c->flags, colbit::fixed);
  Object* strings = d->view.interface_copy.string_manager;
  c->data_style = style_element(t, strings, a.style_name, fixed ? "DataFixed" : "Data");
  c->style_flag = tv_style_flag(c->style_object);
  // Goes before init_header, which resolves the header text in these same scopes and so can find
  // _dataname_ and _label_ set.
  Status s = set_name_variables(d, c);
  if (!failed(s)) s = init_header(view, d, c, a.header, a.heading);
  if (failed(s)) return s;
  prepare_merge(t, c);
  init_format(view, d, c, a);
  // With this option, a fixed column gives up the sizes, spacing and justification found so far.
  // Text goes back to the width of its values, numbers to 12, and the type decides the
  // justification.
  if (fixed && (tv_options(view) & kFixedOptionBit)) {
    c->width = c->decimals = -1;
    c->space_next = c->space_previous = -1;
    a.justification = 0;
    put_flag_bit(c->flags, colbit::justify, false);
    c->width = is_text(c->value_type) ? c->value_width : kDefaultNumberWidth;
  }
  // Applied after the fixed-column reset, so the floor holds for those columns too. A negative
  // floor means there is none.
  if (width_floor >= 0 && c->width < width_floor) c->width = width_floor;
  set_justification(c, a.justification);
  if ((s = init_lists(d, c, a)) != 0 && failed(s)) return s;
  if ((s = init_cell(view, t, c)) != 0) return s;
  // Kept for the end, so that a column that is not shown is still fully set up, with its buffers
  // and lists; it just has no place in the display.
  tv_set_column_visibility(t, c);
  return 0;
}

void tv_set_column_visibility(ViewTable* t, ViewColumn* c) {
  // Raw values show every column, whatever its shown flag says.
  if (flag_bit(c->flags, colbit::shown) || t->raw_values) return;
  tv_unplace(t, c);
}

// ---- Display order ----

ViewColumn* tv_stack_head(ViewColumn* c) {
  while (c->stack_previous) c = c->stack_previous;
  return c;
}

// Takes a column out of the display order and its stack, but leaves it in the table's column list.
// A second call on the same column changes nothing but the cleared links, so callers need not
// check first.
void tv_unplace(ViewTable* t, ViewColumn* c) {
  if (in_display(t, c)) {
    ViewColumn* heir = c->stack_next;
    ViewColumn* before = c->display_previous;
    ViewColumn* after = c->display_next;
    // The next member becomes head in the same place and with the same position, so the number of
    // visible stacks stays as it was. In a stack A, B, C, unplacing A leaves B, C.
    if (heir) {
      heir->stack_previous = nullptr;
      heir->display_previous = before;
      heir->display_next = after;
      heir->position = c->position;
      (before ? before->display_next : t->visible_first) = heir;
      (after ? after->display_previous : t->visible_last) = heir;
    } else {
      (before ? before->display_next : t->visible_first) = after;
      (after ? after->display_previous : t->visible_last) = before;
      --t->visible_count;
    }
  } else if (c->stack_previous) {
    // A member below the head is cut out of the stack; the head and the display order are not
    // affected.
    c->stack_previous->stack_next = c->stack_next;
    if (c->stack_next) c->stack_next->stack_previous = c->stack_previous;
  }
  c->position = 0;
  c->display_next = c->display_previous = c->stack_next = c->stack_previous = nullptr;
}

// A null "after" puts the column at the front, which also covers an empty display. The column must
// be unplaced beforehand, since its old links are overwritten.
void tv_display_insert_after(ViewTable* t, ViewColumn* after, ViewColumn* c) {
  ViewColumn* next = after ? after->display_next : t->visible_first;
  c->display_previous = after;
  c->display_next = next;
  (after ? after->display_next : t->visible_first) = c;
  (next ? next->display_previous : t->visible_last) = c;
  // Not numbered yet; tv_number_positions has to run once all insertions are done.
  c->position = -1;
  ++t->visible_count;
}

void tv_display_append(ViewTable* t, ViewColumn* c) { tv_display_insert_after(t, t->visible_last, c); }

void tv_stack_append(ViewColumn* head, ViewColumn* c) {
  // Walks to the end of the stack, so columns keep the order in which they are added.
  ViewColumn* last = head;
  while (last->stack_next) last = last->stack_next;
  last->stack_next = c;
  c->stack_previous = last;
  // Position 0 marks a column with no display place of its own: a lower member of a stack, or one
  // that was unplaced.
  c->position = 0;
}

// Heads count from 1 and members get 0: a stack of two followed by a single column gives 1, 0, 2.
// The visible count is set afresh from the same walk.
void tv_number_positions(ViewTable* t) {
  int32_t n = 0;
  for (ViewColumn* h = t->visible_first; h; h = h->display_next) {
    h->position = ++n;
    for (ViewColumn* m = h->stack_next; m; m = m->stack_next) m->position = 0;
  }
  t->visible_count = n;
}

// ---- Merging ----

namespace {
// Follows the column list, not the display order, so the neighbour may be a hidden or stacked
// column; dropped ones are passed over.
ViewColumn* live_neighbour(ViewColumn* c, bool next) {
  ViewColumn* n = next ? c->next : c->previous;
  while (n && n->dropped) n = next ? n->next : n->previous;
  return n;
}

bool merges(const ViewColumn* c) {
  return flag_bit(c->flags, colbit::merge_next) || flag_bit(c->flags, colbit::merge_previous);
}

// A merge that cannot be made: the column is shown on its own after all.
void refuse_merge(ViewTable* t, ViewColumn* c, Object* strings) {
  xpmlog(tvmsg::table, tvmsg::bad_merge, {std::string(tv_text(strings, c->definition_name))});
  // A column that asked for both merges never left its place, so there is nothing to put back.
  if (in_display(t, c) || c->stack_previous) return;
  ViewColumn* before = nullptr;
  // Looks back for the nearest earlier column that has a display place and inserts after its
  // stack. If there is none, the column goes to the front.
  for (ViewColumn* p = c->previous; p && !before; p = p->previous)
    if (p->position != 0 || in_display(t, p)) before = tv_stack_head(p);
  tv_display_insert_after(t, before, c);
}
}  // namespace

void tv_merge_columns(Object* view, TableViewData* d) {
  ViewTable* t = &d->table;
  Object* strings = d->view.interface_copy.string_manager;
  for (ViewColumn* c = t->columns_first; c; c = c->next) {
    if (c->dropped || !merges(c)) continue;
    const bool into_next = flag_bit(c->flags, colbit::merge_next);
    --t->merge_count;
    // Asking for both directions is refused, and the column stays as a column of its own.
    if (into_next && flag_bit(c->flags, colbit::merge_previous)) {
      refuse_merge(t, c, strings);
      continue;
    }
    ViewColumn* n = live_neighbour(c, into_next);
    // The neighbour must stay a column itself. One that wants to merge too is refused as a target,
    // so merges do not chain.
    if (!n || merges(n)) {
      refuse_merge(t, c, strings);
      continue;
    }
    // The spacing on the side facing the neighbour is used; a negative one means not given and
    // adds nothing.
    const int32_t spacing = into_next ? c->space_next : c->space_previous;
    // A neighbour that has already taken a column in counts with its merged width. With width 10,
    // taking in 5 with spacing 1 makes 16; taking in another 4 without spacing then makes 20.
    const int32_t shown = n->merge_buffer ? n->merge_mark : n->width;
    const int32_t width = shown + c->width + (spacing > 0 ? spacing : 0);
    auto* buffer = static_cast<char*>(tv_alloc(view, width > 0 ? width : 1));
    if (!buffer) continue;
    // Filled with blanks, so the gap between the two values is blank before anything is written
    // there.
    std::memset(buffer, ' ', static_cast<size_t>(width));
    n->merge_buffer = buffer;
    // merge_mark has two meanings: in the column that receives, it is the merged width; in the
    // column that merges, it says which way it went.
    n->merge_mark = width;
    c->merge_mark = into_next ? mergemark::into_next : mergemark::into_previous;
  }
  // Refused columns were inserted with position -1, so the whole order is numbered again.
  tv_number_positions(t);
}
