/*
 * Holds at most one object at a time: making a new one first ends the earlier one, and the
 * destructor deletes what is left.
 */
#include "host/services/datastep.h"

#include <vector>

#include "host/classes/methods.h"

DataStepObject::~DataStepObject() { end(); }

Status DataStepObject::make(std::string_view package, std::string_view name) {
  end();
  return host_new_inst(package, name, &object_, nullptr);
}

Status DataStepObject::call(int32_t selector, const std::vector<DataStepArg>& args) {
  if (!object_) return st::bad_item;
  std::vector<AttributeItem> items;
  items.reserve(args.size());
  for (const DataStepArg& a : args)
    items.push_back(a.is_text ? item_text(a.id, a.text) : item_double(a.id, a.number));
  return send(object_, selector, std::span<AttributeItem>(items));
}

Status DataStepObject::end() {
  Object* o = object_;
  // Cleared before the delete, so a second end finds nothing to do.
  object_ = nullptr;
  return o ? host_delete(o) : 0;
}
