// YOL.FORMAT: loads a user format from the format catalog and hands out its
// ranges (see yol/formats/user_format.h for the catalog entry it reads).
#include "yol/formats/user_format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/files.h"
#include "host/formats/format_names.h"
#include "host/services/format_procedure.h"
#include "yol/formats/format_control.h"
#include "host/formats/format_values.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/core/setups.h"
#include "yol/include/yol_object.h"

namespace {

// The format as read from its catalog entry: header values, one byte record
// per range, and the OTHER label's bytes when it has one.
struct FormatBlock {
  int16_t type = 0, min = 0, max = 0, deflt = 0, length = 0;
  double fuzz = 0;
  uint8_t options = 0;
  // Kept as undecoded bytes. fill_range decodes a record each time it is handed out, which lets a
  // range with several labels be read again from its start for each label.
  std::vector<std::vector<uint8_t>> ranges;
  std::vector<uint8_t> other;
  bool has_other = false;
};

// Fields of this class must stay behind yol, with fuzz first: delete_format clears from fuzz to
// the end of the struct and leaves the root class's part alone.
struct FormatData {
  YolData yol;  // the root class's fields come first
  double fuzz;
  int64_t range_count;
  int32_t kind;
  int32_t default_length;
  int32_t max_length;
  int32_t min_length;
  int32_t format_length;
  // Must stay directly in front of name: attribute 138 is declared as a text at this offset, so
  // length and characters are read as one counted text.
  int16_t name_length;
  char name[32];
  // Bit 0x01 is permanent, 0x02 marks an informat, and 0x04 to 0x40 are derived from the header's
  // option byte in fill_fields. Bit 0x80 records that permanence has already been looked up.
  uint8_t flags;
  FormatBlock* block;
  Pool* pool;
  // Index of the next range to hand out. It runs from 0 to range_count, where the OTHER range, if
  // there is one, counts as the last.
  int32_t cursor;
  // Labels of the current range still to be handed out; 0 means that no label list is in progress.
  // label_index is the 1-based number of the label to give next.
  int32_t labels_remaining;
  int32_t label_index;
  CntlinState cntlin;  // the control data set being written, if any
};

// Bounded reading of one stored record: a read past its end fails the record.
struct Reader {
  const uint8_t* p;
  size_t left;
  // Once false it stays false, and later reads neither move nor deliver anything. A caller can
  // therefore read a whole group of fields and test ok once at the end.
  bool ok = true;
  bool take(void* out, size_t n) {
    if (!ok || n > left) return ok = false;
    if (out) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  uint8_t byte() {
    uint8_t b = 0;
    take(&b, 1);
    return b;
  }
  int16_t i16() {
    uint8_t b[2] = {};
    take(b, 2);
    return static_cast<int16_t>(be::load16(b));
  }
  double dbl() {
    uint8_t b[8] = {};
    take(b, 8);
    return be::load_double(b);
  }
  // A counted text: pointer into the record, length checked against it.
  const char* text(int32_t n) {
    // A negative length fails as well. The empty string returned then is shorter than n, so
    // callers have to test ok before they copy n characters from the result.
    if (n < 0 || !ok || static_cast<size_t>(n) > left) {
      ok = false;
      return "";
    }
    const char* t = reinterpret_cast<const char*>(p);
    p += n;
    left -= static_cast<size_t>(n);
    return t;
  }
};

// Empties a range record for reuse and frees the texts that put_text placed in the pool. A single
// value has end pointing at start, so end is freed only when it differs from start; without that
// test the same memory would be freed twice. The end has to be handled first, while start can
// still be compared.
void init_map(FormatData* d, FormatRange* r) {
  if (r->end_length > 0 && r->end != r->end_buffer && r->end != r->start) pool_free(d->pool, r->end);
  if (r->start_length > 0 && r->start != r->start_buffer) pool_free(d->pool, r->start);
  std::memset(r, 0, sizeof *r);
  std::memcpy(r->head, "sigf", 4);
  std::memcpy(r->tail, "rear", 4);
}

// Copies a text into the record's own buffer, or pool memory when longer.
Status put_text(FormatData* d, const char* text, int32_t n, char* buffer, int16_t* length, char** out) {
  // The length is kept in an int16, hence the upper limit of 0x7FFF. Pool memory is used only for
  // texts longer than the buffer, so a pool text has a length above 0, which init_map relies on
  // when it decides what to free.
  n = std::clamp(n, 0, 0x7FFF);
  char* dest = buffer;
  if (n > kRangeBufferSize) {
    dest = static_cast<char*>(pool_alloc(d->pool, n));
    if (!dest) return st::out_of_memory;
  }
  std::memcpy(dest, text, static_cast<size_t>(n));
  *length = static_cast<int16_t>(n);
  *out = dest;
  return 0;
}

// A number as the range record shows it: missing values as "." and a letter.
int32_t format_dbl(double value, char* out16) {
  // Zero for an ordinary number. A plain missing value gives one character, and a lettered one
  // such as A gives the two characters .A.
  char c = host_missing_char(value);
  if (c) {
    out16[0] = '.';
    if (c == '.') return 1;
    out16[1] = c;
    return 2;
  }
  char field[16];
  FormatRequest req;
  req.width = 16;
  req.decimals = 99;
  req.value = &value;
  req.value_length = 8;
  req.out = field;
  req.out_length = 16;
  // A value that cannot be shown in 16 places becomes 16 asterisks, and the range is still handed
  // out rather than failing.
  if (zfmt(&req) == fmtst::no_fit) {
    std::memset(out16, '*', 16);
    return 16;
  }
  // The number stands at the right of its 16-character field, so leading blanks are dropped: 5
  // comes out as one character. The result is neither padded nor terminated; only the returned
  // length says where it ends.
  int32_t i = 0;
  while (i < 16 && field[i] == ' ') ++i;
  std::memcpy(out16, field + i, static_cast<size_t>(16 - i));
  return 16 - i;
}

// The format text of a format reference label, e.g. "COMMA10.2".
int32_t format_fmt(const char* name32, int16_t w, int8_t dec, char* out, int32_t size) {
  std::string name(name32, static_cast<size_t>(wzstrip(name32, 32)));
  int32_t d = dec;
  int16_t info[fmtinfo::kCount] = {};
  bool found = xfrname(host_current_context(), name32, 32, kFormatLookup, info, nullptr) == 0;
  if (w == 0 && d == 0) {
    w = 0;
  } else if (found) {
    if (w < 0 || w == info[fmtinfo::kDefaultWidth]) w = 0, d = 0;
    else if (d < 0 || d == info[fmtinfo::kDefaultDecimals]) d = 0;
  }
  std::string spec = name;
  if (w > 0) spec += std::to_string(w);
  spec += ".";
  if (w > 0 && d > 0) spec += std::to_string(d);
  int32_t n = std::min<int32_t>(size32(spec.size()), size);
  std::memset(out, ' ', static_cast<size_t>(size));
  std::memcpy(out, spec.data(), static_cast<size_t>(n));
  return n;
}

void set_label_text(FormatRange* r, int32_t kind, const char* text, int32_t n) {
  r->label_kind = kind;
  n = std::clamp(n, 0, kRangeLabelSize);
  std::memcpy(r->label, text, static_cast<size_t>(n));
  r->label_length = n;
}

// Handles stored labels that stand for an action instead of a text. The label kind already set in
// the record is kept, so callers set it beforehand. If both bits are on, _SAME_ wins. False means
// that the caller has to store the ordinary label.
bool special_label(FormatRange* r, uint8_t flags) {
  if (flags & 1) return set_label_text(r, r->label_kind, "_SAME_", 6), r->flags |= rangeflag::same, true;
  if (flags & 2) return set_label_text(r, r->label_kind, "_ERROR_", 7), r->flags |= rangeflag::error, true;
  return false;
}

// Fills the label of a range from one stored label entry.
void read_label(Reader& in, FormatRange* r) {
  switch (in.byte()) {
    case 5: {
      r->label_kind = 1;
      uint8_t f = in.byte();
      double v = in.dbl();
      if (!special_label(r, f)) r->label_length = format_dbl(v, r->label);
      break;
    }
    case 6: {
      int16_t n = in.i16();
      const char* t = in.text(n);
      if (in.ok) set_label_text(r, 2, t, n);
      break;
    }
    case 7: {
      r->label_kind = 2;
      uint8_t f = in.byte();
      int16_t n = in.i16();
      const char* t = in.text(n);
      if (in.ok && !special_label(r, f)) set_label_text(r, 2, t, n);
      break;
    }
    // The shorter picture layout stores no separators and no language, so comma and period are
    // filled in here and the prefix is a fixed two characters.
    case 8: {
      int16_t n = in.i16();
      const char* t = in.text(n);
      if (!in.ok) break;
      set_label_text(r, 3, t, n);
      r->multiplier = in.dbl();
      in.take(r->prefix, 2);
      r->prefix_length = 2;
      r->fill = static_cast<char>(in.byte());
      r->dig3sep = ',';
      r->decsep = '.';
      r->no_edit = in.byte() ? 1 : 0;
      break;
    }
    // The longer picture layout. All its fields are read before any is stored, so a record cut
    // short leaves the range's label untouched. Prefix and language carry their own lengths and
    // are clipped to their fields only after the full stored length has been passed over.
    case 12: {
      int16_t n = in.i16();
      const char* t = in.text(n);
      double mult = in.dbl();
      int16_t pn = in.i16();
      const char* prefix = in.text(pn);
      char fill = static_cast<char>(in.byte()), dig3 = static_cast<char>(in.byte());
      char dec = static_cast<char>(in.byte());
      uint8_t no_edit = in.byte(), datetime = in.byte();
      int16_t ln = in.i16();
      const char* language = in.text(ln);
      if (!in.ok) break;
      set_label_text(r, 3, t, n);
      r->multiplier = mult;
      r->prefix_length = std::min<int32_t>(pn, 2);
      std::memcpy(r->prefix, prefix, static_cast<size_t>(r->prefix_length));
      r->fill = fill, r->dig3sep = dig3, r->decsep = dec;
      r->no_edit = no_edit ? 1 : 0;
      // Only kinds 0 to 3 are passed on; a higher stored value is treated as 0.
      r->datetime_kind = datetime <= 3 ? datetime : 0;
      r->language_length = std::min<int32_t>(ln, kRangeLanguageSize);
      std::memcpy(r->language, language, static_cast<size_t>(r->language_length));
      break;
    }
    case 9: {
      char name[32];
      in.take(name, 32);
      int16_t w = in.i16();
      auto dec = static_cast<int8_t>(in.byte());
      if (!in.ok) break;
      r->label_kind = 4;
      r->label_length = format_fmt(name, w, dec, r->label, 45);
      break;
    }
    default:
      break;
  }
}

// With several labels: hands out the next one, stepping the cursor back so
// that the next call gives the same range again.
void set_label(FormatData* d, Reader& in, FormatRange* r) {
  // Take the range at index 4 with three labels; next has already moved the cursor to 5. The first
  // call starts the count at 3, gives label 1 and sets the cursor back to 4. The second skips one
  // label, gives label 2 and steps back again. The third skips two, gives label 3 and leaves the
  // cursor at 5, so the following call moves on.
  if (r->flags & rangeflag::several_labels) {
    int32_t count = in.byte();
    if (d->labels_remaining == 0) {
      d->label_index = 1;
      d->labels_remaining = count;
    }
    // Labels differ in length, so the earlier ones have to be decoded to find the wanted one. They
    // go into a scratch record, which keeps their _SAME_ and _ERROR_ flags out of the real one.
    FormatRange skipped{};
    for (int32_t i = 1; i < d->label_index && in.ok; ++i) read_label(in, &skipped);
    ++d->label_index;
    if (--d->labels_remaining > 0) --d->cursor;
  }
  read_label(in, r);
}

// Translates the flag bits of a stored range into those of the range record; the two sets are
// numbered independently.
uint16_t host_flags(uint8_t f) {
  uint16_t out = 0;
  if (f & 0x04) out |= rangeflag::start_excluded;
  if (f & 0x08) out |= rangeflag::end_excluded;
  if (f & 0x01) out |= rangeflag::low;
  if (f & 0x02) out |= rangeflag::high;
  if (f & 0x10) out |= rangeflag::several_labels;
  return out;
}

Status put_number(FormatData* d, double v, char* buffer, int16_t* len, char** out) {
  char t[16];
  return put_text(d, t, format_dbl(v, t), buffer, len, out);
}

// Decodes one stored range: a kind byte, a flag byte, the bounds in the layout of that kind, then
// the label or label list. LOW and HIGH are written as texts in place of the stored bound, but the
// stored bytes are still read, as the label follows them. An unknown kind gives an empty range
// without a label and status 0.
Status fill_range(FormatData* d, const std::vector<uint8_t>& rec, FormatRange* r) {
  Reader in{rec.data(), rec.size()};
  uint8_t kind = in.byte();
  uint8_t hf = in.byte();
  bool low = hf & 0x01, high = hf & 0x02;
  uint16_t informat = (d->kind == 1 && (d->flags & 0x02)) ? rangeflag::numeric_informat : 0;
  Status s = 0;
  switch (kind) {
    // A numeric interval. From 1 to 5 gives the texts 1 and 5. From 3 to 3, where the eight bytes
    // of both bounds are equal, end shares start's text, the case init_map guards against when
    // freeing.
    case 1: {
      uint8_t a[8], b[8];
      in.take(a, 8);
      in.take(b, 8);
      s = low ? put_text(d, "LOW", 3, r->start_buffer, &r->start_length, &r->start)
              : put_number(d, be::load_double(a), r->start_buffer, &r->start_length, &r->start);
      if (s == 0 && high) s = put_text(d, "HIGH", 4, r->end_buffer, &r->end_length, &r->end);
      else if (s == 0 && std::memcmp(a, b, 8) == 0) r->end_length = r->start_length, r->end = r->start;
      else if (s == 0) s = put_number(d, be::load_double(b), r->end_buffer, &r->end_length, &r->end);
      r->flags |= host_flags(hf) | informat;
      break;
    }
    case 2: {
      double v = in.dbl();
      s = low ? put_text(d, "LOW", 3, r->start_buffer, &r->start_length, &r->start)
              : put_number(d, v, r->start_buffer, &r->start_length, &r->start);
      if (!low) r->end_length = r->start_length, r->end = r->start;
      r->flags |= informat;
      break;
    }
    case 3: {
      int16_t n = in.i16();
      const char* t = in.text(n);
      if (in.ok) s = put_text(d, t, n, r->start_buffer, &r->start_length, &r->start);
      r->end_length = r->start_length, r->end = r->start;
      break;
    }
    // A text interval. Both lengths come first and then both texts, so b has to be read before ta.
    // An end of length 0 without the high flag leaves the end empty.
    case 4: {
      int16_t a = in.i16(), b = in.i16();
      const char* ta = in.text(a);
      const char* tb = in.text(b);
      if (!in.ok) break;
      s = low ? put_text(d, "LOW", 3, r->start_buffer, &r->start_length, &r->start)
              : put_text(d, ta, a, r->start_buffer, &r->start_length, &r->start);
      if (s == 0 && high) s = put_text(d, "HIGH", 4, r->end_buffer, &r->end_length, &r->end);
      else if (s == 0 && b > 0) s = put_text(d, tb, b, r->end_buffer, &r->end_length, &r->end);
      r->flags |= host_flags(hf);
      break;
    }
    case 10: {
      const char* t = in.text(16);
      if (in.ok) s = put_text(d, t, wzstrip(t, 16), r->start_buffer, &r->start_length, &r->start);
      r->end_length = r->start_length, r->end = r->start;
      break;
    }
    // Both bounds are fixed 16-character fields without lengths, so trailing blanks are stripped
    // to find each length. An end that is all blank stays empty.
    case 11: {
      const char* ta = in.text(16);
      const char* tb = in.text(16);
      if (!in.ok) break;
      s = low ? put_text(d, "LOW", 3, r->start_buffer, &r->start_length, &r->start)
              : put_text(d, ta, wzstrip(ta, 16), r->start_buffer, &r->start_length, &r->start);
      if (s == 0 && high) s = put_text(d, "HIGH", 4, r->end_buffer, &r->end_length, &r->end);
      else if (s == 0 && wzstrip(tb, 16) > 0)
        s = put_text(d, tb, wzstrip(tb, 16), r->end_buffer, &r->end_length, &r->end);
      r->flags |= host_flags(hf);
      break;
    }
    default:
      return 0;
  }
  // A label list is a list whatever the range's kind: single values and texts
  // with several labels are handed out once per label as well.
  if (hf & 0x10) r->flags |= rangeflag::several_labels;
  // The several_labels flag must be set by now, since set_label uses it to decide whether a count
  // byte precedes the label.
  if (s == 0) set_label(d, in, r);
  if (s == 0 && !in.ok) s = st::stream_unreadable;
  return s;
}

// The catalog entry type and name of a format name with its prefixes.
void entry_of(const char* name, int32_t n, FileNameBlock* b) {
  // The prefixes choose the entry type and are not part of the entry name: @$AGE becomes AGE of
  // type INFMTC, and $AGE becomes AGE of type FORMATC. The @ is recognised only in front of the $.
  // A name made of prefixes alone ends with length 0, which open_entry answers with not_found.
  int32_t i = 0;
  bool in = n > i && name[i] == '@';
  if (in) ++i;
  bool ch = n > i && name[i] == '$';
  if (ch) ++i;
  const char* type = in ? (ch ? "INFMTC  " : "INFMT   ") : (ch ? "FORMATC " : "FORMAT  ");
  std::memcpy(b->type, type, 8);
  vzmp(name + i, n - i, b->name, 32);
  b->name_length = static_cast<int16_t>(std::min(n - i, 32));
}

// Walks the format catalogs (catalog FORMATS of each library, in the host's
// library order) for the entry of a format name; opens it for reading.
Status open_entry(const char* name, int32_t n, char library[8], HostFile** f) {
  FileNameBlock b{};
  std::memcpy(b.catalog, "FORMATS ", 8);
  entry_of(name, n, &b);
  b.direction = file_read;
  if (b.name_length <= 0) return fmt_st::not_found;
  LibraryInfo info{};
  std::memset(info.name, ' ', 8);
  // The first library whose entry opens wins, so a format in an earlier library hides one of the
  // same name in a later one. On success the file stays open and the caller has to close it;
  // library then holds 8 characters without a terminator.
  while (xhlnxt2(&info) == 0) {
    std::memcpy(b.library, info.name, 8);
    if (xhoopen(&b, f) == 0) {
      std::memcpy(library, info.name, 8);
      return 0;
    }
  }
  return fmt_st::not_found;
}

Status read_block(const char* name, int32_t n, FormatBlock* block) {
  HostFile* f = nullptr;
  char library[8];
  Status s = open_entry(name, n, library, &f);
  if (failed(s)) return fmt_st::host_format;
  std::vector<uint8_t> rec(32767);
  int32_t len = 0, id = 0;
  bool header = false;
  // Record id 1 is the header, 2 a range and 3 the OTHER label; ranges keep their stored order.
  // The loop ends on the first nonzero status, and end of file counts as success only if a header
  // was seen.
  while ((s = xhoread(f, rec.data(), size32(rec.size()), &len, &id)) == 0) {
    std::vector<uint8_t> r(rec.begin(), rec.begin() + len);
    if (id == 1) {
      Reader in{r.data(), r.size()};
      block->type = in.i16(), block->min = in.i16(), block->max = in.i16();
      block->deflt = in.i16(), block->length = in.i16(), block->fuzz = in.dbl();
      block->options = in.byte();
      if (!in.ok) s = st::stream_unreadable;
      header = true;
    } else if (id == 2) {
      block->ranges.push_back(std::move(r));
    } else if (id == 3) {
      block->other = std::move(r);
      block->has_other = true;
    }
    // Needed because the loop condition overwrites s: without this exit the next successful read
    // would hide a damaged header.
    if (failed(s)) break;
  }
  xhoclos(f);
  if (status_is(s, st::end_of_file)) s = header ? 0 : st::stream_unreadable;
  return s;
}

// Deleting the pool releases the range records and long texts handed out by next, so pointers a
// caller still holds become invalid. Clearing the fields makes a second call return at once, and
// makes next answer none_loaded.
Status delete_format(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  auto* d = data_of<FormatData>(self, context);
  if (!d->pool && !d->block) return 0;
  if (d->pool) xmpoold(d->pool);
  delete d->block;
  auto* own = reinterpret_cast<char*>(d) + offsetof(FormatData, fuzz);
  std::memset(own, 0, sizeof(FormatData) - offsetof(FormatData, fuzz));
  return 0;
}

void fill_fields(FormatData* d, const char* name, int32_t n) {
  const FormatBlock& b = *d->block;
  d->fuzz = b.fuzz;
  // OTHER is counted as one more range although it is not in the ranges vector; next depends on
  // this to find it at the last position.
  d->range_count = static_cast<int64_t>(b.ranges.size()) + (b.has_other ? 1 : 0);
  d->default_length = b.deflt, d->max_length = b.max, d->min_length = b.min, d->format_length = b.length;
  // Bits are only ever added, which works because load has called delete_format, and that zeroed
  // flags. Note that 0x08 is set when its option bit is off: option byte 0x05 gives 0x04, 0x08 and
  // 0x10, together 0x1C.
  if (b.options & 0x01) d->flags |= 0x04;
  if (!(b.options & 0x02)) d->flags |= 0x08;
  if (b.options & 0x04) d->flags |= 0x10;
  if (b.options & 0x08) d->flags |= 0x20;
  if (b.options & 0x10) d->flags |= 0x40;
  vzmp(name, n, d->name, 32);
  d->name_length = static_cast<int16_t>(n);
  // Types 20 and 30 are the informat forms of kinds 1 and 2, marked by flag 0x02. A type not
  // listed leaves kind at 0.
  switch (b.type) {
    case 1: d->kind = 1; break;
    case 2: case 3: d->kind = 3; break;
    case 11: d->kind = 2; break;
    case 20: d->kind = 1, d->flags |= 0x02; break;
    case 30: d->kind = 2, d->flags |= 0x02; break;
    default: break;
  }
}

// The name an item gives: a counted text, or a format reference the host
// names. False when it is neither or the reference names nothing.
bool name_of(const AttributeItem& it, std::string* name) {
  if (it.type == ty::text) {
    *name = std::string(it.text_view().substr(0, 32));
    return true;
  }
  if (it.type != ty::i64) return false;
  const char* shown = xfrshow(host_current_context(), it.v.i64);
  if (!shown) return false;
  name->assign(shown, static_cast<size_t>(wzstrip(shown, 32)));
  return true;
}

Status load(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The old format goes first, so a load that fails later leaves the object with no format instead
  // of the previous one.
  Status s = send(self, sel::delete_format);
  if (failed(s)) return s;
  if (count < 1) return fmt_st::bad_name_item;
  std::string name;
  if (items[0].type != ty::i64 && items[0].type != ty::text) return fmt_st::bad_name_item;
  if (!name_of(items[0], &name)) {
    wrmksub({std::to_string(items[0].v.i64)});
    return fmt_st::bad_reference;
  }
  const int32_t n = size32(std::min<size_t>(name.size(), 32));
  // The host is asked before the catalogs. A name it knows itself is refused with host_format, and
  // only its not_found lets the catalog search go ahead; any other status is returned unchanged.
  Status h = xfrname(host_current_context(), name.data(), n, kFormatLookup, nullptr, nullptr);
  if (h == 0) {
    wrmksub({name});
    return fmt_st::host_format;
  }
  if (!status_is(h, fmtst::not_found)) return h;
  auto* d = data_of<FormatData>(self, context);
  auto block = std::make_unique<FormatBlock>();
  s = read_block(name.data(), n, block.get());
  if (s == fmt_st::host_format) wrmksub({name});
  if (s != 0) return s;
  // The pool is made before the block is handed over, so if it cannot be had, the unique_ptr still
  // frees the block and the object stays unloaded.
  d->pool = wmrpc(1024, 1024, 0, nullptr);
  if (!d->pool) return st::out_of_memory;
  d->block = block.release();
  fill_fields(d, name.data(), n);
  return send(self, sel::reset);
}

Status reset(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  auto* d = data_of<FormatData>(self, context);
  d->cursor = 0;
  // Without this, a rewind in the middle of a label list would make the next such list resume at
  // the old label number.
  d->labels_remaining = 0;
  d->label_index = 0;
  return 0;
}

// Hands out one range per call in a record the caller passes back each time. A null pointer makes
// this method allocate the record from the format's pool; a record passed in is emptied and
// reused. At the end the passed record is freed and the item set to null, so a caller that runs to
// iter_end has nothing to release.
Status next(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto* d = data_of<FormatData>(self, context);
  if (!d->pool) return fmt_st::none_loaded;
  AttributeItem* it = nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == kRangeItem) it = &items[i];
  if (!it) return st::bad_item;
  auto* passed = static_cast<FormatRange*>(it->v.ptr);
  if (d->cursor >= d->range_count) {
    if (passed) {
      init_map(d, passed);
      pool_free(d->pool, passed);
    }
    it->type = ty::v64;
    it->v.ptr = nullptr;
    return st::iter_end;
  }
  FormatRange* r = passed;
  if (r) {
    init_map(d, r);
  } else {
    r = static_cast<FormatRange*>(pool_alloc(d->pool, sizeof(FormatRange)));
    if (!r) return st::out_of_memory;
    init_map(d, r);
  }
  // Advanced before the range is decoded, because set_label steps it back by one while labels of
  // this range remain.
  int32_t i = d->cursor++;
  Status s = 0;
  // The cursor has already moved, so equality means that the last position is being served. OTHER
  // has no bounds or flag byte; its record starts directly with the label.
  if (d->cursor == d->range_count && d->block->has_other) {
    std::memcpy(r->start_buffer, "OTHER", 5);
    r->start = r->start_buffer;
    r->start_length = 5;
    r->flags = rangeflag::other;
    Reader in{d->block->other.data(), d->block->other.size()};
    read_label(in, r);
    if (!in.ok) s = st::stream_unreadable;
  } else {
    s = fill_range(d, d->block->ranges[static_cast<size_t>(i)], r);
  }
  // A record allocated in this call is freed again. One the caller passed in is only emptied and
  // stays in the caller's item.
  if (failed(s)) {
    init_map(d, r);
    if (!passed) pool_free(d->pool, r);
    return s;
  }
  it->type = ty::v64;
  it->v.ptr = r;
  return s;
}

// A library or catalog name in its counted form: int16 length, 32 characters.
void put_counted(void* out, const char* text8) {
  auto* p = static_cast<char*>(out);
  // The source is a blank-padded 8-character name without a terminator; WORK padded to 8 gives
  // length 4. The target must have room for 34 bytes.
  int16_t n = static_cast<int16_t>(wzstrip(text8, 8));
  std::memcpy(p, &n, 2);
  vzmp(text8, n, p + 2, 32);
}

struct SearchItems {
  AttributeItem* name = nullptr;
  std::vector<AttributeItem*> outs;
};

// Sorts the items into the format name and the outputs, and follows continuation lists by calling
// itself. It keeps pointers to the caller's own items, so the answers are written straight into
// them. If several name items are given, the last one counts.
void collect(int32_t count, AttributeItem* items, SearchItems* found) {
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == kContinueList) collect(it.v.counted.len, it.p.items, found);
    else if (it.id == attr::format) found->name = &it;
    else found->outs.push_back(&it);
  }
}

void fill_search_outs(const SearchItems& found, const std::string& name, const char* library) {
  for (AttributeItem* it : found.outs) {
    if (it->id == 138 && it->v.ptr) vzmp(name.data(), size32(name.size()), it->v.ptr, 32);
    if (it->id == 305 && it->v.ptr) put_counted(it->v.ptr, library);
    if (it->id == 3551 && it->v.ptr) put_counted(it->v.ptr, "FORMATS ");
    if (it->id == 3552) {
      // An entry written before stamps were kept reports 0.
      double stamp = 0;
      const std::string lib(library, static_cast<size_t>(wzstrip(library, 8)));
      if (failed(host_format_stamp(lib, "FORMATS", name, &stamp))) stamp = 0;
      it->type = ty::dbl;
      it->v.d = stamp;
    }
  }
}

Status search(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto* d = data_of<FormatData>(self, context);
  SearchItems found;
  collect(count, items, &found);
  std::string name;
  if (found.name && !name_of(*found.name, &name)) wrmksub({std::to_string(found.name->v.i64)});
  if (name.empty()) {
    if (!d->pool) return fmt_st::none_loaded;
    name.assign(d->name, static_cast<size_t>(wzstrip(d->name, 32)));
  }
  HostFile* f = nullptr;
  char library[8];
  // The entry is opened only to learn which library holds it and is closed again without being
  // read. If the items give no name, the search is for the format that is loaded.
  if (failed(open_entry(name.data(), size32(name.size()), library, &f))) {
    wrmksub({name});
    return fmt_st::not_found;
  }
  xhoclos(f);
  fill_search_outs(found, name, library);
  return 0;
}

// Permanent unless the format lives in WORK; the catalogs are asked once.
Status permanent(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto* d = data_of<FormatData>(self, context);
  if (!d->pool) return fmt_st::none_loaded;
  // Bit 0x80 is set only after a successful search, so a failed one is tried again on the next
  // request. delete_format clears both bits, so a newly loaded format is looked up afresh.
  if (!(d->flags & 0x80)) {
    char library[34] = {};
    AttributeItem ask[] = {item_text(attr::format, std::string_view(d->name, static_cast<size_t>(wzstrip(d->name, 32)))),
                           item_ptr(attr::library, library)};
    Status s = send(self, sel::search, ask);
    if (failed(s)) return s;
    int16_t n = 0;
    std::memcpy(&n, library, 2);
    d->flags |= 0x80;
    if (!(n == 4 && std::memcmp(library + 2, "WORK", 4) == 0)) d->flags |= 0x01;
  }
  if (count < 1) return st::bad_item;
  items[0].id = attr::permanent;
  items[0].type = ty::flag;
  items[0].p.flag = d->flags & 0x01;
  items[0].status = 0;
  return 0;
}

// The format's pool and block are released before the parent class deletes the object, while its
// data can still be reached. A nonzero status from the parent takes precedence over one from
// delete_format.
Status delete_object(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status f = send(self, sel::delete_format);
  Status p = call_fixed(self, context->parent, sel::delete_, count, items);
  return p != 0 ? p : f;
}

constexpr int32_t at(size_t offset) { return static_cast<int32_t>(offset); }
constexpr int32_t kRO = attraccess::read_only;
// Most entries are read directly from the data at the given offset. Permanent has offset -1
// because its value may first need a catalog search; the accessor in yolfmt answers it.
const AttributeDeclaration kAttributes[] = {
    {138, at(offsetof(FormatData, name_length)), kRO, ty::text, 32, 0, 0},
    {3542, at(offsetof(FormatData, range_count)), kRO, ty::i64, 0, 0, 0},
    {103, at(offsetof(FormatData, kind)), kRO, ty::i32, 0, 0, 0},
    {3546, at(offsetof(FormatData, default_length)), kRO, ty::i32, 0, 0, 0},
    {282, at(offsetof(FormatData, fuzz)), kRO, ty::dbl, 0, 0, 0},
    {824, at(offsetof(FormatData, max_length)), kRO, ty::i32, 0, 0, 0},
    {3547, at(offsetof(FormatData, min_length)), kRO, ty::i32, 0, 0, 0},
    {3549, at(offsetof(FormatData, format_length)), kRO, ty::i32, 0, 0, 0},
    {attr::permanent, -1, kRO, ty::flag, 7, 0, 0},
    {3543, at(offsetof(FormatData, flags)), kRO, ty::flag, 6, 0, 0},
    {2244, at(offsetof(FormatData, flags)), kRO, ty::flag, 5, 0, 0},
    {3479, at(offsetof(FormatData, flags)), kRO, ty::flag, 4, 0, 0},
    {3480, at(offsetof(FormatData, flags)), kRO, ty::flag, 3, 0, 0},
    {3550, at(offsetof(FormatData, flags)), kRO, ty::flag, 2, 0, 0},
    {254, at(offsetof(FormatData, flags)), kRO, ty::flag, 1, 0, 0},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

CntlinState* user_format_cntlin(Object* format) {
  // Every level of an object shares one data block, so the object's own class
  // finds the YOL.FORMAT level's data too.
  return &static_cast<FormatData*>(obj_data(format, format->cls))->cntlin;
}

Status yolfmt(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::load, load, Bind::instance},
      {sel::reset, reset, Bind::instance},
      {sel::next, next, Bind::instance},
      {sel::search, search, Bind::instance},
      {attr::permanent, permanent, Bind::accessor},
      {sel::delete_format, delete_format, Bind::instance},
      {sel::delete_, delete_object, Bind::instance},
      {sel::open_cntlin, nullptr, Bind::declared},
      {sel::write_cntlin, nullptr, Bind::declared},
      {sel::close_cntlin, nullptr, Bind::declared},
      {sel::submit_cntlin, nullptr, Bind::declared},
      {sel::export_map, nullptr, Bind::declared},
  };
  // The cntlin methods and export_map are declared here without a function. bind_cntlin_methods
  // runs only once the class has been set up successfully.
  const Status s = setup_class(request,
      {"YOL", "FORMAT", "YOL.YOL", kModules, kAttributes, sizeof(FormatData), 0}, kMethods);
  if (failed(s)) return s;
  bind_cntlin_methods(request);
  return 0;
}
