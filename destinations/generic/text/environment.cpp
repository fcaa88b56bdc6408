// GENIO.ENVIRONMENT: creation with the environment setting, `set_style`
// (reduce a style to what a style sheet does not carry) and `resolve`.
#include "destinations/generic/include/text/environment.h"

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/text_ids.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

using textout::find_item;
using textout::item_value;

namespace {
constexpr int16_t kNameSlot = 17;  // 1859, the element name
// Last slot that env_set_style reduces. It equals the highest entry of kKept, so slots above it,
// like slot 0, pass through set_style untouched.
constexpr int32_t kLastReduced = 106;

// Frees the texts one by one but leaves the vector's own storage in place, so the list can be
// filled again. env_delete releases that storage afterwards.
void free_texts(Object* env, GenioEnvData* e) {
  for (int32_t i = 0; i < e->texts.count; ++i) pool_free(env->pool, e->texts.items[i]);
  e->texts.count = 0;
}

// Empties the text list before genio_resolve gets the same list, so repeated resolves do not pile
// up texts in the pool.
Status resolve_env(Object* env) {
  GenioEnvData* e = genio_env(env);
  free_texts(env, e);
  return genio_resolve({e->specified, e->resolved, e->setting != 0, env->pool, &e->texts, e->string_manager.object});
}

YOL_METHOD(env_new) {
  (void)selector;
  AttributeItem* skip = find_item(count, items, attr::no_resolve, 1);
  const AttributeItem* setting = find_item(count, items, attr::style_flag, 1);
  // Read before the next line overwrites the item: a caller's 0 still leads to a resolve here,
  // although the parent is handed 1.
  const bool no_resolve = skip && item_value(*skip);
  if (skip) *skip = item_i32(attr::no_resolve, 1);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* env = items[0].v.obj;
  GenioEnvData* e = genio_env(env);
  // Must be stored before the resolve below, because resolve_env passes on whether the setting is
  // nonzero.
  e->setting = setting ? static_cast<int32_t>(item_value(*setting)) : 0;
  if (!no_resolve) {
    Status r = send(env, sel::resolve);
    if (failed(r)) {
      // An environment that could not resolve is not handed out.
      send(env, sel::delete_);
      items[0].v.obj = nullptr;
      return r;
    }
  }
  // Filled last, so a caller who asks for the resolved slots gets them after the resolve has run,
  // or as the parent left them when no_resolve was given.
  if (AttributeItem* out = find_item(count, items, attr::resolved, 1))
    *out = item_list(attr::resolved, e->resolved, kEnvSlots);
  if (AttributeItem* out = find_item(count, items, attr::specified, 1))
    *out = item_list(attr::specified, e->specified, kEnvSlots);
  return s;
}

// The texts and their vector go back to the pool before the parent's delete, while the object and
// its data can still be used.
YOL_METHOD(env_delete) {
  (void)selector, (void)count, (void)items;
  GenioEnvData* e = genio_env(self);
  free_texts(self, e);
  pool_vector_free(self->pool, &e->texts);
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

YOL_METHOD(env_resolve) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector, (void)count, (void)items;
  return resolve_env(self);
}

// Whether a slot's attribute is one a style sheet does not carry.
bool kept(int32_t slot) {
  // Slots listed here survive the reduction, others are cleared: 11 stays, 12 does not. Slot 17 is
  // not listed since env_set_style handles it before asking. A slot above 106 would also need a
  // higher kLastReduced.
  static constexpr int32_t kKept[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  16,  18, 22, 23,
                                      24, 25, 26, 27, 28, 30, 31, 35, 36, 50, 51,  52,  60,  61, 62, 66,
                                      67, 89, 93, 94, 95, 96, 97, 98, 99, 100, 101, 103, 106};
  for (int32_t k : kKept)
    if (k == slot) return true;
  return false;
}

// The style's name as a text, for slot 17.
void name_slot(Object* env, GenioEnvData* e, AttributeItem& slot, StringHandle name) {
  // A slot that already holds a text wins over the style's name; without a name handle or a string
  // manager there is nothing to look up.
  if (slot.type == ty::text || !name || !e->string_manager.object) return;
  const char* t = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolsraw(e->string_manager.object, name, &t, &length)) || !t) return;
  const char* kept_text = genio_keep_text(env->pool, &e->texts, std::string_view(t, static_cast<size_t>(length)));
  if (!kept_text) return;
  // The slot points at the text genio_keep_text returned, not at the string manager's bytes. If
  // either call yields nothing, the slot stays as it was.
  slot = item_text(slot.id, std::string_view(kept_text, static_cast<size_t>(length)));
}

YOL_METHOD(env_set_style) {
  TraceGuard trace(self, context, selector);
  (void)selector;
  Status s = wobmth(self, context->parent, sel::set_style, count, items);
  if (failed(s)) return s;
  GenioEnvData* e = genio_env(self);
  // Taken over before the early returns below, so a new setting sticks even when no reduction
  // follows.
  if (const AttributeItem* setting = find_item(count, items, attr::style_flag, 1))
    e->setting = static_cast<int32_t>(item_value(*setting));
  // A nonzero raw item ends the work here, with the slots as the parent's set_style left them.
  const AttributeItem* stop = find_item(count, items, attr::raw, 1);
  if (stop && item_value(*stop)) return s;
  Object* style = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!style) return s;
  AttributeItem name = item_of(attr::name, ty::handle);
  Status n = send(style, sel::get_attrs, std::span(&name, 1));
  // A style without a name is not reduced, and the answer is then a plain 0 instead of the
  // parent's status.
  if (status_is(n, st::attr_not_set) || status_is(name.status, st::attr_not_set)) return 0;
  if (!e->setting) return s;
  for (int32_t slot = 1; slot <= kLastReduced; ++slot) {
    AttributeItem& it = e->specified[slot];
    if (slot == kNameSlot)
      name_slot(self, e, it, static_cast<StringHandle>(name.v.ptr));
    else if (!kept(slot))
      it = item_of(it.id, 0);
  }
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, env_new, Bind::class_method},
    {sel::delete_, env_delete, Bind::instance},
    {sel::set_style, env_set_style, Bind::instance},
    {sel::resolve, env_resolve, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkenv(ClassRequest* request) {
  return setup_class(
      request, {"GENIO", "ENVIRONMENT", "GENDOC.ENVIRONMENT", kModules, {}, int32_t(sizeof(GenioEnvData))}, kMethods);
}
