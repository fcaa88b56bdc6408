// What the data-object cases share: the context, the task's manager, the data
// object and its reader, and the calls every case makes on them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "yol/include/string_services.h"

// A column's (or `put`'s) address of the first value.
inline AttributeItem source(void* at) { return item_ptr(attr::source, at); }

// A string handle item made from a literal.
AttributeItem handle_item(int16_t id, std::string_view text);

class CaseFrame {
 public:
  // Writes the separator, opens the context and gets the task's manager.
  // `need_manager`: the case cannot go on without one.
  Status begin(bool need_manager = false);
  // The data object, sized by one of 333 or 334 (or neither when id is 0),
  // named; made on the context, or on `on` (the manager) when given.
  // `creation`: further creation items (an item store for the rows).
  Status make_data(int16_t size_id, int32_t size, std::string_view name, Object* on = nullptr,
                   std::vector<AttributeItem> creation = {});
  // A `new_col`, `set_col` or other call on the data object.
  Status call(int32_t selector, std::vector<AttributeItem> items = {});
  // The same with out items: the answers are left in `items`.
  Status ask(int32_t selector, std::vector<AttributeItem>& items);
  // A reader of the data object (create instance "test"."yoltest", then its `data_setup`).
  Status provide_client(int32_t row_limit, void* store = nullptr);
  // The reader and the data object are deleted; the manager stays.
  ~CaseFrame();

  Object* factory = nullptr;
  Object* manager = nullptr;
  Object* data = nullptr;
  Object* reader = nullptr;

 private:
  ObjectRef data_alive_{};  // cleared when the data object dies
  Status new_object(Object* on, std::string_view package, std::string_view cls, Object** out,
                    std::vector<AttributeItem> extra = {});
};

// Runs steps while every earlier one succeeded: `s = step(s, [&] { ... })`.
template <class F>
Status step(Status s, F&& f) {
  return s < 0 ? s : f();
}
