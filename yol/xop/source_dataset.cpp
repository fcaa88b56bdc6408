// The level's source table as a data set (source_dataset.h). Each call
// assigns a library of its own (a unique name), so that two tasks reading
// at once never replace each other's library.
#include "yol/xop/source_dataset.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/output_paths.h"
#include "yol/paths/document_paths.h"

namespace {
constexpr char kEngine[] = "QUVEDOC ";
constexpr int32_t kAssignFlags = 0x9000;

// A library name no other call uses.
std::string unique_library() {
  static std::atomic<uint32_t> counter{0};
  char name[9];
  std::snprintf(name, sizeof name, "__X%05X", counter.fetch_add(1) & 0xFFFFF);
  return name;
}

// The source entry as the engine names it: the physical name of the
// directory above it, its member name and copy number.
struct EntryName {
  std::string physical, member;
  int32_t copy = 0;
};

Status entry_name(ExpOpData* d, EntryName* out) {
  auto* node = static_cast<const OutputPathNode*>(d->source_dir);
  if (!node) return st::bad_item;
  AttributeItem name = item_of(attr::name, ty::text);
  if (Status s = send(d->document, sel::get_attrs, name); failed(s)) return s;
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = docforp(d->pool, node, '\\', nullptr, 0, &text, &length); failed(s)) return s;
  std::string path(text, size_t(std::max(length, 0)));
  pool_free(d->pool, text);
  if (path.empty() || path[0] != '\\') path.insert(0, "\\");
  const size_t last = path.rfind('\\');
  std::string member = path.substr(last + 1);
  const size_t hash = member.find('#');
  if (hash != std::string::npos) {
    out->copy = std::atoi(member.c_str() + hash + 1);
    member.resize(hash);
  }
  out->member = member;
  out->physical = "\\" + std::string(name.text_view()) + (last == 0 ? "\\" : path.substr(0, last));
  return 0;
}

}  // namespace

Status xop_open_source(ExpOpData* d, XopDataSet* set) {
  EntryName entry;
  if (Status s = entry_name(d, &entry); failed(s)) return s;
  const std::string library = unique_library();
  if (Status s = xhlasn2(library, kEngine, entry.physical, kAssignFlags); failed(s)) return s;
  set->library = library;
  MemberDescriptor name{};
  Status s = host_member_descriptor(library, entry.member, "DATA", &name);
  if (!failed(s))
    s = host_dataset_open_options(&set->ds, &name, ds_open::input, "DOC_SEQNO=" + std::to_string(entry.copy));
  return s;
}

void xop_close_source(XopDataSet* set) {
  if (set->ds) xoclose(set->ds, 0);
  if (!set->library.empty()) xhldas2(set->library);
  set->ds = 0;
  set->library.clear();
}
