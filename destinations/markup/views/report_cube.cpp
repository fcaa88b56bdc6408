/*
 * Turns one page of a report table into cube events. The constructor splits the headings into axes
 * and walks the heading trees, rows before columns, to collect class variables, analysis variables
 * and statistics. dimensions() writes these as members and fills the map of "All" names that
 * member() reads, so it has to run before axes(). values() then writes a block for a pair of row
 * and column axes that both have places on the page, and refers to the axes by the names axes()
 * gave them. The pending values must be in ascending order of position, which report_cube_check
 * tests.
 */
#include "destinations/markup/views/report_cube.h"

#include <algorithm>
#include <array>
#include <span>

#include "destinations/markup/tables/cell_raw.h"
#include "host/collections/collection_tree.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kCharacterType = 20;
constexpr int32_t kDoubleType = 5;
constexpr size_t kLabelLimit = 256;
constexpr int32_t kFormatText = 45;
constexpr std::string_view kTwoBlanks = "  ";

// The result is a view into the argument, so it may be used only as long as the argument's text
// lives.
std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A null node, a failed request and a node without a record all give null, so callers need a
// single test.
const HeadingRecord* record_of(Object* node) {
  AttributeItem it = item_of(attr::node_value, ty::pointer);
  if (!node || failed(send(node, sel::get_attrs, it))) return nullptr;
  return static_cast<const HeadingRecord*>(it.v.ptr);
}

Object* first_child(Object* node) { return node ? tree_data(node)->first_child : nullptr; }

// The stored length is clamped to the size of the name field, so a negative or too large length
// cannot make the view reach outside it.
std::string_view style_name(const StyleRecord* style) {
  if (!style) return {};
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

AttributeItem text(int16_t id, std::string_view s) { return item_text(id, s); }

Status out_of_range(std::string_view what) {
  host_log(Severity::error, "The report page cannot be written as a cube: " + std::string(what) + ".");
  return st::bad_item;
}
}  // namespace

// Splits a format into a name and a precision for the data event. The decimals field doubles as a
// code: -4 gives "E" with 4, 83 gives "D" with 3, 98 gives "D" with 3 and 99 gives "BEST" with 99.
// Other values keep the format's own text and the number as it is.
Status report_cube_format(const FormatRecord& format, CubeFormatText* out) {
  std::array<char, kFormatText> buffer{};
  int32_t position = 0;
  const int32_t code = format.decimals;
  Status s = yolv::yolcrtf(host_current_context(), format.handle > 0 ? format.handle : -1, format.width, code,
                           buffer.data(), &position);
  if (failed(s)) return s;
  // The position is used as the length of the text, so it must lie within the buffer before the
  // string is built from it.
  if (position < 0 || position >= kFormatText) return st::bad_item;
  std::string t(buffer.data(), static_cast<size_t>(position));
  if (!t.empty() && t.back() == '.') t.pop_back();
  if (code < 0) *out = {"E", -code};
  else if (code >= 80 && code <= 90) *out = {"D", code - 80};
  else if (code == 98) *out = {"D", 3};
  else if (code == 99) *out = {"BEST", 99};
  else *out = {t, code};
  return 0;
}

// Rows are gathered before columns, and this order decides what a name found in both gets: the
// first entry stays. A blank statistic of the row list thus keeps its label of two blanks even if
// the columns hold it too.
ReportCube::ReportCube(CubeEvents& events, const ReportCubePage& page)
    : ev_(events), page_(page), c_(*page.cell), row_axes_(axes_of(true)), column_axes_(axes_of(false)) {
  if (c_.has_row) gather(page_.heads->row_root, true);
  gather(page_.heads->column_root, false);
}

// A handle of 0 or a missing label function gives an empty text. Longer labels are cut to 256
// bytes, here in one place, so that dimensions and axes build the same member names from the same
// handle.
std::string ReportCube::label(int64_t handle) const {
  const ReportTexts& t = c_.texts;
  if (!t.label || handle == 0) return {};
  return std::string(t.label(t.context, handle).substr(0, kLabelLimit));
}

// A class level's text as the parent formats it, blanks dropped at both
// ends; an empty one is two blanks.
std::string ReportCube::level_text(Object* node) const {
  AttributeItem formatted = item_of(attr::text, ty::text);
  if (failed(send(page_.view, sel::output_class_level, item_obj(attr::positional, node), formatted))) return {};
  const std::string_view t = trimmed(formatted.text_view());
  return t.empty() ? std::string(kTwoBlanks) : std::string(t);
}

// The node arrays hold one entry for each crossing, and neighbours with the same node form one
// axis. Nodes A, A, B give two axes, A with number 1 and B with number 2. A table without a row
// list gets no row axes here; axes() writes a dummy one.
std::vector<ReportCube::Axis> ReportCube::axes_of(bool rows) const {
  std::vector<Axis> out;
  if (rows && !c_.has_row) return out;
  Object* const* nodes = rows ? page_.heads->row_nodes : page_.heads->column_nodes;
  const int32_t count = rows ? c_.rows.count : c_.columns.count;
  for (int32_t i = 0; i < count; ++i)
    if (i == 0 || nodes[i] != nodes[i - 1]) out.push_back({nodes[i], size32(out.size()) + 1});
  return out;
}

// Gives the axis's place in the vector, counted from 0, while the number in its name counts from
// 1. A crossing whose node is in no axis gives -1, which matches no block; without a row list the
// answer is 0, the one dummy axis.
int32_t ReportCube::axis_index(bool rows, int32_t crossing) const {
  if (rows && !c_.has_row) return 0;
  Object* const* nodes = rows ? page_.heads->row_nodes : page_.heads->column_nodes;
  const std::vector<Axis>& axes = rows ? row_axes_ : column_axes_;
  for (size_t i = 0; i < axes.size(); ++i)
    if (axes[i].node == nodes[crossing]) return static_cast<int32_t>(i);
  return -1;
}

std::string ReportCube::axis_name(bool rows, int32_t number) const {
  return (rows ? "RowAxis" : "ColumnAxis") + std::to_string(number);
}

// ---- dimensions ----

void ReportCube::gather(Object* root, bool rows) {
  TreePreorder walk(root);
  while (Object* node = walk.next())
    if (const HeadingRecord* r = record_of(node)) gather_node(node, *r, rows);
}

// Sorts one heading into the lists that dimensions() writes. A class level is added only to a
// variable already known by name, which works because the walk reaches a parent before its
// children: the variable's label comes first, its levels after it.
void ReportCube::gather_node(Object* node, const HeadingRecord& r, bool rows) {
  const CrossingTerm* term = r.term;
  if (!term) return;
  // A statistic labelled one blank in the row list of a two-list table keeps a label of two blanks.
  auto shown = [&](const std::string& text) { return rows && blank(text) ? std::string(kTwoBlanks) : text; };
  // Members are unique by name, since a statistic usually recurs under many headings; the first
  // label seen for a name is kept.
  auto add = [](std::vector<Measure>& list, Measure m) {
    for (const Measure& e : list)
      if (e.name == m.name) return;
    list.push_back(std::move(m));
  };
  if (r.kind == heading_kind::class_level) {
    const std::string name = term->variable ? label(term->variable->name) : std::string();
    for (ClassVariable& v : variables_)
      if (v.name == name) v.levels.emplace(r.label, node);
    return;
  }
  if (r.kind != heading_kind::label) return;
  const std::string text = label(term->label);
  switch (term->type) {
    case term_type::class_variable: {
      // A class variable's heading that is not a class label goes to the "All" list, index 1 for
      // rows and 0 for columns. Entries are compared by term, so two terms with the same label
      // still get a member each.
      if (!heading_is_class_label(r)) {
        auto& list = all_[rows ? 1 : 0];
        if (std::find_if(list.begin(), list.end(), [&](const HeadingRecord* e) { return e->term == term; }) == list.end())
          list.push_back(&r);
        return;
      }
      // Variables are matched by name, so one that stands in both rows and columns makes a single
      // dimension, and the levels of both sides are collected in it.
      const std::string name = term->variable ? label(term->variable->name) : std::string();
      if (std::none_of(variables_.begin(), variables_.end(), [&](const ClassVariable& v) { return v.name == name; }))
        variables_.push_back({name, &r, {}});
      return;
    }
    case term_type::analysis_variable: add(analysis_, {"[AnalysisVars].[" + text + "]", shown(text)}); return;
    case term_type::statistic: add(measures_, {"[Measures].[" + text + "]", shown(text)}); return;
    default: return;
  }
}

// The order of the dimensions is fixed here, and all_dimension has the side effect of filling the
// names the axes need. Without a row list the dummy dimension stands in for the rows.
Status ReportCube::dimensions() {
  ev_.start(tev::Dimensions);
  for (const ClassVariable& v : variables_) class_dimension(v);
  if (!c_.has_row) dummy_dimension();
  if (c_.has_row) all_dimension(true);
  all_dimension(false);
  list_dimension("AnalysisVars", 1, analysis_, false);
  // The page's statistic joins the crossings' statistics in the one Measures
  // dimension (a second dimension of the same name would nest in the first).
  std::vector<Measure> measures = measures_;
  if (page_.slice) {
    // The name is built just as axes() builds it for the slice axis, so that the reference there
    // finds this member. If a crossing already has the same statistic, its entry and label stay.
    const Measure slice{"[Measures].[" + label(page_.slice->label) + "]", " "};
    if (std::none_of(measures.begin(), measures.end(), [&](const Measure& m) { return m.name == slice.name; }))
      measures.push_back(slice);
  }
  list_dimension("Measures", 0, measures, true);
  return ev_.finish(tev::Dimensions);
}

// The first level's information describes the whole variable. If it cannot be had, the defaults
// stand and the variable is written as character text.
Status ReportCube::class_dimension(const ClassVariable& v) {
  ReportLevelInfo info{kCharacterType, 0, 0, false, {}, 0};
  const ReportTexts& t = c_.texts;
  const HeadingRecord& r = *v.label;
  const int64_t first = v.levels.empty() ? 0 : v.levels.begin()->first;
  const bool known = t.level_info && t.level_info(t.context, r.level_index, first, &info);
  // With several labels a level has no single number behind it, so such a variable is written as
  // text even if its type is double.
  const bool text_level = info.multilabel || info.type == kCharacterType;
  std::string format;
  if (!info.multilabel) {
    format = std::string(info.format);
    // A numeric variable without a format is given "F", and a format name loses its closing
    // period, as in report_cube_format. A multilabel variable is written with an empty format.
    if (format.empty() && info.type == kDoubleType) format = "F";
    if (info.type == kDoubleType && !format.empty() && format.back() == '.') format.pop_back();
  }
  ev_.start(tev::Dimension, {text(attr::name, v.name)});
  ev_.start(tev::Hierarchy);
  ev_.start(tev::Levels);
  ev_.empty(tev::Level, {item_i32(attr::below, 1), text(attr::name, v.name), text(attr::label, label(r.term->label)),
                         text(attr::value_type, text_level ? "string" : "double"), item_i32(attr::format_width, info.width),
                         item_i32(attr::decimals_code, info.decimals), text(attr::format_name_text, format),
                         text(attr::data_encoding, text_level ? "Text" : "Base64")});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  for (const auto& [number, node] : v.levels) {
    ReportLevelInfo level{kCharacterType, 0, 0, false, {}, 0};
    const HeadingRecord* lr = record_of(node);
    const bool has_info = lr && t.level_info && t.level_info(t.context, lr->level_index, number, &level);
    // The raw number is used only if both the variable's and this level's information were found;
    // otherwise the level falls back to its text, in line with a variable declared as string.
    level_member(v, node, level, has_info && known);
  }
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// A numeric level's raw value is its double's Base64 text; any other level's
// is its text.
Status ReportCube::level_member(const ClassVariable& v, Object* node, const ReportLevelInfo& info, bool known) {
  const std::string shown = level_text(node);
  const bool numeric = known && !info.multilabel && info.type != kCharacterType;
  const std::string raw = numeric ? cube_raw_value(info.value) : shown;
  return ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, "[" + v.name + "].[" + shown + "]"),
                                 text(attr::label, shown), text(attr::raw_value, raw), text(attr::node_level, v.name)});
}

// Gives a table without a row list one member to stand on its row axis. The names are repeated
// literally in axes(), so a change must be made in both places.
Status ReportCube::dummy_dimension() {
  ev_.start(tev::Dimension, {text(attr::name, "DummyDimension")});
  ev_.start(tev::Hierarchy);
  ev_.start(tev::Levels);
  ev_.empty(tev::Level, {item_i32(attr::below, 1), text(attr::name, "DummyDimension")});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  ev_.empty(tev::Member, {text(attr::name, "[DummyDimension].[DummyMember]"), text(attr::node_level, "DummyDimension")});
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// Class variables without levels of their own: one level each, All1, All2 …
// in first-seen order; the axes name them through the map.
Status ReportCube::all_dimension(bool rows) {
  const auto& items = all_[rows ? 1 : 0];
  if (items.empty()) return ev_.status();
  const std::string dim = rows ? "RowAll" : "ColumnAll";
  ev_.start(tev::Dimension, {text(attr::name, dim)});
  ev_.start(tev::Hierarchy);
  ev_.start(tev::Levels);
  for (size_t k = 1; k <= items.size(); ++k)
    ev_.empty(tev::Level, {item_i32(attr::below, 1), text(attr::name, "All" + std::to_string(k)), text(attr::label, "")});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  for (size_t k = 1; k <= items.size(); ++k) {
    const std::string level = "All" + std::to_string(k), name = "[" + dim + "].[" + level + "]";
    // The term's address is the key, because the headings on the axes point to the same terms. A
    // heading missing from this map is left out by member().
    all_names_[items[k - 1]->term] = name;
    ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, name),
                            text(attr::label, label(items[k - 1]->term->label)), text(attr::node_level, level)});
  }
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// Writes a flat dimension of one level, or nothing for an empty list. The depth goes into the
// level event, 0 for Measures and 1 for AnalysisVars; only measures also state the type and
// encoding of their values.
Status ReportCube::list_dimension(std::string_view name, int32_t depth, const std::vector<Measure>& members,
                                  bool measures) {
  if (members.empty()) return ev_.status();
  ev_.start(tev::Dimension, {text(attr::name, name)});
  ev_.start(tev::Hierarchy);
  ev_.start(tev::Levels);
  ev_.empty(tev::Level, {item_i32(attr::below, depth), text(attr::name, name)});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  for (const Measure& m : members) {
    if (measures)
      ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, m.name), text(attr::label, m.label),
                              text(attr::node_level, name), text(attr::data_encoding, "Base64"),
                              text(attr::value_type, "double")});
    else
      ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, m.name), text(attr::label, m.label),
                              text(attr::node_level, name)});
  }
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// ---- axes ----

Status ReportCube::axes() {
  ev_.start(tev::Axes);
  if (c_.has_row) {
    for (const Axis& a : row_axes_) axis(a, true);
  } else {
    ev_.start(tev::Axis, {text(attr::name, "RowAxis1"), text(attr::value_type, "RowAxis")});
    ev_.start(tev::Tuples);
    ev_.start(tev::Tuple);
    ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, "[DummyDimension].[DummyMember]"),
                            text(attr::member_dimension, "DummyDimension")});
    ev_.finish(tev::Tuple);
    ev_.finish(tev::Tuples);
    ev_.finish(tev::Axis);
  }
  for (const Axis& a : column_axes_) axis(a, false);
  if (page_.slice) {
    ev_.start(tev::Axis, {text(attr::name, "SliceAxis"), text(attr::value_type, "SliceAxis")});
    ev_.start(tev::Tuples);
    ev_.start(tev::Tuple);
    ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, "[Measures].[" + label(page_.slice->label) + "]"),
                            text(attr::member_dimension, "Measures")});
    ev_.finish(tev::Tuple);
    ev_.finish(tev::Tuples);
    ev_.finish(tev::Axis);
  }
  return ev_.finish(tev::Axes);
}

// An axis without headings writes nothing; the axes after it keep their numbers.
Status ReportCube::axis(const Axis& a, bool rows) {
  if (!first_child(a.node)) return ev_.status();
  ev_.start(tev::Axis, {text(attr::name, axis_name(rows, a.number)), text(attr::value_type, rows ? "RowAxis" : "ColumnAxis")});
  ev_.start(tev::Tuples);
  TreePreorder walk(a.node);
  while (Object* node = walk.next()) {
    // Only headings without children make a tuple, so a tuple stands for one line or column of the
    // axis. The path is climbed from that heading up to the axis node, which is left out, and then
    // reversed to run from the outermost heading inwards.
    if (first_child(node)) continue;
    std::vector<Object*> path;
    for (Object* n = node; n && n != a.node; n = tree_data(n)->parent) path.push_back(n);
    std::reverse(path.begin(), path.end());
    // A failure ends the walk, but the events already opened are still finished below.
    if (failed(tuple(path, rows))) break;
  }
  ev_.finish(tev::Tuples);
  return ev_.finish(tev::Axis);
}

Status ReportCube::tuple(const std::vector<Object*>& path, bool rows) {
  ev_.start(tev::Tuple);
  // The span carried from a class label to its level starts anew with each tuple, so it cannot
  // leak into the next line.
  int32_t carried = 0;
  for (Object* node : path)
    if (const HeadingRecord* r = record_of(node)) member(node, *r, rows, &carried);
  return ev_.finish(tev::Tuple);
}

// One heading as a member reference with its spans; a class variable's
// label is no member, its levels are (on row axes its span goes to the level).
Status ReportCube::member(Object* node, const HeadingRecord& r, bool rows, int32_t* carried) {
  const CrossingTerm* term = r.term;
  std::string name, dimension;
  if (r.kind == heading_kind::class_level && term && term->variable) {
    dimension = label(term->variable->name);
    name = "[" + dimension + "].[" + level_text(node) + "]";
  } else if (r.kind == heading_kind::label && term) {
    const std::string text = label(term->label);
    if (term->type == term_type::statistic) {
      name = "[Measures].[" + text + "]";
      dimension = "Measures";
    } else if (term->type == term_type::analysis_variable) {
      name = "[AnalysisVars].[" + text + "]";
      dimension = "AnalysisVars";
    } else if (term->type == term_type::class_variable && !heading_is_class_label(r)) {
      auto hit = all_names_.find(term);
      // An unknown term leaves the name empty, and the test below then writes no member for it.
      name = hit == all_names_.end() ? std::string() : hit->second;
      dimension = rows ? "RowAll" : "ColumnAll";
    } else if (term->type == term_type::class_variable) {
      *carried = rows && !(r.flags & heading_flag::blank_label) ? r.depth_span : 0;
      return ev_.status();
    }
  }
  if (name.empty()) {
    *carried = 0;
    return ev_.status();
  }
  // The depth span counts the extra places beyond the heading's own, so 1 is added unless the
  // label is blank; the result is at least 1. A row level with depth span 0 after a class label
  // with depth span 1 gets 1 + 1 = 2 columns.
  const int32_t own = r.depth_span + ((r.kind == heading_kind::label && (r.flags & heading_flag::blank_label)) ? 0 : 1);
  const int32_t across = std::max(own, 1) + *carried;
  const int32_t breadth = static_cast<int32_t>(r.breadth);
  // The heading's own style name goes before the default, which is RowHeader on rows and Header on
  // columns.
  const std::string_view style = !style_name(r.style).empty() ? style_name(r.style) : rows ? "RowHeader" : "Header";
  *carried = 0;
  Object* override = r.style ? r.style->style : nullptr;
  // Row headings stand at the left and top of their cells; column headings
  // carry only the column mark.
  if (rows)
    return ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, name),
                                   text(attr::member_dimension, dimension), item_i32(attr::cell_row_span, breadth),
                                   item_i32(attr::cell_col_span, across), cube_byte_item(attr::text_align, 'L'),
                                   cube_byte_item(attr::vertical_align, 'T'), text(attr::style, style),
                                   item_obj(attr::override_style, override)});
  // Depth and breadth change places against the row case: on columns the depth of a heading runs
  // down the rows and its breadth across the columns.
  return ev_.empty(tev::Member, {item_i32(attr::control, 0), text(attr::name, name),
                                 text(attr::member_dimension, dimension), item_i32(attr::cell_row_span, across),
                                 item_i32(attr::cell_col_span, breadth), cube_byte_item(attr::transparency, 'C'),
                                 text(attr::style, style), item_obj(attr::override_style, override)});
}

// ---- values ----

const CrossingCell* ReportCube::cell_of(int32_t row, int32_t column) const {
  const int32_t r = c_.has_row ? c_.row_map[row] : 0;
  const int64_t index = int64_t{r} * c_.columns.count + c_.column_map[column];
  return index >= 0 && index < c_.cell_count ? c_.cells + index : nullptr;
}

// Positions must lie in the page's grid and rise strictly, so duplicates are refused too: 2 rows
// of 3 columns allow 0 to 5. The binary search in value() depends on this order. The product is
// taken in 64 bits so that it cannot overflow.
Status report_cube_check(const ReportCellViewState& c) {
  const int64_t grid = int64_t{c.data_rows} * c.data_columns;
  for (int32_t i = 0; i < c.pending_count; ++i) {
    const int32_t p = c.pending[i].position;
    if (p < 0 || p >= grid || (i > 0 && p <= c.pending[i - 1].position))
      return out_of_range("a value's place lies outside the page or out of order");
  }
  return 0;
}

Status ReportCube::values() {
  // The dummy row axis counts as one block, so a table without a row list still writes its values.
  const size_t row_blocks = c_.has_row ? row_axes_.size() : 1;
  for (size_t i = 0; i < row_blocks && !failed(ev_.status()); ++i)
    for (size_t j = 0; j < column_axes_.size() && !failed(ev_.status()); ++j) value_block(i, j);
  return ev_.status();
}

// Picks the page's rows and columns whose crossings belong to the two axes. An axis with no place
// on this page gives no block at all, not an empty one. The count in the event is that of the
// rows.
Status ReportCube::value_block(size_t row_axis, size_t column_axis) {
  std::vector<int32_t> rows, columns;
  for (int32_t r = 0; r < (c_.has_row ? c_.data_rows : 1); ++r)
    if (axis_index(true, c_.has_row ? c_.row_map[r] : 0) == static_cast<int32_t>(row_axis)) rows.push_back(r);
  for (int32_t col = 0; col < c_.data_columns; ++col)
    if (axis_index(false, c_.column_map[col]) == static_cast<int32_t>(column_axis)) columns.push_back(col);
  if (rows.empty() || columns.empty()) return ev_.status();
  const int32_t row_number = c_.has_row ? row_axes_[row_axis].number : 1;
  ev_.start(tev::cube_values, {item_i32(attr::values_count, size32(rows.size())),
                               text(attr::row_axis, axis_name(true, row_number)),
                               text(attr::column_axis, axis_name(false, column_axes_[column_axis].number))});
  for (int32_t r : rows) {
    ev_.start(tev::row);
    for (int32_t col : columns) value(r, col);
    ev_.finish(tev::row);
  }
  return ev_.finish(tev::cube_values);
}

// A place without a value holds the missing value; a missing value in the
// default data style takes the table's missing-value style.
Status ReportCube::value(int32_t row, int32_t column) {
  // Places are numbered row by row: row 1, column 2 on a page of 4 columns is 6. Only filled
  // places are in the pending list, so the search may well end without a hit.
  const int32_t position = row * c_.data_columns + column;
  const ReportPendingValue* end = c_.pending + c_.pending_count;
  const ReportPendingValue* hit = std::lower_bound(
      c_.pending, end, position, [](const ReportPendingValue& v, int32_t p) { return v.position < p; });
  const double x = hit != end && hit->position == position ? hit->value : host_missing_value('.');
  const CrossingCell* cell = cell_of(row, column);
  if (!cell) return out_of_range("a value's crossing lies outside the table");
  const bool missing = markup_missing_letter(x) != 0;
  const StyleRecord* style = &cell->style;
  // Styles are compared by name. A cell whose style has another name than the table's data style
  // keeps it even when its value is missing.
  if (missing && c_.options.missing_style && c_.styles.data &&
      style_name(style) == style_name(c_.styles.data))
    style = c_.options.missing_style;
  AttributeItem formatted = item_of(attr::positional, ty::text);
  // The parent formats the value, so the text shown in the cube comes from the same method for all
  // cells. The arguments go by position: value, cell, style, then the item that receives the text.
  Status s = send(page_.view, sel::format_data_value, item_double(attr::positional, x),
                  item_ptr(attr::positional, const_cast<CrossingCell*>(cell)),
                  item_ptr(attr::positional, const_cast<StyleRecord*>(style)), formatted);
  if (failed(s)) return s;
  const std::string shown(trimmed(formatted.text_view()));
  CubeFormatText format;
  if (failed(s = report_cube_format(cell->format, &format))) return s;
  // A missing value has an empty raw value and its shown text is repeated as the missing-value
  // text; for any other value it is the reverse, with the raw value encoded from the double and no
  // missing text.
  ev_.start(tev::data, {item_i32(attr::value_type, kDoubleType), text(attr::scalar_value, shown),
                        text(attr::raw_value, missing ? std::string() : cube_raw_value(x)),
                        item_i32(attr::format_width, cell->format.width), item_i32(attr::decimals_code, format.precision),
                        text(attr::format_name_text, format.text), text(attr::data_encoding, "Base64"),
                        cube_byte_item(attr::text_align, 'R'), cube_byte_item(attr::vertical_align, 'B'),
                        text(attr::missing_value_text, missing ? shown : std::string()), text(attr::style, style_name(style)),
                        item_obj(attr::override_style, style->style)});
  return ev_.finish(tev::data);
}
