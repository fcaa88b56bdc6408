// Named translation tables: 256 bytes each, one per character code. A table
// entry (member type "TRANTAB ", see host/stores/files.h for where such entries live)
// holds a first table as a record with id 94 and a second as a record with id
// 95; an entry may hold the second alone.
#pragma once
#include <cstdint>

#include "host/core/status.h"

constexpr int32_t kTableSize = 256;
constexpr int32_t kFirstTableId = 94;
constexpr int32_t kSecondTableId = 95;

// A table's name: its length (1 to 32) and the name, upper- or lower-case.
struct TableName {
  int16_t length;
  char name[32];
};

namespace trantab_st {
// zgettab: the first table was asked for but the entry holds only the second.
constexpr Status only_second = 1;
// zgettab: the entry holds no table at all.
constexpr Status empty = 2;
// zgettab: the second table was asked for but the entry holds only the first.
// (A failure: nothing was put in the second table.)
constexpr Status no_second = st::make(0x8001C00Au);
}  // namespace trantab_st

// Reads the named tables into first and second (256 bytes each; either may be
// null when not wanted). 0 when every wanted table was filled; the statuses
// above; st::entry_not_found when there is no such entry (NORWEGIA is then
// looked for as DANISH and FINNISH as SWEDISH); another failure of the catalog.
Status zgettab(const TableName* name, uint8_t* first, uint8_t* second);
// As zgettab with an 8-byte blank-padded name.
Status zgetttb(const char* name, uint8_t* first, uint8_t* second);
// Writes the given tables (either may be null) as the named entry, replacing
// what was there; the status of the writing.
Status zputtab(const TableName* name, const uint8_t* first, const uint8_t* second);
// As zputtab with an 8-byte blank-padded name.
Status zputttb(const char* name, const uint8_t* first, const uint8_t* second);
