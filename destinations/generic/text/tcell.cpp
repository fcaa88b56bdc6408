// GENIO.TCELL: the text destinations' cell; it keeps its document's write
// interface, an object it owns (deleted with the cell) and text and integer
// attributes whose meaning its subclasses give.
#include <vector>

#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_ids.h"
#include "destinations/generic/text/text_setups.h"
#include "destinations/generic/text/text_tables.h"
#include "host/class_setup.h"

using textout::find_item;
using textout::item_int;

namespace {
int32_t g_offset = 0;
constexpr int16_t kTextIds[] = {138, 296, 268, 287, 2211, 2660};
constexpr int16_t kIntIds[] = {3772, 2754, 1989, 2713, 103};

Status tcell_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const AttributeItem* value = find_item(count, items, tattr::stream, 1);
  const int32_t kept = value ? static_cast<int32_t>(item_int(*value)) : 0;
  Status s = call_fixed(self, context->parent, tsel::new_, count, items);
  if (failed(s)) return s;
  GenioTcellData* c = genio_tcell(items[0].v.obj);
  c->value907 = kept;
  WriteInterface* iface = nullptr;
  Status r = document_interface(count, items, &iface);
  if (failed(r)) return r;
  c->iface = iface;
  return s;
}

Status tcell_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  GenioTcellData* c = genio_tcell(self);
  if (c->owned) wobmth(c->owned, nullptr, tsel::delete_, 0, nullptr);
  c->owned = nullptr;
  for (textout::OwnedText& t : c->texts) textout::owned_free(self->pool, &t);
  return call_fixed(self, context->parent, tsel::delete_, 0, nullptr);
}

Status tcell_text_attr(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  GenioTcellData* c = genio_tcell(self);
  for (size_t i = 0; i < std::size(kTextIds); ++i)
    if (kTextIds[i] == items[0].id) return textout::owned_access(self, &c->texts[i], selector, items);
  return st::attr_not_set;
}

const MethodDeclaration kClassMethods[] = {{tsel::new_, 0, 0}};
const MethodDeclaration kInstanceMethods[] = {{tsel::delete_, 0, 0}};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

GenioTcellData* genio_tcell(Object* cell) { return level_data<GenioTcellData>(cell, g_offset); }

Status mrktcell(ClassRequest* request) {
  Status s = level_after("gendoc", "tcell", &g_offset);
  if (failed(s)) return s;
  static std::vector<AttributeDeclaration> declared;
  declared.clear();
  constexpr int32_t rw = attraccess::read_write;
  for (int16_t id : kTextIds) declared.push_back({id, -1, rw, ty::text, 0, 0, 0});
  for (size_t i = 0; i < std::size(kIntIds); ++i)
    declared.push_back({kIntIds[i], g_offset + int32_t(offsetof(GenioTcellData, ints) + i * sizeof(int32_t)), rw,
                        ty::i32, 0, 0, 0});
  return setup_class(request,
                     {"GENIO", "TCELL", "GENDOC.TCELL", kModules, kClassMethods, kInstanceMethods, declared,
                      g_offset + int32_t(sizeof(GenioTcellData))},
                     {{tsel::new_, tcell_new, 0}, {tsel::delete_, tcell_delete, 1}, {138, tcell_text_attr, 3},
                      {296, tcell_text_attr, 3}, {268, tcell_text_attr, 3}, {287, tcell_text_attr, 3},
                      {2211, tcell_text_attr, 3}, {2660, tcell_text_attr, 3}});
}
