// The framing of the fuzz inputs that build an item store: a byte of
// switches, then parts, each a byte saying what it is (modulo the number of
// kinds), a big-endian uint16 length and that many bytes (a last part is cut
// to what is left; a later part of a kind replaces an earlier). And the two
// writes every such entry makes: a directory with an information block and
// label, a member of raw bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/stores/itemstore.h"
#include "host/core/status.h"

template <size_t N>
struct InputParts {
  uint8_t switches = 0;
  std::array<std::string_view, N> bytes{};
  std::array<bool, N> given{};
};

// Splits `data` into `kinds` parts (at most 16) as the framing above says.
void split_input_parts(const uint8_t* data, size_t size, size_t kinds, uint8_t* switches, std::string_view* bytes,
                       bool* given);

template <size_t N>
InputParts<N> split_input(const uint8_t* data, size_t size) {
  InputParts<N> p;
  split_input_parts(data, size, N, &p.switches, p.bytes.data(), p.given.data());
  return p;
}

Status open_input_entry(IsHandle parent, std::string_view name, int32_t kind, int32_t access, OpenRecord* record,
                        IsHandle* out);
// A new member of `directory` holding `bytes`.
Status write_input_member(IsHandle directory, std::string_view name, std::string_view bytes);
// The directory `name` of `parent` (made when missing) with the given
// information block and label.
Status make_input_directory(IsHandle parent, std::string_view name, std::string_view info, std::string_view label,
                            IsHandle* out);
