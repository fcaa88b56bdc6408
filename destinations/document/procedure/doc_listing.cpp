// DOC without NAME= or CLOSE: a listing of the document stores of one library
// (LIBRARY=) or of every assigned library, as the output "Documents". Each
// store's type marker is read to tell document stores from other item stores;
// temporary stores are left out.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/document/procedure/include/listing_output.h"
#include "destinations/document/procedure/proc_state.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/options.h"

namespace docproc {
namespace {
constexpr char kStoreType[] = "_storetype_";
constexpr char kMemberType[] = "ITEMSTOR";
constexpr int32_t kDocumentStore = 1;
constexpr int32_t kLabelMessage = 354;
constexpr int32_t kNameWidth = 41;
constexpr int32_t kLabelWidth = 256;
constexpr int32_t kPortion = 64;
constexpr double kLargestSize = 2147483647.0;

// The row buffer the columns read.
struct DocRow {
  char name[kNameWidth];
  char label[kLabelWidth];
  int32_t size = 0;
  double modified = 0;
};

struct DocListing {
  ListingOutput out;
  DocRow row{};
  bool generic = false;
};

std::string trimmed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// "WORK.MYDOC" as users read it: "Work.Mydoc".
std::string shown_store(const std::string& store) {
  std::string out = store;
  bool first = true;
  for (char& c : out) {
    if (c == '.') {
      first = true;
      continue;
    }
    c = first ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
    first = false;
  }
  return out;
}

// The store's type marker: one int32. A marker cut short ends the listing.
Status store_type(IsHandle store, const std::string& name, int32_t* type) {
  IsHandle m = 0;
  *type = 0;
  Status st = xysopen(store, &m, kStoreType, int32_t(sizeof kStoreType - 1), nullptr, is_kind::member,
                      is_access::read, nullptr);
  if (status_is(st, is_st::not_found)) return 0;  // an item store of another kind
  if (failed(st)) return st;
  st = xysread(m, "i", type);
  xysclos(m, 0);
  if (st != 0) {
    host_log_error("The type marker of the item store " + name + " is shorter than four bytes.");
    return st::short_read;
  }
  return 0;
}

// One member of type ITEMSTOR: a row when it is a document store that is not temporary.
Status list_store(DocListing& l, const std::string& library, const MemberEntry& m) {
  const std::string name = trimmed(library.substr(0, 8)) + "." + trimmed(m.name);
  IsHandle store = 0;
  Status st = xysopen(0, &store, name.data(), int32_t(name.size()), nullptr, is_kind::store, is_access::read, nullptr);
  if (failed(st)) return st;
  // The marker and the label are read in one read transaction of the store
  // (let go with the handle) instead of one each.
  itemstore_hold_reads(store, true);
  int32_t type = 0;
  st = store_type(store, name, &type);
  StoreInfo info{};
  if (!failed(st) && type == kDocumentStore)
    st = xysinfo(store, &info, kStoreType, int32_t(sizeof kStoreType - 1), 0, is_info::label);
  const bool listed = !failed(st) && type == kDocumentStore && !(info.flags & is_store_flag::temporary);
  if (listed) {
    fill_fixed(l.row.name, kNameWidth, shown_store(name));
    fill_fixed(l.row.label, kLabelWidth, std::string_view(info.label ? info.label : "", size_t(info.label_length)));
  }
  xysclos(store, 0);
  if (!listed) return st;
  l.row.size = 0;
  l.row.modified = 0;
  const auto& a = m.attributes;
  if (!l.generic && (m.flags & member_flag::extended) && !a.empty() && a[0].first == member_attr::size &&
      a[0].second < kLargestSize) {
    l.row.size = int32_t(a[0].second);
    if (a.size() > 1 && a[1].first == member_attr::modified) l.row.modified = a[1].second;
  }
  return l.out.row();
}

// One library: its members of type ITEMSTOR in portions.
Status liblist(DocListing& l, const std::string& library) {
  std::string after;
  std::vector<MemberEntry> members;
  for (;;) {
    Status st = xdname2(library, kMemberType, true, kPortion, &after, &members);
    if (st == lib_st::end) return 0;
    if (failed(st)) return st;
    for (const MemberEntry& m : members)
      if (Status listed = list_store(l, library, m); failed(listed)) return listed;
    if (st != lib_st::more) return 0;
  }
}
}  // namespace

Status doclist(ProcState&, const Statement& t) {
  DocListing l;
  int64_t generic = 0;
  Status st = xyrngef(option::generic, &generic);
  if (failed(st)) return st;
  l.generic = generic != 0;
  st = l.out.begin("Documents", kLabelMessage);
  if (!failed(st)) st = l.out.counter_column();
  if (!failed(st)) st = l.out.text_column("Name", kNameWidth, l.row.name);
  if (!failed(st)) st = l.out.int_column("Size", &l.row.size);
  if (!failed(st)) st = l.out.datetime_column("Modified", &l.row.modified);
  if (!failed(st)) st = l.out.text_column("Label", kLabelWidth, l.row.label);
  if (!failed(st)) st = l.out.open("Base.Document.Docs", {});
  const Slot& library = t.slot(7);
  if (!failed(st) && library.kind != slotkind::empty && !trimmed(library.text).empty()) {
    LibraryInfo info{};
    fill_fixed(info.name, sizeof info.name, library.text);
    if (failed(xhlinf2(&info))) {
      error_at(t.position, "The library " + library.text + " is not assigned: its documents cannot be listed.");
      st = lib_st::no_library;
    } else {
      st = liblist(l, library.text);
    }
  } else if (!failed(st)) {
    LibraryInfo info{};
    std::memset(info.name, ' ', sizeof info.name);
    while (!failed(st)) {
      st = xhlnxt2(&info);
      if (st == lib_st::end) {
        st = 0;
        break;
      }
      if (!failed(st)) st = liblist(l, std::string(info.name, sizeof info.name));
    }
  }
  const Status ended = l.out.end();
  return failed(st) ? st : ended;
}

}  // namespace docproc
