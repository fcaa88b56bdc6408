// The database of one item store (see host/stores/itemstore.h for the layout): rows of
// items, read and written through prepared statements with bound parameters,
// and the store's nested write transaction. Internal to the item store.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/stores/sqlite_db.h"
#include "host/core/status.h"

struct ItemRow {
  int64_t id = 0;
  int64_t parent = 0;  // 0: the root
  std::string name;
  int32_t number = 1;
  int32_t kind = 0;
  int32_t entry_type = 0;
  std::string label;
  std::string info;
  int64_t size = 0;
  int32_t use_count = 0;
  double created = 0;
  double modified = 0;
  int32_t count = 0;           // next_child: entries of a directory
  int32_t children = 0;        // what a directory's row counts it holds
  std::vector<uint8_t> data;   // only when asked for
};

// The current host date-time value (seconds since 1 January 1960, local time).
double itemstore_now();

class StoreDb {
 public:
  static constexpr int64_t kRoot = 1;
  // A member is stored in pieces of this many bytes: its row holds the first,
  // the chunks of its stream (numbered from 1) the others, each full but the last.
  static constexpr int64_t kChunk = 64 * 1024;

  // Opens the database of a store file; with create a missing or empty file
  // gets its tables. writable: open for writing when the file allows it.
  static Status open(const std::string& file, bool create, bool writable, std::unique_ptr<StoreDb>* out);

  bool writable() const { return writable_; }
  int32_t flags() const { return flags_; }
  Status set_flags(int32_t flags);

  // Nested write transaction: the outermost begin starts it, the outermost end
  // commits it, or rolls it back when a write failed inside it.
  Status begin_write();
  Status end_write();
  bool in_write() const { return depth_ > 0; }
  // Nested read hold: while one is held, the reads share one read
  // transaction (the file's lock taken once), and the path of an item is
  // made from its directory's, kept from the item before. A write transaction
  // ends the read transaction; its end begins the next one while a hold lasts.
  Status begin_read();
  void end_read();
  // Whether another holder (a process writing the store) has it now: asks for
  // the write lock without waiting and lets it go at once, writing nothing.
  // 0 when this process holds the write transaction itself.
  Status probe_holder();
  // The open write transaction is rolled back at its end, whatever was written.
  void abandon_write() {
    if (depth_ > 0) spoiled_ = true;
  }

  Status get(int64_t id, bool with_data, ItemRow* row);
  // number 0: the lowest copy of the name.
  Status find(int64_t parent, std::string_view name, int32_t number, bool with_data, ItemRow* row);
  Status highest_number(int64_t parent, std::string_view name, int32_t* number);
  // The item `name` copy `number` of a directory and the items stored there
  // after it, in the order they were stored, at most `most` of them, without
  // their data; none when there is no such item.
  Status items_from(int64_t parent, std::string_view name, int32_t number, int32_t most, std::vector<ItemRow>* rows);
  // The number of a new copy of the name (inside a write transaction): above
  // every copy there is and every number given out before, and kept as given.
  Status next_number(int64_t parent, std::string_view name, int32_t* number);
  // The entry after `after` (an id; 0 for the first) of a directory, in the
  // order of making; is_st::end when there is none.
  Status next_child(int64_t parent, int64_t after, ItemRow* row);
  Status child_count(int64_t id, int32_t* count);
  // "\" and the levels from the root ("#n" for copies above 1).
  Status path(int64_t id, std::string* out);
  // The same for a row read: under a read hold, from its directory's path.
  Status row_path(const ItemRow& row, std::string* out);
  // True when id is ancestor or the same item as item.
  Status contains(int64_t ancestor, int64_t item, bool* inside);
  // Rows of an item and everything below it, parents before their children,
  // with their data.
  Status subtree(int64_t id, std::vector<ItemRow>* rows);

  // Writes (inside a write transaction).
  Status insert(const ItemRow& row, int64_t* id);
  // Stores a member's or link's bytes under (parent, name, number): replaces
  // them in an existing item of the same kind (its attributes too when
  // replace_attributes), or makes the item. is_st::wrong_kind when an item of
  // another kind holds the name.
  // row.data: its bytes, or its first chunk (row.size counts them all); *id
  // the item stored, *inserted whether it was made.
  Status store_data(const ItemRow& row, bool replace_attributes, int64_t* id = nullptr,
                    bool* inserted = nullptr);
  Status set_data(int64_t id, const std::vector<uint8_t>& data);
  Status set_info(int64_t id, std::string_view info);
  Status set_label(int64_t id, std::string_view label);
  Status set_use_count(int64_t id, int32_t count);
  Status move(int64_t id, int64_t parent, std::string_view name, int32_t number);
  Status remove_tree(int64_t id);
  Status remove_children(int64_t id);

  // Streams: the bytes of a member beyond its first chunk.
  // A new stream, not yet any item's (inside a write transaction).
  Status new_stream(int64_t* stream);
  Status put_chunk(int64_t stream, int64_t seq, const std::vector<uint8_t>& bytes);
  // The stream of an item, 0 when it has none.
  Status stream_of(int64_t item, int64_t* stream);
  // Chunk seq of the item's stream; st::stream_unreadable when the stream is no
  // longer the item's or the chunk is missing.
  Status get_chunk(int64_t item, int64_t stream, int64_t seq, std::vector<uint8_t>* bytes);
  // The item's bytes beyond its row become those of stream (0: none); its
  // stream before is deleted.
  Status attach_stream(int64_t item, int64_t stream);
  // Deletes a stream and its chunks.
  Status drop_stream(int64_t stream);
  // Gives item a copy of the stream of from_item in the store `from` (this
  // one or another), chunk by chunk.
  Status copy_stream(StoreDb& from, int64_t from_item, int64_t item);

 private:
  enum Sql : int {
    kGet, kGetData, kFind, kFindData, kHighest, kNextChild, kChildCount, kPath, kSubtree,
    kInsert, kStoreKeep, kStoreReplace, kSetData, kSetInfo, kSetLabel, kSetUseCount, kMove,
    kRemoveTree, kRemoveChildren, kSetFlags, kCountChild, kUncountItem, kUncountChildren,
    kNextNumber, kKeepNumber, kForgetNumbers, kNewStream, kPutChunk, kStreamOf, kGetChunk, kAttachStream,
    kDropChunks, kDropStream, kDropItemChunks, kDropItemStream, kForgetChunks, kForgetStreams, kNextId, kNextChunk, kItemsFrom, kSqlCount
  };

  explicit StoreDb(sqlite_db::Db db) : db_(std::move(db)) {}
  Status prepare_schema(bool create);
  Status add_counts();
  Status add_copies();
  Status add_streams();
  Status add_given_checks();
  // Forgets the copy numbers and streams of the items of a subtree.
  Status forget_below(int64_t id);
  static constexpr Status kUpgradeNow = 1;
  Status begin_upgrade(int from, sqlite_db::SchemaMaker schema);
  // Adds change to the count of items a directory's row keeps: kept aside
  // and written once per directory, before anything reads or sets the counts
  // and at the latest when the transaction commits.
  Status count_children(int64_t directory, int64_t change);
  Status write_counts();
  // The row id of the next item made: one above the highest when the
  // transaction began, counted up by every item made in it.
  Status next_id(int64_t* id);
  static bool holds_all(const std::vector<ItemRow>& rows);
  Status make_schema();
  // The read transaction of a hold begun, or ended (the kept path with it).
  void open_read();
  void close_read();
  // The kept statement `which` for one call, with ?1 bound to first (null when
  // it cannot be prepared).
  sqlite_db::StmtUse use(Sql which, int64_t first);
  // The same for a walk up or down the tree from id, ?2 bound to the deepest
  // level a store holds.
  sqlite_db::StmtUse walk(Sql which, int64_t id);
  // Steps a statement that changes rows; a failure spoils the transaction.
  Status write_step(sqlite3_stmt* s);
  Status read_row(sqlite3_stmt* s, bool with_data, ItemRow* row);
  Status one_row(sqlite3_stmt* s, bool with_data, ItemRow* row);
  // Sets the bytes of item id (?2) and its modification time (?3).
  Status set_bytes(Sql which, int64_t id, std::string_view bytes);

  // Declared in the order they must go: the transaction is rolled back, the
  // statements finalized, then the connection closed.
  sqlite_db::Db db_;
  std::array<sqlite_db::Stmt, kSqlCount> statements_;
  std::optional<sqlite_db::Transaction> write_;  // the open write transaction
  std::optional<sqlite_db::Transaction> read_;   // the read transaction of a hold
  int32_t read_depth_ = 0;
  int64_t path_of_ = 0;      // the directory whose path is kept (0: none)
  std::string kept_path_;
  bool writable_ = false;
  int32_t flags_ = 0;
  int32_t depth_ = 0;
  bool spoiled_ = false;  // a write of the open transaction failed
  std::unordered_map<int64_t, int64_t> counts_;  // directory -> items added, not yet written
  int64_t next_id_ = 0;  // the id of the next item made in the open transaction; 0: not asked yet
};
