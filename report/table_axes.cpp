// The crossings of a multidimensional report table: each query axis of the
// model adds, to the row or the column crossing, one class term per level that
// the axis's longest tuple names, nested in the tuple's order. The axis that
// the measures run along adds one term per measure its positions name, which
// is what the report table makes crossing records of; when no axis holds the
// measures, the column crossing takes the slicer's measure, or the first.
#include <algorithm>
#include <string>

#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "report/table_render.h"
#include "yol/include/data_records.h"

namespace {
namespace mc {
constexpr int32_t kData = 21, kAxesHolder = 16;
constexpr int32_t kAxes = 13, kAxisList = 5;
constexpr int32_t kAxis = 14, kAxisName = 22, kAxisPositions = 25;
constexpr int32_t kPositions = 15, kPositionList = 15;
constexpr int32_t kTuple = 27, kTupleMembers = 5;
constexpr int32_t kTable = 96, kRowGroups = 40, kColumnGroups = 61;
}  // namespace mc

constexpr int32_t kClassTerm = 1;
constexpr int32_t kClassVariable = 1;
constexpr uint8_t kNumericVariable = 1, kCharacterVariable = 2;

AttributeItem short_item(int16_t id, int32_t v) {
  AttributeItem it = item_of(id, ty::i16);
  it.v.i16 = static_cast<int16_t>(v);
  return it;
}

ModelRef members_of(const Model& m, ModelRef tuple) { return m.as_array(m.ref(mc::kTuple, mc::kTupleMembers, tuple)); }

// The tuple with the most members (the first of equals).
ModelRef longest_tuple(const Model& m, ModelRef positions) {
  ModelRef longest = nullptr;
  int32_t most = -1;
  const int32_t count = positions ? m.length(positions) : 0;
  for (int32_t i = 0; i < count; ++i) {
    ModelRef tuple = m.element(positions, i);
    const int32_t n = m.length(members_of(m, tuple));
    if (n > most) most = n, longest = tuple;
  }
  return longest;
}

// The template's variable of a class level: found, or made with the next number.
Status class_variable(RenderState* r, const ColumnRecord* c, int32_t* number, void** out) {
  Object* templ = r->d->report_template;
  AttributeItem found = item_of(0, ty::v64);
  Status s = send(templ, sel::find_variable, handle_item(0, c->name), found, byte_item(attr::variable_create, 1));
  if (failed(s) || (*out = found.v.ptr)) return s;
  const bool character = c->type == coltype::text || c->type == coltype::counted;
  AttributeItem made = item_of(0, ty::v64);
  s = send(templ, sel::define_variable, handle_item(0, c->name), made, handle_item(attr::label, c->label),
           short_item(attr::frame_depth, ++*number), byte_item(attr::variable_create, kClassVariable),
           byte_item(attr::value_type, character ? kCharacterVariable : kNumericVariable));
  *out = made.v.ptr;
  return s;
}

// One class term per level the longest tuple names, each nested in the one before.
Status class_terms(RenderState* r, const std::vector<ColumnRecord*>& levels, const AxisStyles& styles,
                   Object* crossing) {
  Status s = 0;
  int32_t opened = 0;
  for (size_t k = 0; k < levels.size() && !failed(s); ++k) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    void* variable = nullptr;
    if (failed(s = class_variable(r, levels[k], &r->variable_number, &variable))) break;
    if (k > 0) {
      if (failed(s = send(crossing, sel::open_nesting, item_i32(0, 1)))) break;
      ++opened;
    }
    if (failed(s = send(crossing, sel::add_term, ref_item(0, variable), byte_item(attr::term_kind, kClassTerm)))) break;
    if (failed(s = send(crossing, sel::attach_style, ref_item(0, r->table_style), item_i32(0, 0)))) break;
    s = send(crossing, sel::attach_style, ref_item(0, styles.item_label), item_i32(0, 2));
  }
  for (; opened > 0; --opened) {
    const Status c = send(crossing, sel::close_nesting);
    if (!failed(s)) s = c;
  }
  return s;
}

bool same_text(RenderState* r, StringHandle a, StringHandle b) {
  return a == b || (a && b && handle_text(r, a) == handle_text(r, b));
}

// A measure as a term of the crossing, once; its place among the axis's measure terms.
Status measure_term(RenderState* r, StringHandle name, bool row_axis, Object** crossing, OlapAxis* axis,
                    int32_t* place) {
  auto& names = axis->measure_names;
  for (size_t i = 0; i < names.size(); ++i)
    if (same_text(r, names[i], name)) return *place = static_cast<int32_t>(i), 0;
  ColumnRecord* column = nullptr;
  *place = -1;
  Status s = name ? column_by_name(r, name, &column) : 0;
  if (failed(s) || !column) return s;
  names.push_back(name);
  *place = size32(names.size()) - 1;
  return add_column_term(r, nullptr, column, row_axis, crossing);
}

// The first measure a tuple names, or null.
StringHandle tuple_measure(RenderState* r, ModelRef tuple) {
  const Model m = render_model(r);
  ModelRef members = members_of(m, tuple);
  for (int32_t i = 0; i < m.length(members); ++i)
    if (ModelRef member = m.element(members, i); is_measure(r, member)) return member_level_name(r, member);
  return nullptr;
}

// The measures the axis's positions name, each a term, and each position's.
Status measure_terms(RenderState* r, bool row_axis, Object** crossing, OlapAxis* axis) {
  const Model m = render_model(r);
  axis->measure_of.assign(static_cast<size_t>(axis->count), -1);
  Status s = 0;
  for (int32_t p = 0; p < axis->count && !failed(s); ++p) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    StringHandle name = tuple_measure(r, m.element(axis->positions, p));
    if (name) s = measure_term(r, name, row_axis, crossing, axis, &axis->measure_of[static_cast<size_t>(p)]);
  }
  return s;
}

// The terms one axis adds to its crossing.
Status axis_terms(RenderState* r, ModelRef positions, bool row_axis, Object** crossing, OlapAxis* axis) {
  TableAdapterData* d = r->d;
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  if (failed(s = make_crossing(r, crossing))) return s;
  AxisStyles styles{};
  ModelRef groups = m.ref(mc::kTable, row_axis ? mc::kRowGroups : mc::kColumnGroups, r->element);
  if (failed(s = table_axis_styles(d, groups, row_axis, &styles))) return s;
  if (!row_axis && failed(s = send(d->report_table, sel::set_attrs, ref_item(attr::group_style, styles.group))))
    return s;
  ModelRef members = members_of(m, longest_tuple(m, positions));
  const int32_t count = members ? m.length(members) : 0;
  if (count == 0) {
    // Positions without members: one term with a blank label.
    AttributeItem reference = item_of(attr::header_reference, ty::v64);
    if (failed(s = send(d->report_template, sel::get_attrs, reference))) return s;
    if (failed(s = send(*crossing, sel::add_term, ref_item(0, reference.v.ptr), byte_item(attr::term_kind, kClassTerm))))
      return s;
    if (failed(s = send(*crossing, sel::attach_label, item_text(0, " ")))) return s;
    return send(*crossing, sel::attach_style, ref_item(0, r->table_style), item_i32(0, 0));
  }
  std::vector<ColumnRecord*> levels;
  bool measures = false;
  for (int32_t i = 0; i < count; ++i) {
    ModelRef member = m.element(members, i);
    if (is_measure(r, member)) {
      measures = true;
      continue;
    }
    ColumnRecord* column = nullptr;
    if (failed(s = member_column(r, member, &column))) return s;
    if (column && std::find(levels.begin(), levels.end(), column) == levels.end()) levels.push_back(column);
  }
  if (failed(s = class_terms(r, levels, styles, *crossing))) return s;
  if (!measures || !axis || axis->measures) return 0;
  axis->measures = true;
  return measure_terms(r, row_axis, crossing, axis);
}

// Without an axis of measures the cells are the slicer's measure, or the first.
Status measures_elsewhere(RenderState* r) {
  if (r->row_axis.measures || r->column_axis.measures || r->measure_count == 0) return 0;
  const Model m = render_model(r);
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  StringHandle name = r->slicer && m.length(r->slicer) > 0 ? tuple_measure(r, m.element(r->slicer, 0)) : nullptr;
  if (!name) name = member_level_name(r, m.element(r->measures, 0));
  int32_t place = 0;
  return measure_term(r, name, false, &r->column_crossing, &r->column_axis, &place);
}
}  // namespace

Status olap_axes(RenderState* r) {
  const Model m = render_model(r);
  ModelRef holder = m.ref(mc::kData, mc::kAxesHolder, r->model_data);
  ModelRef axes = holder ? m.as_array(m.ref(mc::kAxes, mc::kAxisList, holder)) : nullptr;
  const int32_t count = axes ? m.length(axes) : 0;
  Object** crossing = nullptr;
  OlapAxis* axis = nullptr;
  bool row_axis = false;
  Status s = 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    // Positions are read in the render's frame: the row stage walks them.
    ModelRef element = m.element(axes, i);
    const std::string name = m.text(mc::kAxis, mc::kAxisName, element);
    const char kind = name.empty() ? 'C' : upper_char(name.front());
    ModelRef positions = m.as_array(m.ref(mc::kPositions, mc::kPositionList, m.ref(mc::kAxis, mc::kAxisPositions, element)));
    if (kind == 'S') {
      // The slicer makes no term; a second one ends the walk.
      if (r->slicer) break;
      r->slicer = positions;
      continue;
    }
    if (kind == 'C' || kind == 'R') {
      row_axis = kind == 'R';
      crossing = row_axis ? &r->row_crossing : &r->column_crossing;
      axis = row_axis ? &r->row_axis : &r->column_axis;
      // Only the first axis of each kind gives the positions the rows walk.
      if (axis->positions) axis = nullptr;
      else axis->positions = positions, axis->count = positions ? m.length(positions) : 0;
    } else if (!crossing) {
      continue;  // nothing before it to keep
    } else {
      axis = nullptr;
    }
    s = axis_terms(r, positions, row_axis, crossing, axis);
  }
  if (failed(s)) return s;
  return measures_elsewhere(r);
}
