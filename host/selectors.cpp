/*
 * Turns a selector number into its name by binary search over a constant table. The order of the
 * table is checked at compile time, so an entry put in the wrong place stops the build instead of
 * making lookups miss.
 */
#include "host/selectors.h"

#include <algorithm>
#include <iterator>

namespace {
struct Named {
  int32_t number;
  const char* name;
};

// Sorted by number.
constexpr Named kNames[] = {
    {1, "set_attrs"},
    {2, "get_attrs"},
    {3, "new"},
    {4, "delete"},
    {118, "pool"},
    {139, "task_context"},
    {143, "class_package"},
    {144, "result_object"},
    {145, "find_class"},
    {146, "class_name"},
    {147, "new_inst"},
    {164, "add"},
    {175, "get"},
    {179, "remove"},
    {262, "semantics"},
    {422, "add_output"},
    {428, "end_output"},
    {525, "presentation"},
    {573, "delete_principal"},
    {639, "add"},
    {643, "get_raw"},
    {644, "get"},
    {645, "string_set"},
    {654, "del_string_set"},
    {655, "reset_string_set"},
    {656, "del_string"},
    {657, "stats"},
    {659, "string_table"},
    {660, "del_string_table"},
    {661, "persist_string"},
    {663, "restore_string"},
    {664, "unique"},
    {733, "setup"},
    {766, "process_data"},
    {798, "init_var"},
    {1863, "delete_string_manager"},
    {2278, "export_strings"},
    {2535, "event_out"},
};
// The numbers must rise strictly, so a repeated number fails as well. Names may repeat: 164 and
// 639 are both "add".
constexpr bool sorted_by_number() {
  for (size_t i = 1; i < std::size(kNames); ++i)
    if (kNames[i - 1].number >= kNames[i].number) return false;
  return true;
}
static_assert(sorted_by_number(), "the selector names must stay sorted by number");
}  // namespace

const char* selector_name(int32_t selector) {
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), selector,
                             [](const Named& n, int32_t s) { return n.number < s; });
  // The search stops at the first number not below the selector: 5 lands on 118, which differs, so
  // the answer is null.
  if (it == std::end(kNames) || it->number != selector) return nullptr;
  return it->name;
}
