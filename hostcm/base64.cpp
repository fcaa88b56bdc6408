/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. Each direction
 * checks its arguments and buffer size before it writes anything, then loops over the input and
 * leaves a single group to a helper. The encoder counts columns to place line feeds; the decoder
 * collects four values before it converts them, so skipped bytes may stand inside a group.
 */
#include "hostcm/base64.h"

namespace {
constexpr int32_t kLineLength = 76;
// Must differ from the values 0 to 63 and from 255, which the decoder takes as a byte to skip.
constexpr uint8_t kPad = 255 - 1;  // marks "=" in a group being decoded

// Packs up to three bytes into 24 bits and cuts them into four 6-bit indexes. The single byte 0x4D
// gives indexes 19 and 16, then two pads: TQ==.
void encode_group(const uint8_t* in, int32_t n, char* out) {
  uint32_t v = uint32_t{in[0]} << 16;
  if (n > 1) v |= uint32_t{in[1]} << 8;
  if (n > 2) v |= in[2];
  out[0] = base64tab[(v >> 18) & 63];
  out[1] = base64tab[(v >> 12) & 63];
  out[2] = n > 1 ? base64tab[(v >> 6) & 63] : '=';
  out[3] = n > 2 ? base64tab[v & 63] : '=';
}

bool is_skipped(uint8_t c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// Bytes of a complete group of four, and whether decoding goes on after it:
// a padded group gives 1 or 2 bytes and ends; a misplaced "=" gives none.
int32_t decode_group(const uint8_t q[4], uint8_t* out, bool* more) {
  *more = false;
  if (q[0] == kPad || q[1] == kPad) return 0;
  out[0] = static_cast<uint8_t>(q[0] << 2 | q[1] >> 4);
  // A pad in third place must be followed by another; otherwise the byte already stored in out[0]
  // is not counted.
  if (q[2] == kPad) return q[3] == kPad ? 1 : 0;
  out[1] = static_cast<uint8_t>(q[1] << 4 | q[2] >> 2);
  if (q[3] == kPad) return 2;
  out[2] = static_cast<uint8_t>(q[2] << 6 | q[3]);
  *more = true;
  return 3;
}
}  // namespace

int32_t encode_base64(const void* bytes, int32_t count, char* buffer, int32_t buffer_size,
                      int32_t* out_length, int32_t line_mode) {
  if (!bytes || !buffer || !out_length || count < 0) return -1;
  int64_t groups = (int64_t{count} + 2) / 3;
  // In 64 bits, so a large count cannot overflow. In line mode 57 bytes make 19 groups: 76
  // characters, the line feed of the full line, the closing line feed and the zero, 79 in all.
  int64_t need = 4 * groups + (line_mode ? 4 * groups / kLineLength + 2 : 0);
  if (need > buffer_size) return -1;
  const auto* in = static_cast<const uint8_t*>(bytes);
  char* out = buffer;
  int32_t column = 0;
  for (int32_t done = 0; done < count; done += 3) {
    encode_group(in + done, count - done < 3 ? count - done : 3, out);
    out += 4;
    column += 4;
    // The column grows by 4 and 76 is a multiple of 4, so the equality is always met at a full
    // line.
    if (line_mode && column == kLineLength) {
      *out++ = '\n';
      column = 0;
    }
  }
  if (line_mode) *out++ = '\n';
  *out_length = static_cast<int32_t>(out - buffer);
  // Stored after the length was taken, so the zero is not counted.
  if (line_mode) *out = '\0';
  return 0;
}

int32_t decode_base64(const char* text, int32_t length, void* buffer, int32_t buffer_size,
                      int32_t* out_count) {
  if (!text || !buffer || !out_count || length < 0) return -1;
  if (int64_t{length} / 4 * 3 + 4 > buffer_size) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t written = 0;
  int32_t result = 0;
  uint8_t q[4];
  int32_t held = 0;
  bool more = true;
  for (int32_t i = 0; i < length && more; ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    // The pad is tested first because base64idx holds 255 for it, which would skip it as a foreign
    // byte.
    uint8_t v = c == '=' ? kPad : base64idx[c];
    if (v == 255) {
      if (!is_skipped(c)) result = -1;
      continue;
    }
    q[held++] = v;
    if (held == 4) {
      written += decode_group(q, out + written, &more);
      held = 0;
    }
  }
  *out_count = written;
  return result;
}
