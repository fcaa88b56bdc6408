// Stored-format values from the item store, and the one replay of a stored
// format into a control data set's record buffer.
#include "yol/formats/format_stream_values.h"

#include <algorithm>
#include <cstring>

namespace {
// Skipped bytes are read into a stack buffer of this size, so it bounds stack use rather than the
// length that can be skipped.
constexpr int32_t kSkipChunk = 4096;

// A counted text into a field of `width`: cut to it, padded with blanks.
Status read_text(StoredValues& v, char* field, int32_t width) {
  int32_t count = 0;
  Status s = v.read_i32(&count);
  if (s != 0) return s;
  if (count < 0) return st::stream_unreadable;
  // The kept part never exceeds the field, while the skip below still consumes the whole stored
  // text, so the next value starts in the right place. A LABEL stored with count 50 keeps 40 bytes
  // and skips 10.
  const int32_t kept = std::min(count, width);
  s = v.read_bytes(field, kept);
  if (s == 0 && count > kept) s = v.skip_bytes(count - kept);
  // Runs after a failed read too; a count of 0 leaves the field all blanks.
  std::memset(field + kept, ' ', static_cast<size_t>(width - kept));
  return s;
}

void zeros_to_blanks(char* field, size_t size) { std::replace(field, field + size, '\0', ' '); }

Status read_char(StoredValues& v, char* out) {
  uint8_t b = 0;
  Status s = v.read_byte(&b);
  *out = static_cast<char>(b);
  return s;
}

Status read_header(StoredValues& v, CntlinRecord* r, int32_t* rows) {
  int64_t version = 0;
  int16_t lengths[4] = {};
  Status s = v.read_i64(&version);
  // The array order is the stored order MIN, MAX, DEFAULT, LENGTH. Once a read fails the remaining
  // ones are passed over and their lengths stay 0.
  for (int16_t& n : lengths)
    if (s == 0) s = v.read_i16(&n);
  if (s == 0) s = v.read_double(&r->fuzz);
  if (s == 0) s = read_char(v, &r->type);
  if (s == 0) s = v.read_i32(rows);
  r->min = lengths[0], r->max = lengths[1], r->deflt = lengths[2], r->length = lengths[3];
  return s;
}

Status read_row(StoredValues& v, CntlinRecord* r) {
  uint8_t noedit = 0;
  Status s = read_text(v, r->start, sizeof r->start);
  if (s == 0) s = read_text(v, r->end, sizeof r->end);
  if (s == 0) s = read_text(v, r->label, sizeof r->label);
  if (s == 0) s = v.read_double(&r->mult);
  // read_text pads only the 2 bytes it is given, so the field is blanked in full first. The record
  // is reused for each row, and the same holds for fill, where one byte is read.
  std::memset(r->prefix, ' ', sizeof r->prefix);
  if (s == 0) s = read_text(v, r->prefix, 2);
  std::memset(r->fill, ' ', sizeof r->fill);
  if (s == 0) s = read_char(v, &r->fill[0]);
  if (s == 0) s = v.read_byte(&noedit);
  if (s == 0) s = read_char(v, &r->sexcl);
  if (s == 0) s = read_char(v, &r->eexcl);
  if (s == 0) s = read_text(v, r->hlo, sizeof r->hlo);
  if (s == 0) s = read_char(v, &r->decsep);
  if (s == 0) s = read_char(v, &r->dig3sep);
  if (s == 0) s = read_text(v, r->datatype, sizeof r->datatype);
  if (s == 0) s = read_text(v, r->language, sizeof r->language);
  if (s != 0) return s;
  // Reached only when the whole row was read. The prefix is limited to the 2 bytes that read_text
  // filled.
  for (auto [field, size] : {std::pair{r->start, sizeof r->start},
                             {r->end, sizeof r->end},
                             {r->label, sizeof r->label},
                             {r->prefix, size_t{2}},
                             {r->hlo, sizeof r->hlo}})
    zeros_to_blanks(field, size);
  r->noedit = noedit;
  return 0;
}
}  // namespace

Status MemberValues::read_bytes(void* destination, int32_t count) {
  if (count <= 0) return 0;
  return short_at_end(xysread(member_, "*c", count, destination));
}

Status MemberValues::skip_bytes(int32_t count) {
  char chunk[kSkipChunk];
  // A skip of 10000 bytes reads 4096, 4096 and then 1808; the first failing read ends it.
  while (count > 0) {
    const int32_t n = std::min(count, kSkipChunk);
    Status s = read_bytes(chunk, n);
    if (s != 0) return s;
    count -= n;
  }
  return 0;
}

Status replay_stored_format(StoredValues& values, CntlinRecord* record, const std::function<Status()>& write_row) {
  int32_t rows = 0;
  Status s = read_header(values, record, &rows);
  if (s != 0) return s;
  if (rows < 0) return st::stream_unreadable;
  for (int32_t i = 0; i < rows; ++i) {
    // The header values stay in the record and are repeated with each row, while read_row replaces
    // the range values.
    s = read_row(values, record);
    if (s == 0) s = write_row();
    // Only failures stop the replay. A note from write_row lets the next row go on, and the last
    // row's status is the answer.
    if (failed(s)) return s;
  }
  return s;
}
