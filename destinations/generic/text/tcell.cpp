// GENIO.TCELL: the text destinations' cell; it keeps its document's write
// interface, an object it owns (deleted with the cell) and text and integer
// attributes whose meaning its subclasses give.
#include <vector>

#include "destinations/generic/include/text/tables.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/text_level.h"
#include "destinations/generic/text/text_setups.h"
#include "host/classes/methods.h"

using textout::find_item;
using textout::item_value;

namespace {
// Where this class's data starts inside a cell object. mrktcell works it out at set-up, and
// genio_tcell relies on it for every access, so set-up must come before any cell is made. Integer
// attributes are declared with their place in the data, while text attributes go through
// tcell_text_attr.
int32_t g_offset = 0;
// The order matters: an id's position here is its index in texts, so attr::column_label uses
// texts[2]. A new id needs room in that array and an accessor entry in kMethods.
constexpr int16_t kTextIds[] = {attr::name,           attr::label,     attr::column_label,
                                attr::scalar_value, attr::missing_value_text, attr::raw_level_value};
constexpr int16_t kIntIds[] = {attr::value_byte_length, attr::column_position, attr::format_width, attr::decimals_code, attr::value_type};

Status tcell_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const AttributeItem* value = find_item(count, items, attr::stream, 1);
  // Without a stream item the cell keeps 0.
  const int32_t kept = value ? static_cast<int32_t>(item_value(*value)) : 0;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  GenioTcellData* c = genio_tcell(items[0].v.obj);
  c->stream = kept;
  WriteInterface* iface = nullptr;
  Status r = document_interface(count, items, &iface);
  if (failed(r)) return r;
  c->iface = iface;
  return s;
}

// Everything held through c is released before the parent's delete runs, because c points into the
// cell's own data.
Status tcell_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  GenioTcellData* c = genio_tcell(self);
  if (c->owned) send(c->owned, sel::delete_);
  c->owned = nullptr;
  for (textout::OwnedText& t : c->texts) textout::owned_free(self->pool, &t);
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status tcell_text_attr(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  GenioTcellData* c = genio_tcell(self);
  for (size_t i = 0; i < std::size(kTextIds); ++i)
    if (kTextIds[i] == items[0].id) return textout::owned_access(self, &c->texts[i], selector, items);
  return st::attr_not_set;
}

constexpr Method kMethods[] = {
    {sel::new_, tcell_new, Bind::class_method},
    {sel::delete_, tcell_delete, Bind::instance},
    {attr::name, tcell_text_attr, Bind::accessor},
    {attr::label, tcell_text_attr, Bind::accessor},
    {attr::column_label, tcell_text_attr, Bind::accessor},
    {attr::scalar_value, tcell_text_attr, Bind::accessor},
    {attr::missing_value_text, tcell_text_attr, Bind::accessor},
    {attr::raw_level_value, tcell_text_attr, Bind::accessor},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

GenioTcellData* genio_tcell(Object* cell) { return level_data<GenioTcellData>(cell, g_offset); }

Status mrktcell(ClassRequest* request) {
  Status s = level_after("gendoc", "tcell", &g_offset);
  if (failed(s)) return s;
  static std::vector<AttributeDeclaration> declared;
  // The list is static, so a second set-up would otherwise declare every attribute twice.
  declared.clear();
  constexpr int32_t rw = attraccess::read_write;
  // Text attributes carry -1 in place of an offset, as the accessor finds their storage.
  for (int16_t id : kTextIds) declared.push_back({id, -1, rw, ty::text, 0, 0, 0});
  // Each integer takes four bytes, so attr::format_width, at index 2, lies 8 bytes into ints.
  for (size_t i = 0; i < std::size(kIntIds); ++i)
    declared.push_back(
        {kIntIds[i], g_offset + int32_t(offsetof(GenioTcellData, ints) + i * sizeof(int32_t)), rw, ty::i32, 0, 0, 0});
  return setup_class(request,
                     {"GENIO", "TCELL", "GENDOC.TCELL", kModules, declared, g_offset + int32_t(sizeof(GenioTcellData))},
                     kMethods);
}
