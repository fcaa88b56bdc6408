// What a template store holds: YOL.OS_MANAGER's `list` (598, one store) and
// `list_all` (2279, every store of the path). The walk gathers every folder,
// template and link below a starting level with its type, link target, label,
// size and creation time, sorted by one of them. The entries then go to a
// collection object of the caller's, or make a listing table through the
// output manager; or, instead of entries, the source of every template is
// written through a source writer.
//
// list items: [0] the starting level (text, "." between levels; empty: the
// whole store); [1] library and [2] member of the store (both empty: nothing
// is listed); then by id: 2086 sort key (listsort, negative descending), 657
// the columns of the table (listcol), 867 the output manager, 189 a collection
// (in and out: receives one ListingRow per entry through its `add`), 598 a
// source writer, 636 the value handed to each template's source, 2379 follow
// links (not 0). 132, 284 and 2278 are accepted and have no effect.
//
// list_all items: [0] the starting level, then the same items by id; `list`
// is sent for every store of the path, the collection going from one to the
// next. 0 when one store was listed, else 0x8001F8A1.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/stores/os_manager.h"
#include "yol/include/string_manager.h"

namespace listattr {
constexpr int16_t accepted[] = {132, 284, 2278};
}  // namespace listattr

// Sort keys (any other value: the path).
namespace listsort {
constexpr int32_t link = 1;
constexpr int32_t label = 2;
constexpr int32_t size = 4;
constexpr int32_t created = 8;
constexpr int32_t type = 16;
}  // namespace listsort

// Optional columns of the listing table.
namespace listcol {
constexpr int32_t symlink = 1;
constexpr int32_t label = 2;
constexpr int32_t size = 4;
constexpr int32_t created = 8;
}  // namespace listcol

// One entry as a collection receives it (from the collection's pool; the
// collection owns it): the path's string handle, the creation time, the type
// text and the store it was found in (a copy of its path entry, not linked
// and without an open store).
struct ListingRow {
  StringHandle path;
  double created;
  char type[12];  // zero-terminated, at most 11 characters
  char reserved[4];
  PathEntry store;
};

// The display width of a column of texts: the walk keeps the longest length
// and a short measure (the shortest length; for labels then raised to the
// length of each of their words); the width is min(40, max(min(shortest, 12),
// ceil(longest / 3))).
struct ListingMeasure {
  int32_t longest = 0;
  int32_t shortest = INT32_MAX;
  void take(int32_t length);
  void take_words(std::string_view label);  // after take(label length)
  int32_t display_width() const;
};

// ---- Methods of YOL.OS_MANAGER ----
Status osm_list(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable* callable);
Status osm_list_all(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable* callable);
