/*
 * Maps child classes to stream codes and back through one table, so both directions agree by
 * construction.
 */
#include "hostcm/template_children.h"

#include <iterator>
#include <string>

#include "host/classes/classes.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"

namespace {
constexpr const char* kTemplatePackage = "TEMPLATE";
// The row number is the stored code: COLUMN is -1, EVENT is -6. Moving a row would change the
// meaning of streams already written; new classes belong at the end.
constexpr const char* kChildClasses[] = {"COLUMN", "TITLE", "TABLE", "TREE", "STYLE", "EVENT"};
constexpr int32_t kChildCount = static_cast<int32_t>(std::size(kChildClasses));

// Names compare ignoring case, as the class system's names do.
bool same_name(const std::string& name, const char* wanted) {
  return wzsteqn(name.data(), size32(name.size()), wanted, wzstlen(wanted)) == 1;
}
}  // namespace

int16_t template_child_code(const ClassLayout* layout) {
  if (!layout || !same_name(layout->package, kTemplatePackage)) return 0;
  for (int32_t i = 0; i < kChildCount; ++i)
    if (same_name(layout->class_name, kChildClasses[i])) return static_cast<int16_t>(-1 - i);
  return 0;
}

const char* template_child_class(int32_t code) {
  // Code -3 gives index 2, TABLE; code 0 gives -1 and so null.
  const int32_t index = -1 - code;
  return index >= 0 && index < kChildCount ? kChildClasses[index] : nullptr;
}
