// YOL.STRING_MANAGER: the per-task string store. Every distinct text is kept
// once, in pages that never move; callers hold StringHandles. This header holds
// the records the store's methods, the format language and the string services
// share.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_object.h"

struct StringManagerData;

namespace smstatus {
constexpr Status too_many_arguments = st::make(0x80122004u);
constexpr Status invalid_request = st::make(0x80122004u);  // bad page size, message number, item
constexpr Status name_registered = st::make(0x80122007u);
constexpr Status too_few_items = st::make(0x80008021u);
}  // namespace smstatus

constexpr int32_t kDefaultPageSize = 4096;
constexpr int32_t kScratchSize = 4000;
constexpr int32_t kMaxArguments = 16;
constexpr int32_t kArgumentDescriptors = 48;
constexpr int32_t kTextBuckets = 128;
constexpr int32_t kMessageBuckets = 127;
constexpr int32_t kListLimit = 12;        // nodes passed before a list becomes a tree
constexpr int16_t kListMark = -999;       // balance of the first node of a list bucket
constexpr int32_t kNodesPerBlock = 100;
constexpr int32_t kMaxPages = 0x7FFF;        // page indexes are int16
constexpr int32_t kMinPageSize = 64;         // smallest usable page size (item 638)
constexpr int32_t kMaxPageSize = 0x7FFF;     // largest usable page size: offsets are int16
constexpr int32_t kPageHeader = 4;           // int16 capacity, int16 used

// StringEntry flag bits.
namespace entryflag {
constexpr uint8_t message = 0x01;
constexpr uint8_t formatted = 0x02;
constexpr uint8_t plain = 0x04;
constexpr uint8_t marked = 0x08;
}  // namespace entryflag

// A StringEntry in a page is big-endian: "OsT", flags, int16 key length, int16
// text length or message table, then for entries with arguments int16 message
// number, argument page, argument offset, argument count, argument block size;
// then the text and a zero byte (text entries). An entry with arguments then
// holds its key text and a zero byte, so that a lookup can compare bytes.
constexpr int32_t kEntryHeader = 8;
constexpr int32_t kEntryHeaderWithArgs = 18;
// The room one entry may take in a page of `page_size` bytes, and so the
// longest plain text a store of such pages keeps: a longer text gets no handle.
constexpr int32_t string_entry_room(int32_t page_size) { return page_size - 8; }
constexpr int32_t string_longest_text(int32_t page_size) { return string_entry_room(page_size) - kEntryHeader - 1; }

// The decoded fields of an entry; `text` and `key_text` point into the page.
struct EntryFields {
  uint8_t flags = 0;
  int16_t key_length = 0;
  int16_t text_length = 0;  // 0 for a message entry
  int16_t table = 0;        // message entries
  int16_t number = 0;       // message entries
  int16_t arg_page = 0;
  int16_t arg_offset = 0;
  int16_t arg_count = 0;
  int16_t arg_size = 0;
  const char* text = nullptr;
  const char* key_text = nullptr;
};

struct StringSet {
  Object* owner;
  char eye_catcher[4];  // "OsEt"
  Pool* pool;
  StringSet* next;
  int32_t string_count;
  int32_t bytes_used;
  int32_t message_table;
  int32_t message_block;
  int32_t message_block_size;
  int32_t page_count;
  int32_t page_capacity;
  int32_t page_size;
  int32_t owned;
  uint8_t** pages;  // each page: int16 capacity, int16 used, then data
};

// The record a StringHandle points at.
struct StringHandleRecord {
  uint32_t text_crc;  // CRC of the key text with letters upper-cased; ~0 without key text
  uint32_t key;       // hash of the key text; (table << 16) | number for a bare message
  int16_t page;       // page of the entry in the default set; -1: no entry
  int16_t offset;     // position of the entry; for page -1 the cached message length or -1
  StringManagerData* manager;
};
using StringHandle = StringHandleRecord*;

struct HashNode {
  HashNode* left;   // or next, in a list bucket
  HashNode* right;
  int16_t balance;  // kListMark on the first node of a list
  StringHandleRecord handle;
};

struct NodeBlock {
  NodeBlock* previous;
  HashNode nodes[kNodesPerBlock];
};

// One argument of a formatted string.
struct ArgumentRecord {
  int16_t format;    // index in the format-name table, or -1
  int16_t width;     // kNotGiven when absent
  int16_t decimals;  // kNotGiven when absent
  int16_t type;      // 3, 4, 5, 20 text, -20 binary record, 66 handle
  union {
    int32_t i32;
    int64_t i64;
    double d;
    StringHandle handle;
    struct {
      int16_t position;  // of the bytes inside the argument block
      int16_t length;
    } bytes;
  } value;
  const char* address;  // types 20 and -20
};
static_assert(sizeof(ArgumentRecord) == 24);
constexpr int16_t kNotGiven = -32768;

struct ArgumentDescriptor {
  int16_t kind;
  int16_t number;
  int64_t value;
};

struct FormatNameRecord {
  FormatNameRecord* left;
  FormatNameRecord* right;
  int16_t balance;
  char name[32];  // blank-padded
};

struct NameNode;  // unique-name registry node

struct SeverityWord {
  const char* text;
  int16_t length;
};

// Host message table 205, numbers 95..100: the words of the format language.
namespace word {
constexpr int error = 0, note = 1, warning = 2, fatal = 3, line = 4, column = 5;
}

struct StringManagerData : YolData {
  TaskLock lock;      // constructed by `new`, destroyed by `delete`
  int32_t lock_live;  // 1 while the lock is constructed
  StringSet default_set;
  StringSet* set_chain;
  SeverityWord words[6];
  Pool* pool;
  FormatNameRecord* format_names;
  int32_t format_count;
  int32_t format_capacity;
  FormatNameRecord* format_root;
  HashNode* free_nodes;
  NodeBlock* node_blocks;
  // Text buckets: 128 heads at first; the table doubles as strings are added,
  // so that lookups stay constant-time however many texts the task keeps.
  HashNode** text_buckets;
  int32_t text_bucket_count;
  int32_t text_node_count;
  HashNode* message_buckets[kMessageBuckets];
  NameNode* spare_name;
  const uint32_t* crc_table;
  int32_t longest_key;        // attribute 636
  int32_t longest_key_since;  // attribute 637
  int32_t scan_directives;    // attribute 2441
  // Shared by `add` (key texts), `get` without a buffer and `yolsfmt`. A text
  // returned in it stays there only until the next expansion into it.
  char scratch[kScratchSize];
  ArgumentDescriptor descriptors[kArgumentDescriptors];
};

// The store's class set-up.
Status yoltrnd(ClassRequest* request);

// ---- Shared routines of the store (used by the format language and services) ----
// The manager data of a string manager object.
StringManagerData* string_manager_data(Object* manager);
// The entry a handle names, checked against the pages and its eye-catcher; null
// for a bare message, a null or a damaged handle.
const uint8_t* string_entry(const StringHandleRecord* handle);
// Decodes an entry found by string_entry; false when its lengths overrun its page.
bool string_entry_fields(const StringHandleRecord* handle, EntryFields* out);
// The argument block of a formatted entry (checked against its page), or null.
ArgumentRecord* string_entry_arguments(const StringManagerData* m, const EntryFields& fields);

// What to store: the common step of `add` and of restoring persisted strings.
// A message without key text is kept without an entry; every other string gets
// an entry in the default set. Identity is the key text (bytes compared).
struct StringStoreRequest {
  const char* key = nullptr;     // the key text (null with length 0: none)
  int32_t key_length = 0;
  const char* text = nullptr;    // the stored text of a text string
  int32_t text_length = 0;
  bool message = false;
  int32_t table = 0;
  int32_t number = 0;
  const ArgumentRecord* args = nullptr;  // with count > 0: a formatted string
  int32_t arg_count = 0;
  bool formatted = false;        // arguments were given (kept even when the block is dropped)
  bool plain = false;            // caller marks the text plain whatever it holds
  bool marked = false;           // flag bit 3
};
// Stores the string under the store's lock (the lock is re-entrant); its
// handle, or null when nothing could be stored. When that was for want of
// memory, *status (if given) receives st::out_of_memory; a full bucket or a
// string too long for a page is no failure and leaves *status as it was.
StringHandle string_store(StringManagerData* m, const StringStoreRequest& request, Status* status = nullptr);
// Adds a plain text to the store (as `add` with item 577 and no arguments).
StringHandle string_add_plain(StringManagerData* m, const char* text, int32_t length);
// The CRC-32 (MSB first, no final inversion) of bytes, continuing from crc.
uint32_t string_crc(const uint32_t* table, uint32_t crc, const void* bytes, int32_t length);
// The text CRC: the same over the text with letters upper-cased.
uint32_t string_text_crc(const uint32_t* table, const void* bytes, int32_t length);
// Takes size bytes in a set's pages (8-byte aligned when align is set); null when out of memory.
uint8_t* string_set_take(StringSet* set, int32_t size, bool align);

// Allocates a page for a set (int16 capacity and used count set); null when out of memory.
uint8_t* string_set_new_page(StringSet* set, int32_t page_size);
// Frees every page of a set and its page array.
void string_set_free_pages(StringSet* set);
// Frees a set made by `string_set`: its pages, its page array and the set itself.
void string_set_free(StringSet* set);
// True for a set record (its eye-catcher is "OsEt").
inline bool string_set_valid(const StringSet* set) {
  return set && set->eye_catcher[0] == 'O' && set->eye_catcher[1] == 's' && set->eye_catcher[2] == 'E' &&
         set->eye_catcher[3] == 't';
}
// Initialises a set's fields and gives it its first page; false when out of memory.
bool string_set_init(StringSet* set, Object* owner, Pool* pool, int32_t page_size, bool owned);
// The usable page size of item 638 turned into a page size, or 0 when it is out
// of range (page offsets are int16).
int32_t string_page_size(int64_t usable);

// The store's lock, held for one scope.
class StoreLock {
 public:
  explicit StoreLock(StringManagerData* m) : m_(m) { vtsgt(&m_->lock); }
  ~StoreLock() { vtsfr(&m_->lock); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  StringManagerData* m_;
};

// Test hook: when set, replaces the hash of text strings (to force collisions).
extern uint32_t (*string_hash_hook)(const char* text, int32_t length);
