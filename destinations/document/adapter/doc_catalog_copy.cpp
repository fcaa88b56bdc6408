/*
 * Copies a graphics segment from WORK into a given catalog and points the data object's libname
 * and memname scalars at the copy. CatalogCopy::copy first saves the object's own names, and the
 * destructor writes them back through the same pointers, so both objects must outlive the
 * CatalogCopy. verify_segment stands apart: it reads the same scalars and checks that the entry
 * they name can be opened.
 */
#include "destinations/document/adapter/doc_catalog_copy.h"

#include <algorithm>
#include <cstring>

#include "host/stores/catalog_entries.h"
#include "host/graphics/graph_library.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kTemporaryLibrary[] = "WORK";
constexpr size_t kLibraryReference = 8;
constexpr size_t kEntryNameMost = 8;
constexpr char kSegmentType[] = "GRSEG   ";

// A text of blanks only comes out empty: the search gives npos, npos + 1 wraps to 0, and
// everything is erased.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
}  // namespace

CatalogCopy::~CatalogCopy() {
  if (!renamed_) return;
  set_text_scalar("libname", library_);
  set_text_scalar("memname", member_);
}

Status segment_scalar(Object* data, Object* strings, const char* name, std::string* value) {
  AttributeItem items[2] = {item_of(attr::scalar_name, ty::handle), item_of(attr::scalar_value, ty::text)};
  items[0].v.ptr = yolv::yolstxt(strings, name, static_cast<int32_t>(std::strlen(name)));
  Status s = send(data, sel::scalar_get, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  *value = items[1].type == ty::text && items[1].p.text ? trimmed(std::string(items[1].text_view())) : std::string();
  return 0;
}

Status verify_segment(Object* data, Object* strings) {
  std::string library, member, entry;
  Status s = segment_scalar(data, strings, "libname", &library);
  if (!failed(s)) s = segment_scalar(data, strings, "memname", &member);
  if (!failed(s)) s = segment_scalar(data, strings, "entry", &entry);
  if (failed(s)) return s;
  // The reference is blank-padded to 8 bytes with no terminator: "SALES" gets three blanks, and a
  // longer name is cut.
  char reference[kLibraryReference];
  std::memset(reference, ' ', sizeof reference);
  std::memcpy(reference, library.data(), std::min(library.size(), sizeof reference));
  entry = entry.substr(0, std::min(entry.find(' '), size_t{kEntryNameMost}));
  CatalogHandle* catalog = nullptr;
  if (failed(s = xlopen(reference, member, catalog_access::read, &catalog))) return s;
  EntryHandle* found = nullptr;
  s = xlmopen(catalog, entry, kSegmentType, entry_mode::read, &found);
  // The entry is closed before the catalog that holds it; a failed lookup outranks a failed close
  // in the result.
  if (found) xlmclos(found);
  const Status closed = xlclose(catalog);
  return failed(s) ? s : closed;
}

Status CatalogCopy::text_scalar(const char* name, std::string* value) const {
  return segment_scalar(data_, strings_, name, value);
}

Status CatalogCopy::set_text_scalar(const char* name, const std::string& value) const {
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = yolv::yolstxt(strings_, name, static_cast<int32_t>(std::strlen(name)));
  return send(data_, sel::scalar_set, key, item_text(attr::scalar_value, value));
}

Status CatalogCopy::copy(const std::string& library, const std::string& member) {
  if (!data_ || !strings_ || library.empty() || member.empty()) return 0;
  std::string entry;
  Status s = text_scalar("libname", &library_);
  if (!failed(s)) s = text_scalar("memname", &member_);
  if (!failed(s)) s = text_scalar("entry", &entry);
  if (failed(s)) return s;
  if (upper_case(library_) != kTemporaryLibrary) return 0;
  // Both sides are folded to upper case, so work.gseg and WORK.GSEG count as one catalog and the
  // segment is not written over itself.
  if (upper_case(library_) == upper_case(library) && upper_case(member_) == upper_case(member)) return 0;
  GraphSegment segment;
  s = host_grseg_read(library_, member_, entry, &segment);
  if (!failed(s)) s = host_grseg_write(library, member, segment);
  if (!failed(s)) s = set_text_scalar("libname", library);
  // Set between the two writes: if memname fails after libname was changed, the destructor still
  // restores both.
  renamed_ = !failed(s);
  if (!failed(s)) s = set_text_scalar("memname", member);
  return s;
}
