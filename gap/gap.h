// The generic documents' side of the host graphics library: the cache of
// graphics device entries read from the device catalogs, and the graphics
// sub-libraries with their anchor.
//
// The device table lives in the session context's named value "__GCB_GRAPH";
// the sub-library anchor in "__GCB_GSUBLIB". Both stay until the session ends.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/graph_library.h"
#include "host/core/status.h"

struct TaskContext;

// A cached device entry.
struct DeviceEntry {
  char name[8];          // upper case, blank-padded
  uint64_t stamp;        // of the catalog member it was read from
  int32_t in_use;
  DeviceEntry* next;
  DeviceHeader header;
  uint8_t* sections;     // the version-7 sections (host heap), or none
  int32_t section_bytes;
};

constexpr int32_t kDeviceLibraries = 11;

// The device table of the graph anchor.
struct DeviceTable {
  char libraries[kDeviceLibraries][8];  // the device libraries found, in search order
  int32_t count;
  int32_t permanent;     // made by ggdinit without a previous table
  DeviceEntry* entries;  // the cache
};

// The device entry of a name (upper-cased, 8 characters), read again when its
// member changed; none for a blank name (no catalog is touched) or a device
// no library has or whose entry cannot be read.
DeviceEntry* ggdvget(std::string_view device);
// The first record of a device's member: copies up to 256 bytes; its length,
// or -1 when no library has it.
int32_t ggtdvmd(std::string_view device, uint8_t record[256]);
// Finds or makes the device table and the list of device libraries; -1 when
// out of memory.
int32_t ggdinit();
// Drops cached entries: with drop_all on a table that is not permanent, all
// of them and the table; else those not in use. Nonzero when one was dropped.
int32_t ggdvdlt(int32_t drop_all, DeviceTable* table);
// Unlinks an entry from the cache and frees it (mode 1: unused, 2: all).
void ggdlose(DeviceEntry* entry, int32_t mode, DeviceTable* table);
// The session's root context, where both anchors are named.
TaskContext* gap_session_context();
// The device table of the session, or none.
DeviceTable* gap_device_table();

// Loads the graphics sub-libraries for a context: 0, or 1 when a module
// cannot be installed, -1 when out of memory; the status of a failing
// exit-handler registration (logged).
Status ggsload(GraphContext* context, int32_t reload);
// Installs a module (mode 1): 0, or 1 after message 53 of table 129.
int32_t install(int32_t vector, std::string_view module);
// The sub-library anchor of a context (none: the session's), or none.
SubLibraryAnchor* ggxget(TaskContext* context);
