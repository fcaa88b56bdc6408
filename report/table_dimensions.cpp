// The columns of a multidimensional report table: a value and "_style" pair
// for every level of every dimension but the measures, and one for every
// measure, carrying the measure's value encoding. Each dimension but the
// measures gets a dictionary of its own, kept in the dimension dictionary
// under its name: "__dim__" gives minus its place among the dimensions, each
// of its level items' names its place among them.
#include <string>

#include "report/table_render.h"
#include "yol/include/data_records.h"

namespace {
namespace mc {
constexpr int32_t kData = 21, kDimensionsHolder = 4;
constexpr int32_t kDimensions = 20, kDimensionList = 5;
constexpr int32_t kDimension = 16, kDimensionName = 21, kHierarchy = 5;
constexpr int32_t kHierarchyClass = 17, kLevelItemsHolder = 4, kLevelsHolder = 7;
constexpr int32_t kLevelsHolderClass = 18, kLevelList = 17;
constexpr int32_t kMembersHolder = 19, kMemberList = 15;
constexpr int32_t kLevel = 24, kLevelName = 42, kLevelLabel = 41, kLevelFormat = 8, kLevelType = 5;
constexpr int32_t kItem = 26, kItemName = 45, kItemLabel = 61, kItemEncoding = 42, kItemType = 7, kItemFormat = 58;
}  // namespace mc
// A member of a tuple: the unique name of its dimension and its level item.
constexpr int32_t kMemberUniqueName = 60, kMemberLevelItem = 25;

constexpr char kMeasures[] = "Measures";
constexpr char kDimensionKey[] = "__dim__";
constexpr int32_t kCharacterWidth = 256;
constexpr int32_t kNumberWidth = 8;

int32_t width_of(int32_t type) { return type == coltype::text ? kCharacterWidth : kNumberWidth; }

// The level items of a dimension (its hierarchy's members), as an array.
ModelRef level_items(const Model& m, ModelRef dimension) {
  ModelRef hierarchy = m.ref(mc::kDimension, mc::kHierarchy, dimension);
  ModelRef holder = hierarchy ? m.ref(mc::kHierarchyClass, mc::kLevelItemsHolder, hierarchy) : nullptr;
  return holder ? m.as_array(m.ref(mc::kMembersHolder, mc::kMemberList, holder)) : nullptr;
}

// One pair per level of the dimension's hierarchy.
Status level_columns(RenderState* r, ModelRef dimension) {
  const Model m = render_model(r);
  ModelRef hierarchy = m.ref(mc::kDimension, mc::kHierarchy, dimension);
  ModelRef holder = hierarchy ? m.ref(mc::kHierarchyClass, mc::kLevelsHolder, hierarchy) : nullptr;
  ModelRef levels = holder ? m.as_array(m.ref(mc::kLevelsHolderClass, mc::kLevelList, holder)) : nullptr;
  const int32_t count = levels ? m.length(levels) : 0;
  Status s = 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    ModelRef level = m.element(levels, i);
    StringHandle name = table_key(r->d, m.ref(mc::kLevel, mc::kLevelName, level));
    if (!name) name = render_text(r, "Level");
    const int32_t type = model_value_type(m.text(mc::kLevel, mc::kLevelType, level));
    s = define_pair(r, name, type, width_of(type), table_key(r->d, m.ref(mc::kLevel, mc::kLevelLabel, level)),
                    table_key(r->d, m.ref(mc::kLevel, mc::kLevelFormat, level)));
  }
  return s;
}

// The dimension's own dictionary, entered under its name.
Status dimension_dictionary(RenderState* r, StringHandle name, int32_t index, ModelRef items) {
  const Model m = render_model(r);
  Object* own = nullptr;
  Status s = make_dictionary(r, &own);
  if (failed(s)) return s;
  if (failed(s = send(r->dimensions, sel::add, handle_item(0, name), item_obj(0, own)))) {
    host_delete(own);
    return s;
  }
  if (failed(s = send(own, sel::add, item_text(0, kDimensionKey), item_i32(0, -index)))) return s;
  const int32_t count = items ? m.length(items) : 0;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    StringHandle item = table_key(r->d, m.ref(mc::kItem, mc::kItemName, m.element(items, i)));
    if (item) s = send(own, sel::add, handle_item(0, item), item_i32(0, i));
  }
  return s;
}

// One pair per measure, each with its value encoding.
Status measure_columns(RenderState* r) {
  const Model m = render_model(r);
  Status s = 0;
  for (int32_t i = 0; i < r->measure_count && !failed(s); ++i) {
    int32_t depth = 0;
    if (failed(s = push_frame(r, &depth))) return s;
    FrameScope frame(r, depth);
    ModelRef measure = m.element(r->measures, i);
    StringHandle name = table_key(r->d, m.ref(mc::kItem, mc::kItemName, measure));
    if (!name) name = render_text(r, "Measure");
    const int32_t type = model_value_type(m.text(mc::kItem, mc::kItemType, measure));
    const AttributeItem encoding[] = {
        handle_item(attr::scalar_name, render_text(r, "encoding")),
        handle_item(attr::scalar_value, table_key(r->d, m.ref(mc::kItem, mc::kItemEncoding, measure)))};
    s = define_pair(r, name, type, width_of(type), table_key(r->d, m.ref(mc::kItem, mc::kItemLabel, measure)),
                    table_key(r->d, m.ref(mc::kItem, mc::kItemFormat, measure)), encoding);
  }
  return s;
}

Status one_dimension(RenderState* r, int32_t index) {
  const Model m = render_model(r);
  ModelRef dimension = m.element(r->dimension_array, index);
  StringHandle name = table_key(r->d, m.ref(mc::kDimension, mc::kDimensionName, dimension));
  // The measures are read outside the dimension's frame: the row stage reads them again.
  if (handle_text(r, name) == kMeasures) {
    r->measures_name = name;
    r->measures = level_items(m, dimension);
    r->measure_count = r->measures ? m.length(r->measures) : 0;
    return measure_columns(r);
  }
  int32_t depth = 0;
  Status s = push_frame(r, &depth);
  if (failed(s)) return s;
  FrameScope frame(r, depth);
  if (!name) return 0;  // a dimension without a name can be looked up by none of its members
  if (failed(s = level_columns(r, dimension))) return s;
  return dimension_dictionary(r, name, index, level_items(m, dimension));
}
}  // namespace

Status dimension_columns(RenderState* r) {
  const Model m = render_model(r);
  ModelRef holder = m.ref(mc::kData, mc::kDimensionsHolder, r->model_data);
  r->dimension_array = holder ? m.as_array(m.ref(mc::kDimensions, mc::kDimensionList, holder)) : nullptr;
  const int32_t count = r->dimension_array ? m.length(r->dimension_array) : 0;
  Status s = make_dictionary(r, &r->dimensions);
  for (int32_t i = 0; i < count && !failed(s); ++i) s = one_dimension(r, i);
  return s;
}

ModelRef member_level_item(RenderState* r, ModelRef member) {
  const Model m = render_model(r);
  ModelRef item = m.ref(mc::kItem, kMemberLevelItem, member);
  return item ? item : member;
}

bool is_measure(RenderState* r, ModelRef member) {
  if (!r->measures_name) return false;
  const Model m = render_model(r);
  return handle_text(r, table_key(r->d, m.ref(mc::kItem, kMemberUniqueName, member))) == kMeasures;
}

StringHandle member_level_name(RenderState* r, ModelRef member) {
  return table_key(r->d, render_model(r).ref(mc::kItem, mc::kItemName, member_level_item(r, member)));
}

Status member_column(RenderState* r, ModelRef member, ColumnRecord** out) {
  *out = nullptr;
  const Model m = render_model(r);
  StringHandle dimension = table_key(r->d, m.ref(mc::kItem, kMemberUniqueName, member));
  if (!dimension || !r->dimensions) return 0;
  AttributeItem own = item_of(0, ty::object);
  Status s = send(r->dimensions, sel::get, handle_item(0, dimension), own);
  if (status_is(s, st::assoc_absent) || (!failed(s) && !own.v.obj)) return 0;
  if (failed(s)) return s;
  AttributeItem place = item_of(0, ty::i32);
  if (failed(s = send(own.v.obj, sel::get, item_text(0, kDimensionKey), place))) return s;
  const int32_t index = -item_int(place);
  const int32_t dimensions = m.length(r->dimension_array);
  if (index < 0 || index >= dimensions) return st::bad_item;
  StringHandle level = member_level_name(r, member);
  AttributeItem at = item_of(0, ty::i32);
  s = level ? send(own.v.obj, sel::get, handle_item(0, level), at) : st::assoc_absent;
  if (status_is(s, st::assoc_absent)) return 0;
  if (failed(s)) return s;
  // The dimension's own level item names the level's column.
  ModelRef items = level_items(m, m.element(r->dimension_array, index));
  const int32_t i = item_int(at);
  if (!items || i < 0 || i >= m.length(items)) return st::bad_item;
  StringHandle name = table_key(r->d, m.ref(mc::kItem, mc::kItemName, m.element(items, i)));
  return name ? column_by_name(r, name, out) : 0;
}
