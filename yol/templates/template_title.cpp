// TEMPLATE.TITLE: a block of up to three texts (a title, header, footer or
// note of a table template). Requests for the classes header, footer and note
// are answered with this class; a title made under one of those names keeps
// the name as its attribute 1815.
#include <iterator>

#include "host/core/ids.h"
#include "hostcm/strings.h"
#include "yol/core/setups.h"
#include "yol/templates/template_kinds.h"

namespace {
constexpr int16_t kCreatedAs = 1815;  // the class name the title was created under
constexpr int16_t kFirstText = 577;
constexpr int16_t kLastText = 579;
// The declarations record of a title restored for editing.
constexpr int32_t kEditDeclarationsSize = 120;

const AttributeItem* find_item(int32_t count, const AttributeItem* items, int16_t id) {
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

Status title_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return kind_new(self, context, count, items, [count, items](Object* title, Status s) {
    if (const AttributeItem* created = find_item(count, items, kCreatedAs)) s = kind_set_attrs(title, {*created});
    kind_switch_on(title, {1, 72});
    return s;
  });
}

Status title_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                     Callable*) {
  return kind_restore(self, context, count, items, kEditDeclarationsSize,
                      [self](int16_t tag, const KindRestore& r) -> Status {
                        if (tag >= kFirstText && tag <= kLastText) return kind_read_text(self, r, tag);
                        return st::stream_unreadable;
                      });
}

// The set-up of an alias: the class of "title" in the same package.
Status find_title(ClassRequest* request) {
  AttributeItem items[3] = {item_text(attr::class_package, {request->package_name,
                                                            static_cast<size_t>(request->package_length)}),
                            item_text(attr::class_name, "title"), item_obj_out(attr::result_object)};
  Object* factory = request->factory ? request->factory : xobinit(nullptr);
  Status s = send(factory, sel::find_class, items);
  if (failed(s)) return s;
  if (!items[2].v.obj) return st::class_not_found;
  request->result = items[2].v.obj->cls;
  return 0;
}

constexpr KindFlag kFlags[] = {
    {567, 49}, {568, 48}, {569, 50}, {252, 47}, {570, 9},  {571, 10}, {572, 11}, {573, 15}, {256, 3}, {255, 4},
    {574, 13}, {253, 26}, {421, 2},  {575, 6},  {435, 1},  {576, 14}, {257, 45}, {1865, 63}, {2785, 72},
};
constexpr auto kAttributes = kind_flag_declarations(kFlags);

}  // namespace

Status yolttit(ClassRequest* request) {
  if (wzsteqn("title", 5, request->class_name, request->class_length) != 1) return find_title(request);
  static constexpr Method kMethods[] = {
      {sel::new_, title_new, Bind::class_method},
      {sel::restore_yourself, title_restore, Bind::instance},
      {sel::parse, nullptr, Bind::declared, 1},
      {sel::semantics, nullptr, Bind::declared, 1},
      {sel::source, nullptr, Bind::declared, 1},
      {sel::persist_yourself, nullptr, Bind::declared, 1},
      // export_interface forwards to the parent's routine
  };
  return setup_class(request,
      {"TEMPLATE", "TITLE", "TEMPLATE.TEMPLATE", kTemplateKindModules, kAttributes, sizeof(TemplateData), 1}, kMethods);
}
