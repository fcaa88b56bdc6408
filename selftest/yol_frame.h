// What the cases of the yol group share: the context, the task's manager
// (and its string manager when asked for), the objects a case makes, and the
// small item builders the cases use.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "selftest/case_frame.h"

class YolFrame {
 public:
  // Opens the context and gets the task's manager (and its string manager).
  Status begin(bool with_strings);
  // Opens the context only.
  Status open();
  // Makes an instance on `on` (the context when null); it is deleted with the
  // frame unless the case (or the object itself, as a data object at `term`)
  // deletes it first.
  Status make(Object* on, std::string_view package, std::string_view cls, Object** out,
              std::vector<AttributeItem> extra = {});
  // Deletes one object made by `make` now; the delete's status.
  Status drop(Object* object);
  // Deletes the objects made by `make` that are still alive, newest first.
  void release();
  // The objects the case made go first, the manager last.
  ~YolFrame();

  Object* factory = nullptr;
  Object* manager = nullptr;
  Object* strings = nullptr;  // the task's string manager, not ours to delete

 private:
  // Each reference is cleared when its object dies, whoever deletes it.
  std::vector<std::unique_ptr<ObjectRef>> made_;
};

// A string handle of a text in the global string store.
AttributeItem text_handle(int16_t id, std::string_view text);
AttributeItem byte_of(int16_t id, char c);
AttributeItem short_of(int16_t id, int16_t v);
// The handle of a format text, as a "$" element of a directive takes it (-1
// when the format is not known).
int32_t format_handle(std::string_view text);
// The status of a case body, logged whatever its sign.
void log_final(Status status);
