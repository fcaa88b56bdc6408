// TEMPLATE.TITLE (which also serves headers and footers), writing side: after
// the base section, the title's section holds its up to three texts.
#include "yol/include/template_element.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

namespace {
constexpr int16_t kText = 577;
constexpr int16_t kText3 = 579;

// One "ss" record (the id and the text's index) per text, in list order.
Status write_texts(Object* self, ClassRecord*, const yolm::PersistTarget& target) {
  Status s = 0;
  for (const ElementEntry* e = template_data(self)->attribute_list; s == 0 && e; e = e->next)
    if (e->item.id >= kText && e->item.id <= kText3)
      s = yolm::write_string_record(target, e->item.id, static_cast<StringHandle>(e->item.v.ptr), 0);
  return s;
}

// 183: the base section, then the title's.
Status persist_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return yolm::persist_level(self, context, count, items, write_texts);
}
}  // namespace

Status yoltit2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  yoltit2l_compile(request);
  return yoltit2l_source(request);
}
