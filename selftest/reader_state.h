// The instance data of TEST.YOLTEST: what a reader of a data object or a
// tree data object keeps between the calls the data object makes.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"

struct ReaderState {
  Object* tree;            // the tree data object being read, or null
  void* tree_transfer;     // the transfer record the tree returned for us
  void* store;             // item store (or directory) keeping delivered rows, or null
  IsHandle buffers;        // the member "_buffers_" opened in it, or 0
  Object* strings;         // the task's string manager
  void* string_table;      // the string table "_strings_", or null once closed
  int32_t row_limit;       // 0: no limit
  int32_t rows_left;       // rows still to take in this pass
  int32_t pass;            // 1 or 2
  AttributeItem data_item; // {504, the data object}: the item list handed back with every delivery
};
