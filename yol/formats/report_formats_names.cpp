// The names under which user formats are written into a report-model
// document: the document's record of written formats, the suffixes that keep
// two different formats of one name apart, and freeing the record.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/services/format_procedure.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/formats/report_formats.h"
#include "yol/formats/report_formats_internal.h"
#include "yol/formats/user_format.h"

namespace {
// Bounds the search for a free name; a document never holds this many formats.
constexpr int32_t kMostSuffixes = 1000000;
// These three ids are the ones fill_search_outs in user_format.cpp tests for when it fills the
// answers, so the two files have to change together.
constexpr int16_t kLibraryItem = 305;
constexpr int16_t kCatalogItem = 3551;
constexpr int16_t kStampItem = 3552;
constexpr int32_t kFieldSize = 32;

// Where a format came from. Kept in the array as a counted text of its bytes.
struct WrittenFormat {
  // The struct's raw bytes are the stored form: record writes them as they are, and recorded
  // refuses a text of any other size.
  int16_t library_length;
  char library[kFieldSize];
  int16_t catalog_length;
  char catalog[kFieldSize];
  double stamp;
};

// Compares member by member instead of the whole struct at once, so padding bytes cannot make
// equal records differ. The two name fields are compared over their full 32 characters, not just
// over the counted length.
bool same(const WrittenFormat& a, const WrittenFormat& b) {
  return a.library_length == b.library_length && a.catalog_length == b.catalog_length && a.stamp == b.stamp &&
         std::memcmp(a.library, b.library, kFieldSize) == 0 && std::memcmp(a.catalog, b.catalog, kFieldSize) == 0;
}

// The counted form the search gives: int16 length, then 32 characters.
void take_counted(const char* counted, int16_t* length, char* field) {
  std::memcpy(length, counted, sizeof *length);
  *length = std::clamp<int16_t>(*length, 0, kFieldSize);
  std::memcpy(field, counted + 2, kFieldSize);
}

// Finds the format's catalog. The stamp is the search's, or else the one the
// host's format procedure wrote into the entry.
Status find_format(Object* self, const AttributeItem& format, WrittenFormat* place, std::string* name) {
  char library[2 + kFieldSize] = {}, catalog[2 + kFieldSize] = {}, shown[kFieldSize];
  std::memset(shown, ' ', sizeof shown);
  AttributeItem ask[5] = {format, item_ptr(kLibraryItem, library), item_ptr(kCatalogItem, catalog),
                          item_of(kStampItem, ty::dbl), item_ptr(attr::written_name, shown)};
  // The caller's item may carry another id. The search recognises the name only by attr::format
  // and would otherwise take the item for one of the outputs.
  ask[0].id = attr::format;
  Status s = send(self, sel::search, ask);
  if (failed(s)) return s;
  *place = WrittenFormat{};
  take_counted(library, &place->library_length, place->library);
  take_counted(catalog, &place->catalog_length, place->catalog);
  *name = format.type == ty::text ? std::string(format.text_view().substr(0, kFieldSize))
                                  : std::string(shown, static_cast<size_t>(wzstrip(shown, kFieldSize)));
  place->stamp = ask[3].v.d;
  // The search answers 0 when it could get no stamp, so 0 means unknown here and the host's
  // procedure is asked directly. If that fails too, the stamp stays 0, and two such formats are
  // told apart by library and catalog alone.
  if (place->stamp == 0) {
    double stamp = 0;
    if (host_format_stamp(std::string_view(place->library, static_cast<size_t>(place->library_length)),
                          std::string_view(place->catalog, static_cast<size_t>(place->catalog_length)), *name,
                          &stamp) == 0)
      place->stamp = stamp;
  }
  return s;
}

// Null both when the attribute cannot be read and when it holds no array. report_is_duplicate
// creates an array in either case.
Object* written_formats_of(Object* target) {
  AttributeItem it = item_of(attr::written_formats, ty::pointer);
  if (failed(send(target, sel::get_attrs, it))) return nullptr;
  return static_cast<Object*>(it.v.ptr);
}

// Creates the array in the document's own pool and hands it over through the attribute. If the
// document refuses it, the array is deleted here and *array becomes null, so the caller never
// holds an array that the document does not know.
Status new_written_formats(Object* target, Object** array) {
  AttributeItem placement = item_ptr(attr::pool, target->pool);
  Status s = host_new_inst("collection", "associativeArray", array, &placement);
  if (failed(s)) return s;
  AttributeItem it = item_ptr(attr::written_formats, *array);
  s = send(target, sel::set_attrs, it);
  if (failed(s)) {
    host_delete(*array);
    *array = nullptr;
  }
  return s;
}

// A view into the instance data, not a copy: the next set_candidate changes the text under it.
std::string_view candidate_of(const ReportData* d) {
  return std::string_view(d->written, static_cast<size_t>(d->written_length));
}

// Starts again from the plain name for each n, so suffixes do not pile up: SIZE gives SIZE_A for 1
// and SIZE_B for 2. The field is blanked first, so nothing of a longer earlier candidate remains
// behind the new one.
void set_candidate(ReportData* d, const std::string& name, int32_t n) {
  std::memset(d->written, ' ', sizeof d->written);
  const int32_t length = std::min<int32_t>(size32(name.size()), kFieldSize);
  std::memcpy(d->written, name.data(), static_cast<size_t>(length));
  d->written_length = static_cast<int16_t>(n == 0 ? length : singularize(d->written, length, n));
}

// The record under the candidate: 0 and *place, or the get's status.
Status recorded(Object* array, std::string_view candidate, WrittenFormat* place) {
  // Key and value travel under the same id and are told apart by position: the first item is the
  // key, the second receives the record.
  AttributeItem items[2] = {item_text(attr::positional, candidate), item_of(attr::positional, ty::text)};
  Status s = send(array, sel::get, items);
  if (failed(s)) return s;
  const std::string_view bytes = items[1].text_view();
  if (items[1].type != ty::text || bytes.size() != sizeof *place) return st::stream_unreadable;
  std::memcpy(place, bytes.data(), sizeof *place);
  return 0;
}

Status record(Object* array, std::string_view candidate, const WrittenFormat& place) {
  AttributeItem items[2] = {item_text(attr::positional, candidate),
                            item_text(attr::positional, std::string_view(reinterpret_cast<const char*>(&place), sizeof place))};
  Status s = send(array, sel::add, items);
  // A successful add is reported as assoc_absent, not as 0. This is how the caller of is_duplicate
  // learns that the format is new and still has to be written.
  return failed(s) ? s : st::assoc_absent;
}

void answer_candidate(const ReportData* d, AttributeItem* out) {
  out->type = ty::text;
  out->p.text = d->written;
  out->v.counted.len = static_cast<uint16_t>(d->written_length);
}

// Tries the plain name, then one suffix after another, until a name is free or already stands for
// this same format. If SIZE and SIZE_A are held by formats from other libraries, a third SIZE is
// recorded as SIZE_B; asking again for that third format stops at SIZE_B with 0.
Status choose_name(ReportData* d, Object* array, const std::string& name, const WrittenFormat& place) {
  for (int32_t n = 0; n < kMostSuffixes; ++n) {
    set_candidate(d, name, n);
    WrittenFormat found{};
    Status s = recorded(array, candidate_of(d), &found);
    // Tested ahead of failed(s), because an absent key means that the name is free and must not
    // end the search as an error.
    if (status_is(s, st::assoc_absent)) return record(array, candidate_of(d), place);
    if (failed(s)) return s;
    if (same(found, place)) return 0;
  }
  return st::out_of_memory;
}
}  // namespace

int32_t singularize(char name[32], int32_t length, int32_t n) {
  std::string digits;
  int32_t v = std::max(n, 1) - 1;
  do {
    // Digits come out lowest first, so each goes in front. For n = 27, v is 26 and gives A, then 1
    // and gives B: the suffix is _BA.
    digits.insert(digits.begin(), static_cast<char>('A' + v % 26));
    v /= 26;
  } while (v > 0);
  const std::string suffix = "_" + digits;
  length = std::clamp(length, 0, kFieldSize);
  const int32_t total = length + size32(suffix.size());
  // A name of 29 characters with _A makes 31 and is simply extended. One of 31 would make 33, so
  // _A overwrites its last two places, offsets 30 and 31. No gap can arise, since the name reaches
  // at least to where the suffix starts.
  if (total > kFieldSize - 1) {
    std::memcpy(name + kFieldSize - suffix.size(), suffix.data(), suffix.size());
    return kFieldSize;
  }
  std::memcpy(name + length, suffix.data(), suffix.size());
  return total;
}

Status report_is_duplicate(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                           Callable*) {
  if (count < 3 || !items[0].v.obj) return st::make(0x80008021u);
  ReportData* d = report_data(self, context);
  Object* target = items[0].v.obj;
  WrittenFormat place{};
  std::string name;
  Status s = find_format(self, items[1], &place, &name);
  if (failed(s)) return s;
  Object* array = written_formats_of(target);
  // With no record yet there is nothing to clash with, so the plain name is taken without a
  // search.
  if (!array) {
    s = new_written_formats(target, &array);
    if (failed(s)) return s;
    set_candidate(d, name, 0);
    s = record(array, candidate_of(d), place);
  } else {
    s = choose_name(d, array, name, place);
  }
  // Done whatever the status, since a new format is answered with a nonzero status as well. The
  // text points into this object's data, so the next is_duplicate call on it overwrites the name.
  answer_candidate(d, &items[2]);
  return s;
}

Status yoldfmt(Pool*, Object* written_formats) { return written_formats ? host_delete(written_formats) : 0; }
