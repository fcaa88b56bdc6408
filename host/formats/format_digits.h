// The digits of a double in the two printed forms every numeric format is
// built from: fixed with a number of decimals ("-12.50") and exponent with a
// number of decimals ("1.25E+03"). Both round the exact binary value, ties to
// even, as the C library's printf does; std::to_chars gives the same bytes at
// a fraction of printf's cost, so it is the path used, and a fixed text whose
// scaled value is a modest whole number is rounded exactly in integers, cheaper
// still. The printf path stays as the reference the fast ones are checked
// against.
#pragma once
#include <cmath>
#include <cstdint>

namespace fmtdigits {
// Room for any text: sign, 309 integer digits, point and up to 98 decimals.
constexpr int32_t kRoom = 512;

// Write into `out` (kRoom characters) and answer the length. Decimals are
// clamped to 0..98. Non-finite values take printf's words ("inf", "NAN").
int32_t fixed(double value, int32_t decimals, char* out);
int32_t exponent(double value, int32_t decimals, char* out);

// |value|·10^decimals rounded to a whole number exactly as `fixed` rounds it
// (ties to even on the binary value), when decimals are 0..22 and the result
// is below 2^49; false otherwise, and always on the printf path.
bool scaled_whole(double value, int32_t decimals, uint64_t* whole);

// The powers of ten a double holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int32_t kMostScaledDecimals = 22;
// Below this a scaled value's spacing is at most 1/8, so 0.5 lies on its grid.
inline constexpr double kScaledLimit = 0x1p49;

// scaled_whole's rounding, for a finite magnitude and decimals 0..22, with no
// regard to the printf switch: the caller checks those. The product p is
// rounded, but its fraction p - n is exact and the error of p is at most half
// its spacing: only a fraction of exactly one half can round either way, and
// then the exact error (fma) decides.
inline bool round_scaled(double magnitude, int32_t decimals, uint64_t* whole) {
  const double scaled = magnitude * kExactPowers[decimals];
  if (!(scaled < kScaledLimit)) return false;
  double n = std::nearbyint(scaled);
  if (std::fabs(scaled - n) == 0.5) {
    const double error = std::fma(magnitude, kExactPowers[decimals], -scaled);
    if (error != 0) n = error > 0 ? scaled + 0.5 : scaled - 0.5;
  }
  *whole = static_cast<uint64_t>(n);
  return true;
}
// Room for a scaled text: a sign, 23 digits and a point (the whole number is
// below 2^49, the decimals at most 22).
constexpr int32_t kScaledRoom = 32;
// The fixed text of a whole number of units of 10^-decimals ("-12.50" from
// 1250 and 2, "0.05" from 5 and 2), written into `out`; answers its length.
int32_t scaled_text(bool negative, uint64_t whole, int32_t decimals, char* out);
// The same text written to end just before `end` (kScaledRoom characters
// before it are free); answers where it starts.
char* scaled_text_before(bool negative, uint64_t whole, int32_t decimals, char* end);

// For tests: true makes both go through printf, the reference.
void use_reference(bool on);
// Whether printf is in use: a faster path of a caller steps aside then too.
bool reference_in_use();
}  // namespace fmtdigits
