// What a measured document numbers and keeps for the whole file: its colours
// and fonts (each announced once, by "addcolor" or "addfont", then known by
// its index), the images its styles name (read once), and the references
// that cell text carries to objects of the document.
//
// A reference in cell text is a handle, never an address: 16 hexadecimal
// characters naming an entry of the document's registry with a check of its
// own, so a text that spells a reference by chance (or on purpose) names no
// object unless the document made that very entry.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/measured/document/measured_state.h"

constexpr size_t kReferenceLength = 16;

struct MeasTables {
  std::map<uint32_t, int32_t> colours;      // 0xRRGGBB -> index
  std::map<std::string, int32_t> fonts;     // font-table entry -> index
  std::map<std::string, std::string> images;  // name -> the escape that stands for it ("" none)
  struct Entry {
    Object* object;
    uint32_t check;
  };
  std::vector<Entry> registry;
  uint32_t next_check = 0x5A17;
};

MeasTables& meas_tables(MeasuredDocData* d);
void meas_drop_tables(MeasuredDocData* d);
inline uint32_t meas_rgb_key(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

// The 16 characters of a new reference to an object (the document keeps the
// object's entry, and the object, until it is deleted).
std::string meas_reference(MeasuredDocData* d, Object* object);
// The object a reference names, or null when the text names no live entry.
Object* meas_referenced(MeasuredDocData* d, std::string_view characters);
