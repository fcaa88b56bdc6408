// "Report"."ClassInfo": a report table's class levels as the data object's
// delegate is asked about them. The report template makes one for the class
// variables its crossings name (names only); the table adapter makes another
// whose data source (318, item 2658) is the summary computed on the stored
// table, which then gives each level's name, width and values.
//   158   the number of class levels
//   2265  {0} level j (from 1), out {138} its name, out {289} its width; with
//         {311} "NUM_LEVELS" (any handle), out {287} the number of its values
//   1216  {0} level j, out {0} the 1-based place of the value at {1218}
//         among the level's values (0: not among them)
//   1215  {0} a crossing's class term, {0} a value's number (from 1) among
//         the term's level's values, out {2659} the value's text (kept until
//         the next call)
#include <memory_resource>
#include <vector>

#include "host/collections/collection_pool.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "standins/report_classes.h"
#include "host/services/report_records.h"

namespace {
constexpr int32_t kNumberWidth = 8;

struct NamedLevel {
  void* name;
  int32_t width;
};

struct Levels {
  explicit Levels(Pool* pool) : resource(pool), list(&resource), text(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<NamedLevel> list;
  std::pmr::string text;  // the last level text answered
};

struct InfoData {
  Levels* levels;    // the template's
  Object* summary;   // 318: the data source
  Object* strings;   // 284
};

InfoData* data(Object* self, const ClassRecord* context) { return data_of<InfoData>(self, context); }

int32_t level_count(const InfoData* d) {
  if (d->summary) return summary_level_count(d->summary);
  return d->levels ? size32(d->levels->list.size()) : 0;
}

Status info_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  InfoData* d = data(made, context);
  if (!(d->levels = collection_make<Levels>(made->pool))) {
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

Status info_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  InfoData* d = data(self, context);
  collection_drop(self->pool, d->levels);
  d->levels = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 318: {2658} the summary.
Status data_source(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* summary = Items(count, items).obj(attr::table_summary);
  if (!summary) return st::bad_item;
  data(self, context)->summary = summary;
  return 0;
}

Status levels(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  if (count < 1 || !items) return st::bad_item;
  answer_i32(items[0], level_count(data(self, context)));
  return 0;
}

// What level j is: its name, width and number of values.
bool describe(const InfoData* d, int32_t j, SummaryLevel* out) {
  if (d->summary) return summary_level(d->summary, j, out);
  if (!d->levels || j < 1 || j > size32(d->levels->list.size())) return false;
  const NamedLevel& l = d->levels->list[static_cast<size_t>(j - 1)];
  *out = {l.name, l.width, false, 0};
  return true;
}

Status class_level(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  SummaryLevel level{};
  if (!describe(data(self, context), item_int(items[0]), &level)) return st::bad_item;
  Items rest(count - 1, items + 1);
  if (AttributeItem* name = rest.find(attr::name)) {
    answer_ptr(*name, level.name);
    name->type = ty::handle;
  }
  if (AttributeItem* width = rest.find(attr::max_length)) answer_i32(*width, level.width);
  if (AttributeItem* values = rest.find(attr::scalar_value)) answer_i64(*values, level.values);
  return 0;
}

Status class_level_value(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items) return st::bad_item;
  InfoData* d = data(self, context);
  const auto j = static_cast<int32_t>(items[0].type == ty::i64 ? items[0].v.i64 : item_int(items[0]));
  if (j < 1 || j > level_count(d)) return st::bad_item;
  const void* value = Items(count, items).ptr(attr::value_address);
  answer_i64(items[1], d->summary && value ? summary_value_number(d->summary, j, value) : 0);
  return 0;
}

Status level_text(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  if (in.size() < 2 || !items[0].v.ptr) return st::bad_item;
  InfoData* d = data(self, context);
  const auto* term = static_cast<const CrossingTerm*>(items[0].v.ptr);
  const int32_t j = term->variable ? term->variable->level_index : 0;
  const int64_t number = items[1].type == ty::i64 ? items[1].v.i64 : item_int(items[1]);
  std::string text;
  if (!d->summary || !summary_value_text(d->summary, j, number, &text)) return st::bad_item;
  AttributeItem* out = in.find(attr::level_text);
  if (!out) return 0;
  try {
    d->levels->text.assign(text);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  *out = item_text(attr::level_text, std::string_view(d->levels->text));
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, info_new, Bind::class_method},
    {sel::delete_, info_delete, Bind::instance},
    {sel::data_source, data_source, Bind::instance},
    {sel::class_level, class_level, Bind::instance},
    {sel::class_level_value, class_level_value, Bind::instance},
    {sel::output_class_level, level_text, Bind::instance},
    {attr::element_count, levels, Bind::accessor},
};
const AttributeDeclaration kAttributes[] = {
    {attr::element_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::string_manager, offsetof(InfoData, strings), attraccess::read_write, ty::object, 0, 0, 0},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status class_info_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "CLASSINFO", "BASE.OBJECT", kModules, kAttributes, sizeof(InfoData)},
                     kMethods);
}

Status class_info_add_level(Object* info, void* name, int32_t width) {
  InfoData* d = info ? data_of<InfoData>(info, info->cls) : nullptr;
  if (!d || !d->levels) return st::bad_item;
  try {
    d->levels->list.push_back({name, width > 0 ? width : kNumberWidth});
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}
