// Output paths: every output object has a place in a chain of levels, from the
// procedure level through group and by-group levels down to the object itself.
// Each level is an OutputPathNode. The same record serves for the entries of
// selection and exclusion lists (short paths a user writes) and for the dotted
// and backslashed names other modules build (template names, document paths).
//
// A node is one zero-filled block from a caller-given pool: the fixed fields
// below, then the name and a NUL byte, then the label and a NUL byte.
//
// Invariants: a level's `root` is its parent's `root` (a top level is its own
// root); `depth` is the parent's depth + 1 (1 at the top); a non-detached level
// added under a parent becomes the parent's `child`, or clears it when the level
// is a leaf, so the chain from `root` down the `child` links is the current
// directory path.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/pools.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"

// Bits of OutputPathNode::flags.
namespace pathflag {
constexpr uint32_t hidden = 0x1;          // skipped by yolparp, yolforp and path matching
constexpr uint32_t leaf = 0x2;            // an output object's level: not made its parent's child
constexpr uint32_t labelled = 0x4;        // this level or an ancestor has a label or a value2
constexpr uint32_t counted = 0x8;         // this level or an ancestor has a selection count
constexpr uint32_t by_group = 0x1000;     // the directory level of a by-group
constexpr uint32_t in_contents = 0x2000;  // the level is listed in a table of contents
constexpr uint32_t label_entry = 0x800000;  // the label, not the name, stands for the level's entry
constexpr uint32_t announced = 0x10000000;  // a destination told the server of the level's entry
constexpr uint32_t detached = 0x2000000;  // not linked as its parent's child
}  // namespace pathflag

namespace pathstatus {
// A level name that is blank, or longer than kPathNameMax.
constexpr Status bad_name = st::make(0x80122006u);
}  // namespace pathstatus

constexpr int32_t kPathNameMax = 32;

// The rendering forms of yolforp.
namespace pathform {
constexpr int32_t names = 0;     // names (as 'name'n when not plain) and sequence numbers
constexpr int32_t labels = 1;    // a level's label, quoted, in place of its name when it has one
constexpr int32_t rooted = 2;    // as names, with a leading separator
}  // namespace pathform

// One directory of a level in the results tree, per destination.
struct ResultsDestDir;

struct OutputPathNode {
  double stamp;              // the host's missing value when made; document paths keep the name capacity here
  OutputPathNode* parent;    // the level above (document paths: the element before; free lists: the previous node)
  OutputPathNode* child;     // the level below on the current path (document paths and free lists: the next node)
  OutputPathNode* root;      // the top level of the path
  int64_t value;             // caller value, kept and not interpreted
  int64_t value2;            // caller value; non-zero makes the level labelled
  StringHandle tag;          // the level's tag text
  Object* owned;             // deleted when the level is freed
  IsHandle results_dir;      // the level's results directory
  IsHandle container_dir;    // the container of an output sent to several destinations
  uint8_t* entry_header;     // a document-store entry's 120-byte header (set by the document store)
  Pool* pool;                // the pool the node came from
  int32_t dest_dir_count;
  int32_t dest_dir_capacity;
  ResultsDestDir* dest_dirs;
  int32_t first_page_entry;
  int32_t level_id;          // session-unique level number
  int32_t count;             // selection count still to go
  int32_t sequence;          // shown after the name behind a number sign when not 0
  int32_t current_dir_number;
  int32_t name_length;       // 0 for a level without a name
  int32_t label_length;      // 0 for none
  int32_t aux_value;
  uint32_t flags;            // pathflag
  int16_t ordinal;
  int16_t depth;             // 1 for a top level
  int16_t quoted;            // 1 when the name is not a plain name (shown as 'name'n)
  int32_t route;             // 0 normal; 1 only the internal-document destination; -1 never it
  int32_t image_flag;
};

// The inline texts behind the fixed fields.
inline char* output_path_name(OutputPathNode* node) { return reinterpret_cast<char*>(node + 1); }
inline const char* output_path_name(const OutputPathNode* node) { return reinterpret_cast<const char*>(node + 1); }
inline const char* output_path_label(const OutputPathNode* node) {
  return output_path_name(node) + node->name_length + 1;
}

// True for a plain name: a letter or "_" first, then letters, digits or "_"
// (by the host's character-class table). An empty name is not plain.
bool output_path_plain_name(const char* name, int32_t length);

// Makes a level. On entry *slot holds the parent (or null for a top level); on
// return the new node. The name loses its trailing blanks; a label and value2
// make the level labelled, a count counted (or the parent's bits are inherited).
// Returns 0; 0x80000803 when the pool has no memory; 0x80122006 when a given
// name is blank (no node is made, the slot is unchanged) or longer than 32
// characters after stripping (the node is made and linked, whole, and the slot
// holds it). Negative lengths are refused with 0x80122006.
Status yoladdp(OutputPathNode** slot, Pool* pool, int32_t count, const char* name, int32_t name_length,
               int64_t value, const char* label, int32_t label_length, int64_t value2, uint32_t flags);

// Renders the whole path that holds the node, from its root down the child
// links, skipping hidden levels, into a new text from the pool (terminated; the
// length does not count the terminator). Tag mode (a non-zero tag_mode and a
// string manager) shows a level's tag as <tag>. Returns 0, or 0x80000803 with a
// null text and the length -1; a failing fetch of a tag text is passed on the
// same way.
Status yolforp(OutputPathNode* node, Pool* pool, int32_t form, char separator, int32_t tag_mode,
               Object* string_manager, char** text, int32_t* length);

// The nearest ancestor of the node that is not hidden; null at the top or for
// no node.
OutputPathNode* yolparp(OutputPathNode* node);
