#include "destinations/markup/tables/part_events.h"

namespace {
constexpr int32_t kKinds = 7;
// By kind, then by part (part::Entry).
constexpr int32_t kPartEvents[kKinds][part::kEntries] = {
    // ordinary table
    {79, 26, 23, 25, 95, 99, 96, 97, 98, 92, 67, 93, 82, 80, 81, 66, 32, 48, 41},
    // stacked cell
    {188, 193, -1, 194, -1, 195, -1, -1, -1, -1, -1, -1, -1, 196, -1, 197, 189, 190, 41},
    // layout
    {200, 201, -1, 203, -1, 202, -1, -1, -1, -1, -1, -1, -1, 204, -1, 205, 206, 206, 41},
    // title container
    {133, 134, -1, 135, -1, -1, -1, -1, -1, -1, -1, -1, -1, 211, -1, 136, 78, 78, 142},
    // footer container
    {207, 208, -1, 209, -1, -1, -1, -1, -1, -1, -1, -1, -1, 210, -1, 212, 77, 77, 220},
    // title set-up container
    {137, 138, -1, 139, -1, -1, -1, -1, -1, -1, -1, -1, -1, 216, -1, 140, 121, 121, 141},
    // footer set-up container
    {213, 214, -1, 215, -1, -1, -1, -1, -1, -1, -1, -1, -1, 217, -1, 218, 123, 123, 219},
};
}  // namespace

const int32_t* markup_part_events(int32_t table_kind) {
  return kPartEvents[table_kind >= 2 && table_kind <= kKinds ? table_kind - 1 : 0];
}
