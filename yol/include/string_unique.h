// Unique names: the `unique` method of the string store turns a string into a
// valid name of a name mode, cut to a length limit, and makes it unique within
// a registry that the caller owns by appending a counter.
#pragma once
#include <cstdint>

#include "yol/include/string_manager.h"
#include "yol/include/balanced_tree.h"

// One registered name. A registry is a caller's root word (NameNode*, null when
// empty) heading a list whose first node carries kListMark as its balance; a
// search that passes more than kListLimit nodes turns the list into a balanced
// tree keyed by `key`. Names are found by their text CRC and then compared by
// their upper-cased texts: names whose CRCs collide hang off the first one in
// `same_key`, so two different texts are never one name.
struct NameNode {
  TreeNode link;       // link.left is the next node of a list
  StringHandle handle; // the registered name
  uint32_t key;        // text CRC of the name
  int16_t counter;     // next number to append when the name is proposed again
  int16_t manager_owned;  // 1: taken from a string manager's pool, freed by a reset
  Pool* pool;          // where the node came from
  NameNode* same_key;  // other names with the same text CRC
};

namespace namestatus {
// The name leaves no room for a single character before its counter (or the
// counter is exhausted): nothing is registered and the handle is null.
constexpr Status no_room_for_counter = st::make(0x80122005u);
// No registry address, a name mode outside -1..4 or a uniqueness flag outside -1..1.
constexpr Status bad_request = st::make(0x8012200Bu);
}  // namespace namestatus

namespace uniqueness {
constexpr int32_t no_register = -1;  // cut and normalise only
constexpr int32_t fail_if_taken = 0;
constexpr int32_t make_unique = 1;
}  // namespace uniqueness

// The `unique` method (selector 664) of YOL.STRING_MANAGER.
//   item 0: value the address of the registry root (NameNode**)
//   item 1: the proposed StringHandle (type 66); on return the resulting one,
//           null on failure
//   118 pool for nodes; 289 maximum length; 640 name mode (-1 none, 0 the host
//   option VALIDVARNAME, 1..4, see host/parsing/names.h); 664 uniqueness (above).
// With only item 0 the registry is reset: nodes from a manager's pool are
// freed and the root becomes null. With exactly two items the handle is
// registered as it is (made unique, limit 4000).
Status string_unique(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable* callable);

// Test hook: when set, replaces the text CRC by which names are registered (to
// force collisions).
extern uint32_t (*unique_crc_hook)(const StringHandleRecord* handle);
