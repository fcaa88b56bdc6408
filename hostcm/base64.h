// Base64 with the standard alphabet and "=" padding. The encoder can break its
// text into lines of 76 characters; the decoder is lenient about what it skips.
#pragma once
#include <array>
#include <cstdint>

// The 64 characters of the alphabet and a terminating zero.
inline constexpr char base64tab[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position of each alphabet character; 255 for every other byte.
inline constexpr std::array<uint8_t, 256> base64idx = [] {
  std::array<uint8_t, 256> index{};
  for (auto& v : index) v = 255;
  for (uint8_t i = 0; i < 64; ++i) index[static_cast<uint8_t>(base64tab[i])] = i;
  return index;
}();

// Encodes count bytes into buffer. Without line mode the text is exactly the
// standard encoding, neither broken nor terminated, and needs 4 * groups bytes
// (groups = (count + 2) / 3). In line mode a line feed follows every 76
// characters, another one the last group, then a terminating zero: it needs
// 4g + 4g / 76 + 2 bytes. *out_length gets the characters written, line feeds
// included, the zero not. Answers 0, or -1 without writing when an argument is
// null or negative or the buffer is too small.
int32_t encode_base64(const void* bytes, int32_t count, char* buffer, int32_t buffer_size,
                      int32_t* out_length, int32_t line_mode);

// Decodes text in groups of four significant characters. Line feeds, carriage
// returns, blanks and tabs are skipped; any other byte outside the alphabet
// and "=" is skipped too but makes the result -1, while decoding goes on. A
// padded group ends decoding, as does a misplaced "="; an unfinished group at
// the end is dropped. The buffer must hold length / 4 * 3 + 4 bytes. *out_count
// gets the bytes written. Answers 0, or -1 for a null argument, a buffer too
// small (nothing written) or a foreign byte met.
int32_t decode_base64(const char* text, int32_t length, void* buffer, int32_t buffer_size,
                      int32_t* out_count);
