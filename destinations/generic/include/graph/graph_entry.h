// What the documents that describe a replayed graph in markup (HTML, markup)
// share: the stored entry's names as a `grseg` caller gives them, and a
// colour name as "#RRGGBB".
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/methods.h"
#include "host/parsing/names.h"
#include "host/services/title_store.h"

// The library, catalog and entry of a stored graph: items 305, 306 and 1787,
// or the dotted name of 1791 split into one, two or three of them.
struct GraphEntryName {
  std::string library, catalog, member;
  std::string dotted() const {
    std::string d;
    for (const std::string* p : {&library, &catalog, &member})
      if (!p->empty()) d += (d.empty() ? "" : ".") + *p;
    return d;
  }
};

inline GraphEntryName graph_entry_of(const Items& in) {
  GraphEntryName e{std::string(in.text(attr::library)), std::string(in.text(attr::grseg_catalog)),
                   std::string(in.text(attr::grseg_entry))};
  if (!in.has(attr::grseg_name)) return e;
  std::vector<std::string_view> parts;
  const std::string dotted(in.text(attr::grseg_name));
  if (znamdiv(dotted, 3, &parts) != 0 || parts.empty()) return e;
  e.member = parts.back();
  if (parts.size() >= 2) e.catalog = parts[parts.size() - 2];
  if (parts.size() == 3) e.library = parts[0];
  return e;
}

// "#RRGGBB" in upper-case hexadecimal of a colour name; black for a name the
// colour tables do not know.
inline std::string graph_colour_hex(std::string_view name) {
  uint8_t rgb[3] = {0, 0, 0};
  if (!host_colour_rgb(name, rgb)) rgb[0] = rgb[1] = rgb[2] = 0;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return hex;
}
