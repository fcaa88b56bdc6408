// Builds the shipped items through the template classes, as the template
// compiler would from their source, and writes each into one template store
// through the session's template-store path manager: its members, its
// folders and the check value a verifying session reads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/classes.h"
#include "shipped/shipped_source.h"
#include "yol/include/string_manager.h"

namespace shipped {

class Builder {
 public:
  // strings: the task's string manager; paths: the session's path manager;
  // library and member name the store written.
  Builder(Object* strings, Object* paths, std::string library, std::string member);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Builds and writes one item; false with the reason in *error.
  bool write(const Item& item, std::string* error);

 private:
  Object* make(std::string_view cls);
  StringHandle handle(std::string_view text);
  Status set_text(Object* o, int16_t id, std::string_view text, int32_t kind);
  Status attach(Object* o, std::string_view name, Object* child);
  Object* table(const Item& item, std::string* error);
  Object* style(const Item& item, std::string* error);
  Object* element(const Element& e, std::string* error);
  Status persist(std::string_view name, Object* item);
  void drop_made();

  Object* strings_;
  Object* paths_;
  std::string library_, member_;
  std::vector<Object*> made_;  // deleted newest first once the item is written
};

}  // namespace shipped
