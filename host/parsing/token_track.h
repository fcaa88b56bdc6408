// A token track: text pushed onto it is read back one token at a time by the
// host's option parsers (xxrpars reads file options from one). A track is
// made, prepared, filled with xttpsh and read with xttknx; the token last read
// is the one a parser starts from.
#pragma once
#include <string_view>

#include "host/core/status.h"
#include "host/parsing/tokens.h"

namespace track_st {
constexpr Status no_memory = st::make(0x80000803u);   // the track could not be made
constexpr Status not_ready = st::make(0x8001F8C5u);   // used before xttpshi prepared it
}  // namespace track_st

struct TokenTrack;

// Makes an empty track (*track is null on failure).
Status xtrakcp(TokenTrack** track);
// Prepares a track for reading: forgets any text and token it held.
Status xttpshi(TokenTrack* track);
// Pushes text onto the end of a prepared track.
Status xttpsh(TokenTrack* track, std::string_view text);
// Reads the next token; it stays the current one until the next read. At the
// end the token's kind is TokenKind::end.
Status xttknx(TokenTrack* track);
// The token last read (kind end before any read).
const Token& xttcur(const TokenTrack* track);
// Frees a track (null is allowed).
void xtrakfr(TokenTrack* track);
