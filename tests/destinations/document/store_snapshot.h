// Everything a document store holds, as text: each item's path, kind, use
// count, size, label and attribute data, depth first. Two snapshots are equal
// when nothing in the store changed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "host/stores/itemstore.h"

namespace document_test {

inline void dump(IsHandle dir, const std::string& path, std::ostringstream& out, int depth = 0) {
  DirectoryRecord r;
  std::vector<DirectoryRecord> items;
  while (itemstore_next_entry(dir, &r) == 0) items.push_back(r);
  for (const DirectoryRecord& i : items) {
    const std::string name(i.name, i.name_length);
    StoreInfo info{};
    xysinfo(dir, &info, name.data(), int32_t(name.size()), i.number, is_info::use_count);
    out << path << "\\" << name << "#" << i.number << " k" << i.kind << " u" << info.use_count << " s" << info.size
        << " l" << std::string(info.label, size_t(info.label_length)) << " h";
    for (int b = 0; b < info.info_length; ++b) out << int(info.info[b]) << ",";
    out << "\n";
    if (i.kind == is_kind::directory && depth < 8) {
      IsHandle sub = 0;
      int32_t number = i.number;
      if (!failed(xysopen(dir, &sub, name.data(), int32_t(name.size()), &number, is_kind::directory, is_access::read,
                          nullptr))) {
        dump(sub, path + "\\" + name, out, depth + 1);
        xysclos(sub, 0);
      }
    }
  }
}

inline std::string snapshot(const std::string& store) {
  IsHandle s = 0;
  if (failed(xysopen(0, &s, store.data(), int32_t(store.size()), nullptr, is_kind::store, is_access::read, nullptr)))
    return "<no store>";
  std::ostringstream out;
  dump(s, "", out);
  xysclos(s, 0);
  return out.str();
}

}  // namespace document_test
