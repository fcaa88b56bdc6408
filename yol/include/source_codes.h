// The elements of a source listing that every writer and reader of one
// shares: the layout controls among the words, the options of yolsrc, the
// part a template's `source` is asked for, and the store cells yolsrc fills.
#pragma once
#include <cstdint>

// Layout controls understood by a source writer.
namespace srcctl {
constexpr int32_t end_statement = -1;
constexpr int32_t end_line = -2;
constexpr int32_t indent = -3;
constexpr int32_t outdent = -4;
constexpr int32_t join = -5;  // no blank before the next word
}  // namespace srcctl

// Options of yolsrc.
namespace srcopt {
constexpr int32_t follow_links = 0x1;  // follow a chain of links and write the template it ends at
constexpr int32_t report_store = 0x2;  // message 336 for the master store or a store read only
constexpr int32_t empty_line = 0x4;    // end with an empty line
}  // namespace srcopt

namespace srcpart {
constexpr int32_t heading = 596;  // the part: the heading statements; 0 the body
}  // namespace srcpart

// A store cell: an int16 length followed by the characters, at most 8 for a
// library and 32 for a member.
constexpr int32_t kSourceLibraryCell = 2 + 8;
constexpr int32_t kSourceMemberCell = 2 + 32;
