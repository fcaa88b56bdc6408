// The instance data of BI.CELLCLTN and BI.CELLCLTNITERATOR and the routines
// the two classes share: the roll-out of in-memory cells into the spill store
// and the reading of stored cells.
//
// A collection keeps its cells in a threaded AVL tree whose nodes come from
// its own pool. A roll-out merges the tree, in key order, with the cells
// stored before into the member that is not being read ("_outcells_" and
// "_incells_" alternate), which then becomes the member read back; the pool is
// dropped and a new tree starts. The keys of the stored cells are kept, in
// order, beside the members (12 bytes a cell), so that `get_or_add` finds a
// rolled-out key again: a key once filed stays present, wherever its cell is.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "report/include/cell_records.h"

struct Pool;

struct SpillMember {
  int16_t name_length;
  char name[16];
  IsHandle handle;  // 0: not open
  int64_t count;    // stored cells in the member
  int64_t unread;   // of them, not yet read through the handle
};

struct CellKey {
  int32_t k[3];
};

struct CellCollectionData {
  Pool* pool;                  // the nodes and the values read back
  Pool* object_pool;           // the object's own: the read buffer and the stored keys
  ZavlNode* root;              // the tree of in-memory cells
  CellNode* spare;             // ready for the next insertion, not in the tree
  CellNode* free_nodes;        // first node of a list of nodes to reuse
  int16_t store_name_length;
  char store_name[32];         // the spill store's name, to delete it
  IsHandle store;              // 0: the collection never spills
  SpillMember input;           // read back: the cells spilled so far, in key order
  SpillMember output;          // written by the next roll-out
  Object* string_manager;      // holds the texts read back
  int32_t buffer_size;
  char* buffer;                // texts read back (from the object's own pool)
  uint8_t spilled;             // 488: a roll-out happened
  int64_t live_cells;          // cells in the tree
  CellKey* stored_keys;        // the input member's keys, ascending (input.count of them)
  CellRecord rolled_out;       // what get_or_add answers for a rolled-out key
};

struct CellIteratorData {
  ObjectRef collection;        // cleared when the collection dies
  CellCollectionData* cells;   // the collection's data, read directly
  CellRecord record;           // the cell last read back from the input member
  CellNode* current;           // the node last returned from the tree
  uint8_t at_start;            // 1 after creation and reset
  uint8_t tree_done;           // the walk passed the tree's last node
};

constexpr Status kNoObjectMemory = st::make(0x8000801Eu);

// Rolls out the in-memory cells: all of them (after null), or those after
// the cell whose key is `after` (the ones up to it are dropped unwritten).
// Nothing is done without a spill store, with an empty tree, or when `after`
// is absent or the last cell.
Status cells_rollout(Object* collection, CellCollectionData* d, const int32_t* after);
// Reads the next stored cell of the input member into `cell` (its value's
// buffers from the collection's pool, its text a handle of its manager).
Status cells_read_stored(CellCollectionData* d, CellRecord* cell);
// Opens the input member again from its first cell.
Status cells_rewind(CellCollectionData* d);
