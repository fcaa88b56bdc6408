// The measured document's numbering tables and reference registry.
#include "destinations/measured/document/measured_tables.h"

#include <cstdio>

#include "host/classes/methods.h"

// The tables are made on first use, so `d` must not be null; meas_drop_tables frees them.
MeasTables& meas_tables(MeasuredDocData* d) {
  if (!d->tables) d->tables = new MeasTables;
  return *d->tables;
}

void meas_drop_tables(MeasuredDocData* d) {
  if (!d->tables) return;
  // The objects are deleted while the registry that lists them still stands.
  for (const MeasTables::Entry& e : d->tables->registry)
    if (e.object) send(e.object, sel::delete_);
  delete d->tables;
  d->tables = nullptr;
}

// The high eight digits are the entry's index and the low eight its check: the first reference of
// a document reads 0000000000005A17.
std::string meas_reference(MeasuredDocData* d, Object* object) {
  MeasTables& t = meas_tables(d);
  const uint32_t check = t.next_check;
  t.next_check = t.next_check * 1103515245u + 12345u;
  t.registry.push_back({object, check});
  char text[kReferenceLength + 1];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<uint32_t>(t.registry.size() - 1), check);
  return std::string(text, kReferenceLength);
}

Object* meas_referenced(MeasuredDocData* d, std::string_view characters) {
  if (!d || !d->tables || characters.size() < kReferenceLength) return nullptr;
  uint64_t value = 0;
  for (size_t i = 0; i < kReferenceLength; ++i) {
    const char c = characters[i];
    // Lower-case digits are refused, since meas_reference writes upper case.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return nullptr;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  const auto index = static_cast<size_t>(value >> 32);
  const auto check = static_cast<uint32_t>(value);
  const auto& registry = d->tables->registry;
  // The index is tested first, so the check is read from an entry that exists.
  if (index >= registry.size() || registry[index].check != check) return nullptr;
  return registry[index].object;
}
