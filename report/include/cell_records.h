// The records of the report-model cells that the destinations' report-table
// views read: one cell (its key, value and text) and the tree node that holds
// it in a cell collection. Keep the field order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/attribute.h"
#include "subs/include/zavl.h"
#include "yol/include/string_manager.h"

// One cell: the key orders the cells (k0, then k1, then k2, signed), so that
// walking a collection in key order gives the cells in output order.
struct CellRecord {
  int32_t key[3];
  int32_t pad;
  AttributeItem value;
  StringHandle text;  // null: no text
};
static_assert(sizeof(CellRecord) == 48);

// A cell in a collection's tree: the tree's node header, then the cell.
struct CellNode {
  ZavlNode links;
  CellRecord cell;
};

constexpr int32_t kCellKeyLength = 3;
constexpr int32_t kCellKeyOffset = static_cast<int32_t>(offsetof(CellNode, cell) + offsetof(CellRecord, key));
