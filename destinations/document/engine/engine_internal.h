// Inside the document data engine (quvedoc): the engine block, the library,
// directory and member blocks, and the routines the entry points share. The
// engine reaches the documents only through the class system (YOL.DOCUMENT,
// YOL.DOC_ITERATOR, YOL.TABLE_HELPER).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/stores/library_engine.h"
#include "host/core/pools.h"
#include "yol/include/data_records.h"
#include "yol/include/string_manager.h"

namespace edoc {

constexpr int32_t kBlockSize = 1552;     // the engine block, from the engine's pool
constexpr int32_t kAttributeCount = 44;  // docAttr: 88 bytes of 16-bit values
constexpr int32_t kLabelLength = 256;
constexpr int32_t kNameLength = 32;
constexpr int32_t kTableKinds = 0x4D000;  // entry kinds of stored tables
constexpr int32_t kDirectoryKind = 1;
constexpr int32_t kNoSequence = -1;       // the lowest copy of a name
constexpr char kDataType[] = "DATA    ";

namespace access {
constexpr int32_t read = 1;
constexpr int32_t update = 8;
}  // namespace access

struct EngineState;

// The engine block: the tag, the host's vector 8 bytes in, the pool and the
// engine's state.
struct EngineBlock {
  char tag[4];
  int32_t reserved;
  EngineVector vector;
  Pool* pool;
  EngineState* state;
};
static_assert(offsetof(EngineBlock, vector) == 8);
static_assert(sizeof(EngineBlock) <= kBlockSize);

struct LibraryRecord;

// What the engine keeps beside its block: the library registry by libref.
struct EngineState {
  std::map<std::string, LibraryRecord*> libraries;
};

// One assigned library.
struct LibraryRecord {
  EngineBlock* engine = nullptr;
  std::string libref;         // upper case, no blanks
  std::string document_name;  // library.member
  std::string directory;      // path text in the document ("\" for the root)
  std::string full;           // "\" document name, then the directory
  ObjectRef document{};       // cleared when the document goes
  Object* strings = nullptr;  // the document's string manager
  bool read_only = true;
};

// One member of an open directory.
struct ListedMember {
  std::string name;  // upper case
  std::string label;
  double size = 0;
  double modified = 0;
};

// An open directory: every member, in alphabetical order, and the next one.
struct DirectoryBlock {
  LibraryRecord* library = nullptr;
  std::vector<ListedMember> members;
  size_t next = 0;
  bool extended = false;  // size and modification date-time wanted with each member
};

// One variable of an open member.
struct Variable {
  const ColumnRecord* column = nullptr;
  int8_t type = 0;      // 1 numeric, 2 character
  int32_t length = 0;
  int32_t offset = 0;   // in the row buffer
  std::string name;
  std::string label;
  std::string format;
  int16_t width = 0;
  int16_t decimals = 0;
  bool selected = true;
};

// An open member.
struct MemberBlock {
  LibraryRecord* library = nullptr;
  std::string path;             // the entry's path text
  Pool* pool = nullptr;         // what the restored output lives in
  void* entry = nullptr;        // the entry's open path, closed with close_dir
  ObjectRef document{};         // the document that holds the entry
  Object* output = nullptr;     // the restored output object
  Object* data = nullptr;       // its data object
  Object* helper = nullptr;     // YOL.TABLE_HELPER attached to the data
  Callable* next = nullptr;     // the helper's next, found once
  ClassRecord* next_context = nullptr;
  // The document's lockit and unlock, found once: a block of rows is read
  // under one hold of its lock.
  Callable* lock = nullptr;
  ClassRecord* lock_context = nullptr;
  Callable* unlock = nullptr;
  ClassRecord* unlock_context = nullptr;
  IsHandle store = 0;           // where the stored rows lie
  const ColumnRecord* first = nullptr;
  double rows = 0;
  double created = 0, modified = 0, size = 0;
  int64_t host_words[2] = {0, 0};
  std::string label;
  std::vector<Variable> variables;
  std::vector<uint8_t> row;     // the row handed to the host (its length; rows are handed from block)
  std::vector<uint8_t> source;  // the data object's row the helper fills
  // Rows read ahead under one hold of the document's lock, converted as the
  // host reads them, handed on one by one while the document's change count
  // stays where it was when they were read.
  std::vector<uint8_t> block;
  int32_t block_rows = 0;       // rows in block
  int32_t block_next = 0;       // the next one to hand on
  Status block_after = 0;       // what follows the block: 0 more rows, eng_st::end or a failure
  const uint8_t* current_row = nullptr;
  const std::atomic<int64_t>* change_count = nullptr;  // the document's, from lockit
  int64_t rows_fetched = 0;     // rows taken from the helper since the first
  int64_t rows_read = 0;        // rows handed to the host since the first
  int64_t changes_seen = -1;    // the document's change count the entry was last checked at
  bool at_end = false;
  bool current = false;         // a row was read and not yet passed
  bool dead = false;            // the entry could not be restored again
};

// The option record of one open: DOC_SEQNO.
struct OptionRecord {
  int32_t sequence = kNoSequence;
};

// ---- shared routines ----
// The library record of a word, or null when it is not (or no longer) assigned.
LibraryRecord* assigned(void* library);
// The member block of a word, or null.
MemberBlock* open_member(void* member);
// A member name of the host as text (upper case, trimmed).
std::string member_text(const EngineMemberName& member);
// True for the member type "DATA    " (or blanks).
bool data_type(const EngineMemberName& member);
// The path text of an entry of a directory: the directory and the entry as
// its last level (without a number for kNoSequence: the lowest copy).
std::string member_path(const std::string& directory, std::string_view member, int32_t sequence);
// The text of a string handle of a string manager ("" for none).
std::string handle_text(Object* strings, StringHandle handle);
// Entry information of a path: kind flags, created, modified, size.
struct EntryFacts {
  int32_t kinds = 0;
  int32_t type = 0;
  double created = 0, modified = 0, size = 0;
  std::string label;
};
Status entry_facts(Object* document, const std::string& path, EntryFacts* facts);
// One entry of a directory as its listing gives it.
struct WalkedEntry {
  std::string name;  // as stored
  int32_t number = 0;
  int32_t lowest = 0;  // item 2804: the lowest copy number of the name
  EntryFacts facts;
};
// Lists a directory (its own entries, links followed); `visit` answers false
// to stop. Nothing is logged for a directory that is not there.
Status walk_directory(Object* document, const std::string& path, const std::function<bool(const WalkedEntry&)>& visit);
// The entry `name` of a directory: copy `number`, or the lowest copy for
// kNoSequence; the note eng_st::member_absent when there is none.
Status find_entry(Object* document, const std::string& directory, std::string_view name, int32_t number,
                  WalkedEntry* found);
// Fills a blank-padded field.
void pad(std::string_view text, char* field, size_t size);

// The physical name "\library.member\path": the document name and the
// directory path ("\" for the root); false when it has another form.
bool parse_physical(std::string_view physical, std::string* document, std::string* directory);

// Variables of a member's data object (the type and format map).
Status build_variables(MemberBlock* m);
// Hands on the next row (m->current_row; eng_st::end at the end).
Status read_row(MemberBlock* m);
// Forgets the rows read ahead: the helper starts again from its first row.
void forget_block(MemberBlock* m);
// Restores the member's output object and attaches the table helper; let go.
Status restore_member(MemberBlock* m, int32_t access);
void release_member(MemberBlock* m);

// The entry points, by group.
Status yheterm(void* block);
Status yhelasg(void* block, EngineAssign* request);
Status yheldas(void* library);
Status yhelins(void* library, EngineLibraryInfo* out);
Status yhelinr(void* library, EngineLibraryInfo* info);
Status yhelxsp(void* library);
Status yhelock(void* library, int32_t mode);
Status ydedopn(void* library, int32_t flags, void** directory);
Status ydedrd(void* directory, EngineDirEntry* entry);
Status ydedcls(void* directory);
Status ydexist(void* library, const EngineMemberName* member);
Status ydedel(void* library, const EngineMemberName* member);
Status ydernm(void* library, const EngineMemberName* member, const EngineMemberName* to);
Status yoeopen(void* library, EngineOpen* request);
Status yoeclos(void* member);
Status yoeinfo(void* member, int32_t code, EngineInfo* io);
Status yoeinfs(void* member, EngineInfoTexts* out);
Status yoeinfr(void* member, EngineInfoTexts* texts);
Status yoeropn(void* member);
Status yveprjl(void* member, EngineSelectFn select, void* context);
Status yvefind(void* member, const char* name, int32_t length, int32_t* number);
Status yveprjd(void* member);
Status yveprje(void* member, int32_t* row_length);
Status yvenamf(void* member);
Status yoepnt(void* member, int32_t mode);
Status yoeget(void* member, int32_t code, const uint8_t** row);
Status yoenote(void* member, int64_t* position);
Status yoepars(void* block, EngineOption* option);
Status yoepfr(void* record);

}  // namespace edoc
