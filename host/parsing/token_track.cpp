// Token tracks (see token_track.h): a tokenizer fed by pushes.
#include "host/parsing/token_track.h"

#include <memory>
#include <new>

#include "host/core/faults.h"

struct TokenTrack {
  std::unique_ptr<Tokenizer> tokens;  // null until prepared
  int32_t line = 1;
};

Status xtrakcp(TokenTrack** track) {
  *track = nullptr;
  // A track is an allocation like any pool block, so tests can make it fail.
  if (faults::next_fails(faults::Site::pool_allocation)) return track_st::no_memory;
  *track = new (std::nothrow) TokenTrack;
  return *track ? 0 : track_st::no_memory;
}

Status xttpshi(TokenTrack* track) {
  if (faults::next_fails(faults::Site::pool_allocation)) return track_st::no_memory;
  track->tokens = std::make_unique<Tokenizer>();
  track->line = 1;
  return 0;
}

Status xttpsh(TokenTrack* track, std::string_view text) {
  if (!track->tokens) return track_st::not_ready;
  // Each push starts on a line of its own, so two pushes never join one word.
  track->tokens->append(text, token_position(track->line++, 1));
  return 0;
}

Status xttknx(TokenTrack* track) {
  if (!track->tokens) return track_st::not_ready;
  track->tokens->next();
  return 0;
}

const Token& xttcur(const TokenTrack* track) {
  static const Token kNone;
  return track->tokens ? track->tokens->current() : kNone;
}

void xtrakfr(TokenTrack* track) { delete track; }
