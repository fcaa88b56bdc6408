// The results tree: what the server's files for it share. The tree is an item
// store that mirrors the output path (one directory per level a destination
// wrote under), a session-wide page table, and the notices that tell the
// results window about both. Every routine here runs under the server lock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/stores/itemstore.h"
#include "yol/include/output_paths.h"
#include "yol/include/results_store.h"
#include "yol/output/results/results_records.h"
#include "yol/output/server/server_internal.h"

// Bits of OutputPathNode::flags that the results tree keeps.
namespace resflag {
constexpr uint32_t announced = 0x100;          // a directory notice went out
constexpr uint32_t output_announced = 0x200;   // the output notice went out
constexpr uint32_t title_line = 0x400;         // titled by the first TITLE line
constexpr uint32_t paged_level = 0x8000;       // a paged destination made the shared level's directory
constexpr uint32_t graphs = 0x40000;           // the level has graph entries
constexpr uint32_t closed = 0x80000;           // the level's directories are closed
constexpr uint32_t recording_closed = 0x100000;
constexpr uint32_t has_container = 0x200000;
constexpr uint32_t pages = 0x4000000;          // the level has pages
}  // namespace resflag

// Session option bits the results tree reads besides servopt's.
namespace resopt {
constexpr uint32_t recordable = 0xEFA05E;  // a destination other than the internal document is open
constexpr uint32_t markup_open = 0x8000;
}  // namespace resopt

// The destination kind bits (reskind) are in yol/include/results_store.h.

// One directory of an output level, per destination.
struct ResultsDestDir {
  int64_t kind;
  IsHandle dir;
  int32_t number;
  int32_t reserved;
};

constexpr int32_t kPageEntries = 100;
constexpr int64_t kEmptyEntry = -999;
constexpr int64_t kGraphEntry = -1;
constexpr int32_t kGraphRecordSize = 88;

// ---- The store (results_pages.cpp) ----
// Opens the results store and its root directories, and makes the page table.
Status results_open(Object* server, ServerData* d);
// Closes them (the store goes with its handle).
void results_close(Object* server, ServerData* d);

// ---- The page table (results_pages.cpp) ----
// The copy of "_page_" numbered `copy`: the current array, the cache, or read
// into the cache. Null when it cannot be read (logged) or does not hold
// exactly 100 entries (not logged).
int64_t* results_getpage(ServerData* d, int32_t copy);
// Stores 100 entries as copy `number` of "_page_" (-1: a new copy, whose
// number is answered back); mode 2 then empties the array.
Status results_write_page(ServerData* d, int64_t* entries, int32_t* number, int32_t mode);
// Before a new pair: a full current array goes to the store as a new copy.
Status results_page_flush(ServerData* d);
// Copy n of "_graph_" into an 88-byte graph record behind its link word.
Status results_getgraph(ServerData* d, int64_t number, uint8_t* record);

// Walks page-table entries one copy at a time, writing a changed copy back
// before it leaves it.
class PageCursor {
 public:
  explicit PageCursor(ServerData* d) : d_(d) {}
  // The entry pair at index i (even), or null when its copy cannot be had.
  int64_t* at(int64_t index, Status* status);
  void changed();
  // Writes the copy in hand back unless it is the current array.
  Status finish();

 private:
  ServerData* d_;
  int32_t copy_ = 0;
  int64_t* entries_ = nullptr;
  bool dirty_ = false;
};

// ---- Notices (results_messages.cpp) ----
// Room for a notice of `length` bytes in the server's buffer, cleared; null
// with 0x80000803 when it cannot grow (the old buffer stays). `keep` is a
// range of the old buffer to carry over (a title fetched into it).
uint8_t* results_message_room(Object* server, ServerData* d, int32_t length, Status* status);
Status results_send(int32_t kind, int32_t sub_kind, const uint8_t* record, int32_t length);
// The label text of a level: its label, or its name when it has none.
std::string_view node_label_text(const OutputPathNode* node);
int64_t node_id(const OutputPathNode* node);
int64_t node_flags(const OutputPathNode* node);

Status send_xam_dir(Object* server, ServerData* d, int32_t sub_kind, OutputPathNode* node, OutputPathNode* parent,
                    int32_t number, const char* title, int32_t title_length, int32_t three, int32_t block_length,
                    const uint8_t* block);
Status send_xam_html(Object* server, ServerData* d, OutputPathNode* node, std::string_view path);
Status send_xam_pso(Object* server, ServerData* d, OutputPathNode* node, std::string_view path, int32_t kind);
Status send_xam_xls(Object* server, ServerData* d, OutputPathNode* node, std::string_view path, int32_t kind);
Status send_xam_ltx(Object* server, ServerData* d, OutputPathNode* node, std::string_view path);
Status send_xam_xml(Object* server, ServerData* d, OutputPathNode* node, std::string_view path);
Status send_xam_rtf(Object* server, ServerData* d, OutputPathNode* node, std::string_view path,
                    std::string_view second);
Status send_xam_image(Object* server, ServerData* d, OutputPathNode* node, std::string_view first,
                      std::string_view second);
Status send_page_notice(Object* server, ServerData* d, OutputPathNode* node, int64_t start, int64_t end);
Status send_graph_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view library,
                         std::string_view catalog, std::string_view entry);
// A one-level name when `member` is null.
Status send_dataset_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view library,
                           const std::string_view* member);
Status send_output_notice(Object* server, ServerData* d, OutputPathNode* node, std::string_view view_class,
                          std::string_view text);
Status send_rename_notice(Object* server, ServerData* d, std::string_view path, const std::string_view* new_path,
                          int32_t number, const std::string_view* label, int32_t info_word, const uint8_t* block,
                          int32_t block_length);
Status send_delete_notice(Object* server, ServerData* d, std::string_view path, int32_t info_word,
                          const uint8_t* block);

// ---- Directories (results_dirs.cpp and results_rename.cpp) ----
// The DirectoryInfo of an open directory, and its item-store information.
Status read_directory_info(IsHandle dir, DirectoryInfo* info, bool* has_block, StoreInfo* store_info = nullptr);
Status write_directory_info(IsHandle dir, const DirectoryInfo& info);
// A results-tree path from a user: every level is a name of 1 to 255 bytes
// without NUL, other than "." and ".."; is_st::bad_name otherwise.
Status check_results_path(std::string_view path);
// An empty 104-byte information block with only the form field, for links.
void link_info_block(uint8_t out[dirinfo::size]);

// Methods of YOL.SERVER.
YOL_METHOD(server_event);
YOL_METHOD(server_dirf);
YOL_METHOD(server_rd_dir);
YOL_METHOD(server_query_link);
YOL_METHOD(server_listing);
YOL_METHOD(server_query_docobj);
YOL_METHOD(server_rd_links);

// A requested translation table "ASCII" becomes the first table the session's
// TRANTAB option names (upper-cased, at most 32 characters; note 580/239);
// unchanged when the option names none.
void fish_tab(int16_t* length, char name[32]);
