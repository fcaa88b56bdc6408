// Document notices: each change of a document's tree is announced to the
// results window (host xamsend, class 8, kind 16, the notice kind as its
// argument) in one big-endian record:
//
//    0 int32 length of the texts and the attached header
//    4 int32 length of the document name
//    8 int32 length of the entry's path text
//   12 int32 the entry's copy number
//   16 int32 length of the second path text (0 when none)
//   20 int32 length of the composed name (0 when none)
//   24 int32 length of the label (0 when none)
//   28 int32 copy number used in the composed name
//   32 int32 position in the directory's display order (1 first, -1 last)
//   36 int32 length of the attached entry header: 120 or 0
//   40 8 zero bytes
//   48 int32 serial of the parent directory (1 for the root)
//   52 4 zero bytes
//   56 the texts: document name, path, second path, composed name, label,
//      entry header; no terminators
//
// The composed name (when a new name is given) is the path up to and
// including its last backslash, the new name, "#" and the copy number.
//
// With no results window listening (host xamlcnt 0) nothing is sent; instead
// a deletion (kind 2) or a change (kind 8) brings the server's results tree up
// to date itself (rd_doc 3314 and 3312).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

namespace docnotice {
constexpr int32_t message_class = 8;
constexpr int32_t document_kind = 16;
constexpr int32_t created = 1;
constexpr int32_t deleted = 2;
constexpr int32_t changed = 8;
constexpr int32_t hidden = 0x4000;
constexpr int32_t shown = 0x8000;
constexpr int32_t fixed_size = 56;
}  // namespace docnotice

struct DocumentNotice {
  int32_t kind = 0;
  std::string_view document;
  std::string_view path;
  const uint8_t* header = nullptr;  // 120 bytes, or none
  std::string_view label;
  int32_t number = 0;
  int32_t position = 0;
  int32_t parent_serial = 1;
  int32_t entry_type = 0;           // for the server's results tree
  std::string_view new_name;        // makes the composed name
  int32_t new_number = 0;
  std::string_view second_path;
};

// A notice kept until the change it announces is committed: it owns its texts.
struct HeldNotice {
  int32_t kind = 0;
  std::string document, path, label, new_name, second_path;
  std::vector<uint8_t> header;
  int32_t number = 0, position = 0, parent_serial = 1, entry_type = 0, new_number = 0;
  DocumentNotice view() const;
};

// The record of a notice as sent.
std::vector<uint8_t> document_notice_record(const DocumentNotice& n);
// Sends the notice (or, with no listener, updates the server's results tree).
Status send_xam_msg(const DocumentNotice& n);
// The short form the document's own opening uses: the root "\" created or
// deleted, with the root header.
void document_notice(int32_t kind, std::string_view document, std::string_view path, const uint8_t* header);
