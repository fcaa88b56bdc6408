// The instance data of classes derived from YOL.FORMAT, and what they read of
// the format it has loaded.
#include <cstring>

#include "host/core/ids.h"
#include "yol/formats/format_control.h"

namespace {
// Must be a power of two, because the rounding below masks with its complement.
constexpr int32_t kDataAlignment = 8;
}  // namespace

Status describe_format_subclass(ClassRequest* request, ClassSpec layout, std::span<const Method> methods) {
  // A result that is already set means the class has been described, and nothing is done again.
  if (request->result) return 0;
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "format", &parent);
  if (failed(s)) return s;
  // Rounds the parent's size up to the next multiple of 8: 100 becomes 104, and 104 stays. The
  // derived level's data starts there.
  const int32_t offset = (parent->layout->instance_size + kDataAlignment - 1) & ~(kDataAlignment - 1);
  layout.instance_size += offset;
  layout.shared_size = sizeof(int32_t);
  s = describe_class(request, layout, methods);
  if (failed(s)) return s;
  // Possible only now, since the class record that holds the shared data comes from
  // describe_class.
  std::memcpy(request->result->shared_data, &offset, sizeof offset);
  return 0;
}

// The offset is read from the shared data of the given class record, so this must be a class set
// up by describe_format_subclass.
void* format_level_data(Object* self, const ClassRecord* context) {
  int32_t offset = 0;
  std::memcpy(&offset, context->shared_data, sizeof offset);
  return static_cast<char*>(obj_data(self, context)) + offset;
}

Status read_loaded_format(Object* self, LoadedFormat* f) {
  // The values are fetched below by position, so an attribute added in the middle shifts all
  // indexes after it.
  AttributeItem items[] = {
      item_of(attr::name, ty::text),          item_of(attr::ranges, ty::i64),     item_of(attr::kind, ty::i32),
      item_of(attr::fmt_default_length, ty::i32), item_of(attr::fmt_max_length, ty::i32), item_of(attr::min_length, ty::i32),
      item_of(attr::format_length, ty::i32),  item_of(attr::fuzz, ty::dbl),       item_flag(attr::informat, 0),
      item_flag(attr::multilabel, 0),         item_flag(attr::not_sorted, 0),     item_flag(attr::round, 0),
      item_flag(attr::option_u, 0),           item_flag(attr::option_j, 0),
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
  // The order counts: "@$AGE" gives "AGE", but "$@AGE" gives "@AGE". The result points into the
  // caller's text.
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  if (!name.empty() && name.front() == '$') name.remove_prefix(1);
  return name;
}
