// The records of routing, shared by the server, the broadcast, the output
// statement and the root adapter: selection and exclusion lists with their entries, the server's
// record of one open destination (or connection), the destination kind bits,
// and the server's instance data.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/status.h"
#include "yol/include/output_paths.h"

// One entry of a selection or exclusion list: a short path a user wrote.
struct SelectionEntry {
  SelectionEntry* next;  // the next older entry
  OutputPathNode* path;  // bottom level; the entry owns the whole path
  void* data;            // destination data (data-set requests), freed with the entry
  Pool* data_pool;
  int32_t used;     // 1 once a real broadcast matched it; -1 when a run ended with it unused
  int32_t persist;  // non-zero: kept at the step end
  int32_t nowarn;   // 4: no warning when never used
};

// A destination's list, or the server's overall list.
struct SelectionList {
  SelectionEntry* first;         // newest first
  SelectionEntry* last_matched;  // written by the broadcast
  int32_t reset_sense;
  int32_t sense;        // 0 selection, 1 exclusion: the matched value that is not delivered
  int32_t empty_match;  // the matched value while the list is empty: 1 ALL, 0 NONE
  int32_t any_counted;
  int32_t any_labelled;
  int32_t bare;
  int32_t each_match;  // deliver once per matching entry
};

constexpr int32_t kDestinationNameMax = 64;

// One open destination (or connection) of a server.
struct DestinationRecord {
  DestinationRecord* next;
  DestinationRecord* previous;  // the first record's previous is the last record
  char name[kDestinationNameMax];
  int64_t id;          // never reused; 0 once disconnected
  ObjectRef adapter;   // cleared when the adapter dies
  SelectionList list;  // the destination's own list
  int32_t kind;
  int32_t name_length;
  int32_t keep;  // item 427 when opened
  TaskContext* context;  // the named host context new_oda made for the adapter: it ends with the adapter
  int64_t place;         // larger for a record further on in its list (records join at either end)
};

// Kind bits of destinations, also ORed into the session option flags while a
// destination of the kind is open.
namespace destkind {
constexpr int32_t markup_html = 2;
constexpr int32_t listing = 4;
constexpr int32_t file_data = 8;
constexpr int32_t layout = 16;
constexpr int32_t document = 64;
constexpr int32_t internal_document = 128;
constexpr int32_t printer = 0x2000;
constexpr int32_t markup = 0x8000;
constexpr int32_t rtf = 0x10000;
constexpr int32_t measured = 0x80000;
}  // namespace destkind

// A procedure name as the server keeps it: a 16-bit length, at most 31
// characters and a NUL.
struct ProcedureName {
  int16_t length;
  char text[32];
};
