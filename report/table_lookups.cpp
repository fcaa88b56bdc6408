// The lookups of the table adapter: model texts made string handles, styles
// of model objects and style elements made template styles, the styles of a
// multidimensional axis, the template format of a column, and the release of
// the header objects a crossing expression keeps.
#include <string>

#include "host/core/narrowing.h"
#include "host/formats/format_names.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "report/table_adapter.h"
#include "yol/include/yol_services.h"

namespace {
// Model classes (slots) and their operations (entries) read here.
namespace mc {
constexpr int32_t kList = 90, kListArray = 3;  // a list's elements as an array
// The column and row constants mirror each other: a holder of items, an item and a group on both
// sides. Their numbers differ, so a class and its entry have to come from the same axis, as
// group_styles arranges through row_axis.
constexpr int32_t kColumnItems = 86, kColumnItemList = 36;
constexpr int32_t kRowItems = 89, kRowItemList = 29;
constexpr int32_t kColumnItem = 91, kColumnItemName = 13, kColumnHeaderStyle = 42, kColumnCellStyle = 54;
constexpr int32_t kColumnGroup = 92, kColumnGroupKeeps = 5, kColumnGroupItems = 21, kColumnGroupLabel = 20;
constexpr int32_t kRowItem = 94, kRowItemKeeps = 7, kRowHeaderStyle = 18, kRowCellStyle = 29;
constexpr int32_t kRowGroup = 95, kRowGroupKeeps = 5, kRowGroupItems = 24, kRowGroupLabel = 51;
}  // namespace mc

// Column-axis labels are centred by this refinement; row-axis ones never.
constexpr char kCentred[] = "{textAlign=center\n}";
// Decimals no column sets: the format decides, or 3 for a plain number.
constexpr int32_t kUnsetDecimals = 98;
// Stands in for a column width of -1 until a width or default width from the format replaces it.
constexpr int32_t kUnsetWidth = 12;
// kUnsetDecimals has to stay above this limit, because choose_format sends unset decimals to its
// last cases by the same comparison that catches too many.
constexpr int32_t kMostDecimals = 32;
constexpr int32_t kFormatName = 32;

Model model(const TableAdapterData* d) { return Model(d->adapter.proxy_table); }
Object* client(const TableAdapterData* d) { return d->adapter.client; }

AttributeItem model_item(int16_t id, ModelRef ref) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = ref;
  return it;
}

// The template's style for a resolved style object (the template keeps it;
// one it could not take is deleted here).
Status template_style(TableAdapterData* d, Object* style, void** out) {
  AttributeItem made = item_of(0, ty::v64);
  Status s = send(d->report_template, sel::make_style, made, item_obj(attr::restore_parent, d->adapter.string_manager),
                  item_obj(attr::override_style, style));
  if (failed(s)) {
    host_delete(style);
    return s;
  }
  *out = made.v.ptr;
  return 0;
}

// Refines a resolved style by a sub-style name or rule text.
Status refine(TableAdapterData* d, std::string_view refinement, AttributeItem& style) {
  // Without a refinement the resolved style stands. Otherwise the item enters the call still
  // holding that style, and whatever it holds afterwards goes on to the template.
  if (refinement.empty()) return 0;
  return send(client(d), sel::resolve_style, item_text(0, refinement), style);
}

// A resolve that yields no style object counts as success and leaves *out as the caller set it,
// which is null in both table_style and table_style_by_name.
Status finish_style(TableAdapterData* d, AttributeItem& style, std::string_view refinement, void** out) {
  Status s = refine(d, refinement, style);
  if (failed(s) || !style.v.obj) return s;
  return template_style(d, style.v.obj, out);
}

ModelRef only_element(const Model& m, ModelRef array) {
  return m.length(array) == 1 ? m.element(array, 0) : nullptr;
}

// The model's own styles of the axis's one group, where it gives them.
Status group_styles(TableAdapterData* d, ModelRef group, bool row_axis, AxisStyles* out) {
  const Model m = model(d);
  // The default group style is replaced in every case, since table_style nulls the slot before it
  // resolves; a group that resolves to no style leaves null there.
  Status s = table_style(d, group, {}, &out->group);
  if (failed(s)) return s;
  const int32_t cls = row_axis ? mc::kRowGroup : mc::kColumnGroup;
  // A non-null entry ends the work with success: the group style is already the model's, while the
  // label and item styles keep their defaults.
  if (m.ref(cls, row_axis ? mc::kRowGroupKeeps : mc::kColumnGroupKeeps, group)) return 0;
  ModelRef holder = m.ref(cls, row_axis ? mc::kRowGroupItems : mc::kColumnGroupItems, group);
  ModelRef list = holder ? m.ref(row_axis ? mc::kRowItems : mc::kColumnItems,
                                 row_axis ? mc::kRowItemList : mc::kColumnItemList, holder)
                         : nullptr;
  // With no items, or with several, no single item can speak for the whole axis, so the defaults
  // stay.
  ModelRef item = list ? only_element(m, m.as_array(list)) : nullptr;
  if (!item) return 0;
  const int32_t item_cls = row_axis ? mc::kRowItem : mc::kColumnItem;
  if (m.ref(item_cls, row_axis ? mc::kRowItemKeeps : mc::kColumnItemName, item)) return 0;
  struct Replacement {
    ModelRef object;
    std::string_view refinement;
    void** out;
  };
  const Replacement replacements[] = {
      {m.ref(cls, row_axis ? mc::kRowGroupLabel : mc::kColumnGroupLabel, group), row_axis ? "" : kCentred,
       &out->group_label},
      {m.ref(item_cls, row_axis ? mc::kRowHeaderStyle : mc::kColumnHeaderStyle, item), {}, &out->item_label},
      {m.ref(item_cls, row_axis ? mc::kRowCellStyle : mc::kColumnCellStyle, item), {}, &out->item_cell},
  };
  for (const Replacement& r : replacements) {
    // The slot must not reach table_style without an object, as that would null the default
    // already stored in it.
    if (!r.object) continue;
    if (failed(s = table_style(d, r.object, r.refinement, r.out))) return s;
  }
  return 0;
}

// -1 is a column's "unset"; other negative decimals ask for the E format.
constexpr int32_t kUnset = -1;
// For example, unset_or(-1, 98) gives 98, while unset_or(-4, 98) keeps -4 for numeric_rules to
// turn into E with 4 decimals.
int32_t unset_or(int32_t value, int32_t fallback) { return value == kUnset ? fallback : value; }

// The rules every numeric format ends with.
void numeric_rules(FormatChoice* c) {
  // This has to come before the limit test: 98 is above 32, so unset decimals would otherwise end
  // as BEST instead of 3. A column's own 40 does become BEST with 0 decimals.
  if (c->decimals == kUnsetDecimals) c->decimals = 3;
  if (c->decimals > kMostDecimals) {
    c->name = "BEST";
    c->decimals = 0;
  } else if (c->decimals < 0) {
    c->name = "E";
    c->decimals = -c->decimals;
  }
}
FormatChoice finished(FormatChoice c, const FormatColumn& column) {
  c.made = true;
  // Character formats skip the numeric rules, so their decimals pass unchanged; one without a name
  // gets width 0 in place of the column's.
  if (!column.character) numeric_rules(&c);
  else if (c.name.empty()) c.width = 0;
  return c;
}

SplitFormat split_format(std::string_view text, Status* status) {
  SplitFormat f;
  char name[kFormatName];
  // The entries are read from index 1 on, hence the extra element and the 1 + in the lookups
  // below.
  int16_t info[fmtinfo::kCount + 1] = {};
  int64_t handle = -1;
  *status = yolv::yolsplf(host_current_context(), text.data(), size32(text.size()), name, info, &handle,
                          &f.width, &f.decimals);
  f.name.assign(name, static_cast<size_t>(wzstrip(name, kFormatName)));
  // The defaults are read only when the split gave a handle. A default of 0 counts as none and
  // leaves the field at its initial value.
  if (handle >= 0) {
    if (info[1 + fmtinfo::kDefaultWidth] > 0) f.default_width = info[1 + fmtinfo::kDefaultWidth];
    if (info[1 + fmtinfo::kDefaultDecimals] > 0) f.default_decimals = info[1 + fmtinfo::kDefaultDecimals];
  }
  return f;
}
}  // namespace

// Null covers a null, unreadable or empty text as well as a failed conversion, and no status is
// reported. Callers have to test for it, as the column builders do when they fall back to a name
// such as "Level".
StringHandle table_key(TableAdapterData* d, ModelRef text) {
  std::string chars;
  if (!text || !model(d).read_text(text, &chars) || chars.empty()) return nullptr;
  AttributeItem out = item_of(attr::converted_text, ty::handle);
  if (failed(send(client(d), sel::transcode, model_item(0, text), out)) || out.type != ty::handle) return nullptr;
  return static_cast<StringHandle>(out.v.ptr);
}

Status table_style(TableAdapterData* d, ModelRef object, std::string_view refinement, void** out) {
  *out = nullptr;
  AttributeItem style = item_obj(0, nullptr);
  Status s = send(client(d), sel::resolve_style, model_item(0, object), style);
  if (failed(s)) return s;
  return finish_style(d, style, refinement, out);
}

Status table_style_by_name(TableAdapterData* d, std::string_view name, std::string_view refinement, void** out) {
  // The lookup runs in a local frame of its own, so table_axis_styles can call this repeatedly
  // inside its frame.
  Status s = send(client(d), sel::push_local_frame);
  if (failed(s)) return s;
  *out = nullptr;
  AttributeItem style = item_obj(0, nullptr);
  s = send(client(d), sel::resolve_style_by_name, item_text(0, name), style);
  if (!failed(s)) s = finish_style(d, style, refinement, out);
  // The pop is sent after a failure too, and its status is dropped so that the lookup's status is
  // the one returned.
  send(client(d), sel::pop_local_frame);
  return s;
}

Status table_axis_styles(TableAdapterData* d, ModelRef groups, bool row_axis, AxisStyles* out) {
  *out = {};
  // The push receives this item and the pop at the end hands its value back, so both refer to the
  // same frame depth.
  AttributeItem depth = item_i32(attr::frame_depth, 0);
  Status s = send(client(d), sel::push_local_frame, depth);
  if (failed(s)) return s;
  struct Default {
    const char* row;
    const char* column;
    std::string_view column_refinement;
    void** out;
  };
  const Default defaults[] = {
      {"Table.RowGroup", "Table.ColumnGroup", {}, &out->group},
      {"Table.RowGroup.Label", "Table.ColumnGroup.Label", kCentred, &out->group_label},
      {"Table.RowGroup.Row.Label", "Table.ColumnGroup.Column.Label", {}, &out->item_label},
      {"Table.RowGroup.Row.Cell", "Table.ColumnGroup.Column.Cell", {}, &out->item_cell},
  };
  // The defaults are filled in first because group_styles overwrites just the slots for which the
  // model has something.
  for (const Default& x : defaults) {
    s = table_style_by_name(d, row_axis ? x.row : x.column, row_axis ? std::string_view{} : x.column_refinement,
                            x.out);
    // Leaving the loop rather than the function keeps the pop below on the failure path.
    if (failed(s)) break;
  }
  const Model m = model(d);
  // Two or more groups cannot share one set of styles, so the model is consulted for exactly one
  // group; otherwise the defaults are the result.
  ModelRef group = !failed(s) && groups ? only_element(m, m.ref(mc::kList, mc::kListArray, groups)) : nullptr;
  if (group) s = group_styles(d, group, row_axis, out);
  send(client(d), sel::pop_local_frame, item_i32(attr::frame_depth, item_int(depth)));
  return s;
}

// The short names are "$" alone for a character column and the empty name for a numeric one.
// table_format skips the split by this same test, so both uses have to agree.
bool format_is_short(std::string_view name, const FormatColumn& column) {
  return column.character ? name.size() <= 1 : name.empty();
}

// What the format text states wins over the format's defaults, which apply only where the column
// is unset; then come the column's own values. A split width of 10 beats a column width of 20, but
// a default width of 10 does not. An unmade choice means no format, not an error.
FormatChoice choose_format(std::string_view name, const FormatColumn& column, const SplitFormat* split) {
  const bool for_characters = !name.empty() && name.front() == '$';
  if (for_characters != column.character) return {};
  const int32_t decimals = unset_or(column.decimals, kUnsetDecimals);
  const int32_t width = unset_or(column.width, kUnsetWidth);
  // A numeric column with no name, width -1 and decimals -1 passes 12 and 98 here and comes out
  // with width 12 and 3 decimals.
  if (format_is_short(name, column)) return finished({false, std::string(name), width, decimals}, column);
  if (!split) return {};
  FormatChoice c{false, split->name, width, 0};
  if (split->width >= 0) c.width = split->width;
  else if (split->default_width >= 0 && column.width == kUnset) c.width = split->default_width;
  if (split->decimals >= 0) {
    c.decimals = split->decimals;
    return finished(c, column);
  }
  if (split->default_decimals >= 0 && column.decimals == kUnset) {
    c.decimals = split->default_decimals;
    return finished(c, column);
  }
  // Negative decimals pass this test as well, and finished turns them into the E format.
  if (decimals <= kMostDecimals) {
    c.decimals = decimals;
    return finished(c, column);
  }
  // Only decimals above 32 get here, either 98 for unset or a column's own excess. These cases do
  // not go through finished, so made is set by hand.
  c.made = true;
  if (!split->name.empty()) {
    // A named format drops the column's excess: with column decimals of 40 and a default of 2 it
    // gets 2, and with a default of -1 it gets 0.
    c.decimals = unset_or(split->default_decimals, 0);
    if (!column.character) numeric_rules(&c);
  } else if (column.character) {
    c.width = 0;
    c.decimals = decimals;
  } else if (decimals == kUnsetDecimals) {
    c.decimals = 3;
  } else {
    c.name = "BEST";
    c.decimals = 0;
  }
  return c;
}

// Success with a null *out means that no format applies: the kinds differ, the text could not be
// split or no choice was made. Callers have to check *out as well as the status.
Status table_format(TableAdapterData* d, StringHandle name, const FormatColumn& column, void** out) {
  *out = nullptr;
  char buffer[kFormatName];
  AttributeItem handle = item_of(attr::string_handle, ty::handle);
  handle.v.ptr = name;
  AttributeItem text = item_of(attr::buffer, ty::text);
  text.v.counted.cap = kFormatName;
  text.p.ptr = buffer;
  Status s = send(d->adapter.string_manager, sel::get_string, handle, text);
  if (failed(s)) return s;
  // The string manager may answer with a pointer of its own instead of filling the buffer, so the
  // returned pointer is preferred. At most 32 characters are considered.
  const std::string_view given(text.p.text ? text.p.text : buffer,
                               static_cast<size_t>(wzstrip(text.p.text ? text.p.text : buffer,
                                                           std::min<int32_t>(text.v.counted.len, kFormatName))));
  const bool for_characters = !given.empty() && given.front() == '$';
  // choose_format makes the same test; making it here first spares the split for a format of the
  // wrong kind.
  if (for_characters != column.character) return s;
  SplitFormat split;
  if (!format_is_short(given, column)) {
    Status split_status = 0;
    split = split_format(given, &split_status);
    // A text that cannot be split is treated as no format, so the split's status is not passed on.
    if (failed(split_status)) return 0;
  }
  const FormatChoice c = choose_format(given, column, &split);
  if (!c.made) return s;
  AttributeItem decimals = item_of(0, ty::i16);
  decimals.v.i16 = static_cast<int16_t>(c.decimals);
  AttributeItem width = item_of(0, ty::i16);
  width.v.i16 = static_cast<int16_t>(c.width);
  AttributeItem made = item_of(0, ty::v64);
  s = send(d->report_template, sel::make_format, decimals, width, item_text(0, c.name), made);
  if (failed(s)) return s;
  *out = made.v.ptr;
  return 0;
}

// The header objects a crossing expression keeps come back in groups from its
// `next`; each entry's global reference is released and its attached object
// deleted, and both are cleared.
Status table_delete_rich_text(TableAdapterData* d, Object* crossing) {
  if (!crossing) return 0;
  const Model m = model(d);
  Status s = 0;
  for (;;) {
    AttributeItem end = item_i32(0, 0);
    AttributeItem group = item_of(attr::crossing_group, ty::v64);
    s = send(crossing, sel::next, end, group);
    // The loop ends on a failure, on a non-zero end marker or on a null group; the last two leave
    // a success status.
    if (failed(s) || item_int(end) != 0 || !group.v.ptr) break;
    auto* g = static_cast<HeaderGroup*>(group.v.ptr);
    // Entries 0 to count - 1: the group holds no entry at its count.
    for (int32_t i = 0; i < g->count && !failed(s); ++i) {
      HeaderEntry& e = g->entries[i];
      if (e.header) m.drop_global(e.header);
      // Clearing both pointers makes a later pass over the same entry skip it instead of releasing
      // it twice.
      e.header = nullptr;
      if (e.attached) s = host_delete(e.attached);
      e.attached = nullptr;
    }
    // A failed delete ends both loops and becomes the result; no further group is requested.
    if (failed(s)) break;
  }
  return s;
}
