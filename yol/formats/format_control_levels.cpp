// The instance data of classes derived from YOL.FORMAT, and what they read of
// the format it has loaded.
#include <cstring>

#include "host/selectors.h"
#include "yol/formats/format_control.h"

namespace {
// Attributes of YOL.FORMAT.
namespace fattr {
constexpr int16_t name = 138;
constexpr int16_t ranges = 3542;
constexpr int16_t kind = 103;
constexpr int16_t default_length = 3546;
constexpr int16_t max_length = 824;
constexpr int16_t min_length = 3547;
constexpr int16_t format_length = 3549;
constexpr int16_t fuzz = 282;
constexpr int16_t informat = 3543;
constexpr int16_t multilabel = 2244;
constexpr int16_t not_sorted = 3479;
constexpr int16_t round = 3480;
constexpr int16_t option_u = 3550;
constexpr int16_t option_j = 254;
}  // namespace fattr

constexpr int32_t kDataAlignment = 8;
}  // namespace

Status describe_format_subclass(ClassRequest* request, LegacyClassSpec layout) {
  if (request->result) return 0;
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "format", &parent);
  if (failed(s)) return s;
  const int32_t offset = (parent->layout->instance_size + kDataAlignment - 1) & ~(kDataAlignment - 1);
  layout.instance_size += offset;
  layout.shared_size = sizeof(int32_t);
  s = describe_class(request, layout);
  if (failed(s)) return s;
  std::memcpy(request->result->shared_data, &offset, sizeof offset);
  return 0;
}

void* format_level_data(Object* self, const ClassRecord* context) {
  int32_t offset = 0;
  std::memcpy(&offset, context->shared_data, sizeof offset);
  return static_cast<char*>(obj_data(self, context)) + offset;
}

Status read_loaded_format(Object* self, LoadedFormat* f) {
  AttributeItem items[] = {
      item_of(fattr::name, ty::text),          item_of(fattr::ranges, ty::i64),     item_of(fattr::kind, ty::i32),
      item_of(fattr::default_length, ty::i32), item_of(fattr::max_length, ty::i32), item_of(fattr::min_length, ty::i32),
      item_of(fattr::format_length, ty::i32),  item_of(fattr::fuzz, ty::dbl),       item_flag(fattr::informat, 0),
      item_flag(fattr::multilabel, 0),         item_flag(fattr::not_sorted, 0),     item_flag(fattr::round, 0),
      item_flag(fattr::option_u, 0),           item_flag(fattr::option_j, 0),
  };
  Status s = wobmth(self, nullptr, sel::get_attrs, static_cast<int32_t>(std::size(items)), items);
  if (failed(s)) return s;
  f->name = std::string(items[0].text_view());
  f->ranges = items[1].v.i64;
  f->kind = items[2].v.i32;
  f->default_length = items[3].v.i32;
  f->max_length = items[4].v.i32;
  f->min_length = items[5].v.i32;
  f->format_length = items[6].v.i32;
  f->fuzz = items[7].v.d;
  f->informat = items[8].p.flag != 0;
  f->multilabel = items[9].p.flag != 0;
  f->not_sorted = items[10].p.flag != 0;
  f->round = items[11].p.flag != 0;
  f->option_u = items[12].p.flag != 0;
  f->option_j = items[13].p.flag != 0;
  return 0;
}

std::string_view format_name_without_prefixes(std::string_view name) {
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  if (!name.empty() && name.front() == '$') name.remove_prefix(1);
  return name;
}
