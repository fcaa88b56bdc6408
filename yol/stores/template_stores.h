// Writing into the template-store path: YOL.OS_MANAGER's `persist` (326 a
// template, 520 a link), `delete_tmpl` (521) and `new_template` (2720), the
// chain of folders a name needs in a store, and the notices that tell the
// results window what changed.
//
// persist items: [0] the name (text); [1] the template (326) or the target's
// name (520, text); [2] the caller's string manager (326) or the link's notes
// (520, text); [3] int: not 0 writes a note where the item went; then
// optionally 305 library and 306 member (write into that store only) and 516
// its access (default UPDATE). The item goes into the first store of the path
// that may be written and takes it; a store that fails is passed over.
//
// A template or link replaces an earlier one of its name only once it is
// whole: it is written as a new copy of the name, inside one write
// transaction of the store, and moved onto the old one at the end. A failure
// removes the new copy and the folders made for it, so that the store keeps
// what it held, and no broken item hides a good one further down the path.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"

struct PathEntry;

// The header words of a store notice and the record (StoreItemMessage), in
// the machine's order: 0 the store's library (8, blank-padded), 8 int16 length of its
// member name, 10 the member name (32, blank-padded), 44 int32 length of the
// template name, 48 the template name and a zero byte; 53 + n bytes in all.
// A new store has name length 0 and two blanks at 48, 52 bytes in all.
namespace storenotice {
constexpr int32_t cls = 8;
constexpr int32_t kind = 2048;
constexpr int32_t written = 4096;  // an item written or a store made
constexpr int32_t deleted = 2;
}  // namespace storenotice
std::vector<uint8_t> store_item_message(std::string_view library, std::string_view member, std::string_view name,
                                        bool new_store);
// Sends the notice for an item of a store (library blank: the default library).
void send_store_notice(std::string_view library, std::string_view member, std::string_view name, int32_t what,
                       bool new_store);

// The levels of one item being written into one store: the store's root held
// for update (one transaction), the folders, and the new copy of the last level.
struct LevelChain {
  IsHandle txn = 0;           // the store's root, opened for update
  IsHandle first_folder = 0;  // the first folder opened under it (closing it closes the folders)
  IsHandle parent = 0;        // the directory holding the last level
  IsHandle item = 0;          // the new copy of the last level (directory or link)
  std::string last;           // the last level's name
  int32_t number = 0;         // the new copy's number
  int32_t replaces = 0;       // the copy it replaces, 0 when the name is new
  std::string made;           // item path of the first folder made here, "" when none
};

// What the last level is, and what it carries.
struct LevelSpec {
  bool link = false;
  std::string_view label;
  uint32_t check_value = 0;
  bool trace_replace = false;  // message 164 and the note 0x00122236 on a replacement
};

// Opens the levels of an item path (levels separated by "\"; name is the
// template name, for messages) in an entry's open store. A folder level that
// is a template answers 0x801220A0, any other level of the wrong kind
// 0x801220A1, both with the name up to that level as substitution. *replaced
// is set when the name existed. On failure nothing stays open or made.
Status open_levels(PathEntry* e, const std::string& path, std::string_view name, const LevelSpec& spec,
                   LevelChain* chain, bool* replaced);
// Ends the item: with ok the new copy takes the old one's place; otherwise
// (or when that fails) the new copy and the folders made for it go. The
// store's transaction ends either way.
Status close_levels(LevelChain* chain, bool ok);

// ---- Methods of YOL.OS_MANAGER (bound by its set-up) ----
Status osm_persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable* callable);
Status osm_delete_tmpl(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable* callable);
Status osm_new_template(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* callable);
