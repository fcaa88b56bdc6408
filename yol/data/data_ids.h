// The statuses of the data objects (their selectors and attribute ids are in
// host/core/ids.def).
#pragma once
#include <cstdint>

#include "host/core/status.h"

namespace datastatus {
constexpr Status no_name = st::make(0x80122006u);            // no unique column name could be made
constexpr Status bad_type = st::make(0x80122008u);           // unknown value type, or a counter of another type
constexpr Status two_sources = st::make(0x80122009u);        // two source or two offset attributes
constexpr Status both_sizes = st::make(0x8012200Au);         // rows per buffer and buffer size both set
constexpr Status no_column = st::make(0x8012200Cu);          // column number too large or name not found
constexpr Status wrong_state = st::make(0x8012200Eu);        // a method called in the wrong progress state
constexpr Status stored_bad = st::make(0x801221C2u);         // stored object unreadable
constexpr Status not_written = st::make(0x801221C3u);        // stored object not written
constexpr Status length_cut = st::make(0x001222BBu);         // warning: a length cut to 32767
constexpr Status scalars_failed = st::make(0x8000801Fu);     // scalar collection or scalar refused
constexpr Status no_memory = st::make(0x8000801Eu);          // object layer: no memory
constexpr Status needs_length = st::make(0x80008021u);       // a text type without a length
constexpr Status fixed_text_width = st::make(0x8000802Au);   // fixed-buffer text of width 0
constexpr Status unknown_transfer = -25;                     // term_transfer of an unknown record
}  // namespace datastatus
