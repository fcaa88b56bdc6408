// DATASTEP.YOLOUT: inline styles. A request's style text becomes a style
// object of its own, parsed by the style's override compiler; the objects made
// are kept in the object's style list until the table that used them ends.
#include <string>

#include "host/collections/collection_list.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "xml/yolout_data.h"

namespace {
Object* make_style(YoloutData* d) {
  AttributeItem items[] = {item_text(attr::class_package, "template"), item_text(attr::class_name, "style"),
                           item_obj_out(attr::result_object),       item_ptr(attr::task_context, host_current_context()),
                           item_obj(attr::string_manager, d->strings), item_i32(attr::output_properties, -1),
                           item_flag(attr::self_inherit, 1)};
  if (failed(send(d->manager, sel::new_inst, std::span<AttributeItem>(items)))) return nullptr;
  return items[2].v.obj;
}
}  // namespace

Object* yolout_parse(YoloutData* d, std::string_view text) {
  if (text.empty()) return nullptr;
  Object* style = make_style(d);
  if (!style) return nullptr;
  // The override list ends at "}": the text is read as if written inside braces.
  const std::string source = std::string(text) + "}";
  Tokenizer tokens(source);
  AttributeItem over[] = {item_ptr(attr::positional, &tokens), item_text(attr::positional, "}"),
                          item_i32(attr::positional, 0), item_i32(attr::positional, 1)};
  if (failed(send(style, sel::parse_over, std::span<AttributeItem>(over)))) {
    xpslog("%3zError occurred in: %.*s", static_cast<int>(text.size()), text.data());
    host_delete(style);
    return nullptr;
  }
  if (!d->style_list || failed(send(d->style_list, sel::add, item_obj(attr::positional, style)))) {
    host_delete(style);
    return nullptr;
  }
  return style;
}

// The styles are deleted one by one and the list goes with them; an empty
// list takes its place for the styles still to come.
Status yolout_drop_styles(YoloutData* d) {
  if (!d->style_list || collection_list_count(d->style_list) == 0) return 0;
  AttributeItem style{};
  for (int32_t i = 0; collection_list_element(d->style_list, i, &style); ++i)
    if (style.type == ty::object && style.v.obj) host_delete(style.v.obj);
  host_delete(d->style_list);
  d->style_list = nullptr;
  AttributeItem made[] = {item_text(attr::class_package, "collection"), item_text(attr::class_name, "list"),
                          item_obj_out(attr::result_object)};
  const Status s = send(d->manager, sel::new_inst, std::span<AttributeItem>(made));
  if (!failed(s)) d->style_list = made[2].v.obj;
  return s;
}
