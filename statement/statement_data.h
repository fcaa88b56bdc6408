// The data of the one YOL.STATEMENT object of a session: the request being
// collected (its items and the texts they point to), the state of an OUTPUT
// entry, the output path under construction, the template-path statement's
// mode and the layout request that waits for the end of its statement.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "yol/include/attribute_lists.h"
#include "yol/include/layout_records.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_object.h"

constexpr int32_t kBlockItems = 40;    // items of one request
constexpr int32_t kTextMax = 256;      // a text option is cut to this length
constexpr int32_t kTextArea = 12288;   // room for the texts of one request
constexpr int32_t kFileAreas = 12;     // file references, by their code
constexpr int32_t kLayoutNumbers = 100;
constexpr int32_t kCopiedMax = kBlockItems;

// A name read level by level ("library.member"), split when complete.
struct DottedName {
  char text[2 * kTextMax + 2];
  int32_t length;
};

// One file option (a name, fileref or catalog entry): its text and the three ids its forms give.
struct FileArea {
  char name[kTextMax + 1];
  int32_t length;
};

// Flags of an entry of a selection list or of the OUTPUT destination.
namespace entry_flag {
constexpr int32_t persist_run = 1;
constexpr int32_t persist_proc = 2;
constexpr int32_t nowarn = 4;
}  // namespace entry_flag

// An OUTPUT entry's data set and options.
struct EntryState {
  char physical[kTextMax + 1];
  int32_t physical_length;
  char library[9];   // blank padded
  char member[33];
  int32_t member_length;
  DottedName name;   // library.member as written, split at the entry's end
  char* options;     // the data-set options text (statement pool)
  int32_t options_length;
  char match_all_var[33];
  int32_t match_all_var_length;
  int32_t match_all;
  int32_t dscount;
  int32_t flags;  // entry_flag
};

// A template store named by PATH, while its parts are read.
struct PathStore {
  DottedName name;
  int32_t access;
};

struct StatementData {
  YolData yol;  // the root class's words come first
  AttributeItem items[kBlockItems];
  int32_t count;
  char texts[kTextArea];
  int32_t texts_used;
  void* copied[kCopiedMax];  // texts and records copied whole into the object's pool
  int32_t copied_count;
  char dest_name[kTextMax + 1];
  int32_t dest_name_length;
  FileArea files[kFileAreas];
  int32_t file_code;  // the current file option
  int32_t file_item;  // the item its name went into, -1 for none
  AttributeList lists[2];  // ATTRIBUTES and PARAMETERS; they keep their memory
  int32_t list_empty[2];   // emptied when next opened
  // The DOCUMENT destination's names.
  char doc_library[9];
  char doc_member[33];
  int32_t doc_access;
  DottedName catalog;
  // XPOPTn's number until its value is read.
  int32_t xpopt_number;
  LayoutNumber numbers[kLayoutNumbers];
  int32_t number_counter;  // -1: none yet
  EntryState entry;
  OutputPathNode* path;  // the output path being built; null when none
  int64_t monitor;       // nonzero once MONITOR has run
  int32_t replace;       // PATH: empty the template path before the first store
  int32_t path_mode;     // PATH: 943 append, 179 remove, 1, 2 ... prepend position
  PathStore store;
  int32_t pending;  // the selector of a layout request waiting for its statement's end
};
