/*
 * Turns statement text into tokens on demand and offers this both as the Tokenizer class and as
 * free functions that fall back on one shared current tokenizer. Reading goes through peek, which
 * lexes into a queue and stores with each token the lexer state before it; next moves the front of
 * that queue into the current token. Those stored states are what let mark, reset and rescan go
 * back and lex the same text again under changed settings. Text is only ever appended, by a caller
 * or by the feed when the lexer runs dry, so offsets stay valid for the tokenizer's life. Options
 * and token characters act when a token is lexed, so a change does not reach tokens already queued
 * until they are rescanned.
 */
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/parsing/names.h"
#include "host/parsing/tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
constexpr size_t npos = std::string_view::npos;

// Pairs of special characters that form one token unless either is a token character.
constexpr std::string_view kJoined[] = {"<=", ">=", "=<", "=>", "^=", "~=", "!=", "<>", "><", "**", "||", "!!"};

// These tests compare plain characters, so the result does not depend on the locale and bytes
// above 127 need no cast.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bytes above 127 belong to words so that multi-byte letters stay in one token.
bool starts_word(char c) { return is_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool continues_word(char c) { return starts_word(c) || is_digit(c); }

// Checks the bound first, so callers may probe one or two places past the end of the text.
bool at(std::string_view text, size_t i, char c) { return i < text.size() && text[i] == c; }

// The quoted string whose opening quote is at `start`: the offset after its
// closing quote, or npos when it is not closed. Its value goes to `value`.
size_t quoted_end(std::string_view text, size_t start, std::string* value) {
  // Example: for 'it''s' the quote at offset 3 is followed by another, so one quote goes to the
  // value and both are passed; the quote at offset 6 stands alone, so the answer is 7 and the
  // value is it's. When the string is not closed, the value already holds the rest of the text.
  const char quote = text[start];
  for (size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      if (value) value->push_back(text[i]);
      continue;
    }
    if (!at(text, i + 1, quote)) return i + 1;
    if (value) value->push_back(quote);
    ++i;
  }
  return npos;
}

// The comment whose "/*" is at `start`: the offset after its "*/", or npos.
size_t comment_end(std::string_view text, size_t start) {
  size_t close = text.find("*/", start + 2);
  return close == npos ? npos : close + 2;
}

bool starts_comment(std::string_view text, size_t i) { return at(text, i, '/') && at(text, i + 1, '*'); }
}  // namespace

// ---- Token ----

bool Token::is_word(std::string_view word) const {
  if (kind != TokenKind::word || text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (upper_char(text[i]) != upper_char(word[i])) return false;
  return true;
}

std::string Token::upper() const {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(), upper_char);
  return out;
}

// ---- Regions ----

std::vector<TextRegion> text_regions(std::string_view text) {
  // Walks the text once. Code is not stored as it is met: code_start remembers where it began, and
  // close_code emits it when a quote, a comment or the end of the text comes. For a='x' this gives
  // code at 0 with length 2, then single_quoted at 2 with length 3.
  std::vector<TextRegion> regions;
  size_t code_start = 0;
  auto close_code = [&](size_t end) {
    // An empty stretch is left out, so two quoted parts side by side have no zero-length code
    // region between them.
    if (end > code_start) regions.push_back({RegionKind::code, code_start, end - code_start});
  };
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    size_t end = npos;
    RegionKind kind = RegionKind::code;
    if (c == '\'' || c == '"') {
      end = quoted_end(text, i, nullptr);
      kind = c == '\'' ? RegionKind::single_quoted : RegionKind::double_quoted;
    } else if (starts_comment(text, i)) {
      end = comment_end(text, i);
      kind = RegionKind::comment;
    } else {
      ++i;
      continue;
    }
    close_code(i);
    // An unclosed quote or comment takes the rest of the text, which keeps the regions free of
    // gaps.
    if (end == npos) end = text.size();
    regions.push_back({kind, i, end - i});
    i = code_start = end;
  }
  close_code(text.size());
  return regions;
}

// ---- Tokenizer: input ----

Tokenizer::Tokenizer(std::string_view text, int32_t position) { append(text, position); }

void Tokenizer::append(std::string_view text, int32_t position) {
  // A queued end of input is no longer the end.
  if (!ahead_.empty() && ahead_.back().second.kind == TokenKind::end) ahead_.pop_back();
  // A line end keeps the last token of one piece apart from the first of the next.
  if (!text_.empty()) text_.push_back('\n');
  // The chunk's offset is taken after the separating line end was added, so it names the first
  // byte of the new piece.
  chunks_.push_back({text_.size(), position_line(position), position_column(position)});
  text_.append(text);
}

void Tokenizer::enter_chunk(LexState& state) const {
  // state.chunk is the index of the next chunk to enter, not of the one being read. On reaching a
  // chunk's first byte, line and column are replaced by the chunk's own, which also discards the
  // line counted for the separator added by append.
  while (state.chunk < chunks_.size() && state.offset >= chunks_[state.chunk].offset) {
    state.line = chunks_[state.chunk].line;
    state.column = chunks_[state.chunk].column;
    ++state.chunk;
  }
}

bool Tokenizer::have_input(LexState& state) {
  enter_chunk(state);
  // Loops because the feed may answer with empty text. Once it has given a reason for ending,
  // ended_ keeps that reason and the feed is not called again; text added later through append is
  // still read.
  while (state.offset >= text_.size()) {
    if (!feed_ || ended_ != FeedResult::text) return false;
    std::string more;
    int32_t position = token_position(1, 1);
    FeedResult result = feed_(&more, &position);
    if (result != FeedResult::text) {
      ended_ = result;
      return false;
    }
    append(more, position);
    enter_chunk(state);
  }
  return true;
}

void Tokenizer::advance(LexState& state, size_t count) {
  for (size_t i = 0; i < count && state.offset < text_.size(); ++i) {
    // Moves byte by byte, since each one may be a line end or the start of a chunk. The column may
    // grow past 255 here; token_position does the clipping.
    if (text_[state.offset++] == '\n') {
      if (state.line < kLastPositionLine) ++state.line;
      state.column = 1;
    } else {
      ++state.column;
    }
    enter_chunk(state);
  }
}

// ---- Tokenizer: lexing ----

void Tokenizer::skip_blanks(LexState& state, Token& token) {
  while (have_input(state)) {
    const size_t i = state.offset;
    const char c = text_[i];
    if (is_blank(c)) {
      advance(state, 1);
    } else if (starts_comment(text_, i)) {
      size_t end = comment_end(text_, i);
      if (end == npos) {
        // The flaw is put on the token that follows the comment, often the end token. Its position
        // must be taken before advance moves the state past the comment.
        token.flaw = TokenFlaw::unclosed_comment;
        token.flaw_position = token_position(state.line, state.column);
        end = text_.size();
      }
      advance(state, end - i);
    } else if (c == '*' && state.statement_start && statement_comments_) {
      // A statement comment runs to its semicolon; quotes inside do not count.
      size_t semicolon = text_.find(';', i);
      // statement_start is left true, so another "*" comment may follow directly after the
      // semicolon.
      advance(state, semicolon == npos ? text_.size() - i : semicolon + 1 - i);
    } else {
      return;
    }
    token.blank_before = true;
  }
}

Token Tokenizer::lex(LexState& state) {
  Token token;
  skip_blanks(state, token);
  token.position = token_position(state.line, state.column);
  token.offset = state.offset;
  // The early return leaves statement_start as it was, so text appended later still begins a
  // statement if the last token read was a semicolon.
  if (!have_input(state)) return token;  // TokenKind::end
  const char c = text_[state.offset];
  const size_t i = state.offset;
  // The order of the tests decides the kind: ".5" is a number but a "." without a digit after it
  // is special, and "%" begins a word only when a word character other than a digit follows.
  // "12ab" gives the number 12 and then the word ab.
  if (c == '\'' || c == '"')
    lex_string(state, token);
  else if (is_digit(c) || (c == '.' && i + 1 < text_.size() && is_digit(text_[i + 1])))
    lex_number(state, token);
  else if (starts_word(c) || (c == '%' && i + 1 < text_.size() && starts_word(text_[i + 1])))
    lex_word(state, token);
  else
    lex_special(state, token);
  // Measured in source bytes, so it includes the quotes and the N of a name literal, which the
  // token's text does not.
  token.length = state.offset - token.offset;
  state.statement_start = token.ends_statement();
  return token;
}

void Tokenizer::lex_string(LexState& state, Token& token) {
  token.kind = TokenKind::string;
  token.quote = text_[state.offset];
  size_t end = quoted_end(text_, state.offset, &token.text);
  if (end == npos) {
    token.flaw = TokenFlaw::unclosed_string;
    token.flaw_position = token.position;
    end = text_.size();
  }
  advance(state, end - state.offset);
  if (token.flaw != TokenFlaw::none || token.text.empty() || !option(tokopt::name_literals)) return;
  // A name literal: the N must end the token, or it would begin a word.
  const size_t n = state.offset;
  // 'Sales'n becomes one word with the text Sales, whereas 'Sales'name stays a string followed by
  // the word name.
  if ((at(text_, n, 'n') || at(text_, n, 'N')) && !(n + 1 < text_.size() && continues_word(text_[n + 1]))) {
    token.kind = TokenKind::word;
    token.literal = true;
    token.quote = 0;
    advance(state, 1);
  }
}

void Tokenizer::lex_number(LexState& state, Token& token) {
  const size_t start = state.offset;
  size_t i = start;
  bool whole = true;
  while (i < text_.size() && is_digit(text_[i])) ++i;
  // A point belongs to the number only when a digit follows it: "1." gives the number 1 and then
  // the special ".".
  if (at(text_, i, '.') && i + 1 < text_.size() && is_digit(text_[i + 1])) {
    whole = false;
    for (++i; i < text_.size() && is_digit(text_[i]);) ++i;
  }
  bool negative_exponent = false;
  if (at(text_, i, 'e') || at(text_, i, 'E')) {
    // The exponent is tried with a second index, and i moves only if a digit is found. "2e"
    // therefore gives the integer 2 and leaves e to begin a word.
    size_t j = i + 1;
    if (at(text_, j, '+') || at(text_, j, '-')) negative_exponent = text_[j++] == '-';
    if (j < text_.size() && is_digit(text_[j])) {
      whole = false;
      for (i = j; i < text_.size() && is_digit(text_[i]);) ++i;
    }
  }
  token.kind = TokenKind::number;
  token.text = text_.substr(start, i - start);
  token.integer = whole;
  // from_chars does not take a leading "."; the value is the same with a "0" before it.
  std::string digits = token.text.front() == '.' ? "0" + token.text : token.text;
  double value = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars leaves the value untouched when it is out of range, so it is set here: 1e400
  // becomes HUGE_VAL and 1e-400 becomes 0.
  if (result.ec == std::errc::result_out_of_range) value = negative_exponent ? 0.0 : HUGE_VAL;
  token.number = value;
  advance(state, i - start);
}

void Tokenizer::lex_word(LexState& state, Token& token) {
  const size_t start = state.offset;
  // The first character was accepted by lex and is not tested again; it may be a "%", which
  // continues_word would refuse.
  size_t i = start + 1;
  while (i < text_.size() && continues_word(text_[i])) ++i;
  token.kind = TokenKind::word;
  token.text = text_.substr(start, i - start);
  advance(state, i - start);
}

void Tokenizer::lex_special(LexState& state, Token& token) {
  const size_t i = state.offset;
  size_t length = 1;
  if (i + 1 < text_.size()) {
    std::string_view pair(text_.data() + i, 2);
    // Both characters must be free to join: with "=" among the token characters, "<=" is read as
    // "<" and then "=".
    bool joinable = token_characters_.find(pair[0]) == std::string::npos &&
                    token_characters_.find(pair[1]) == std::string::npos;
    if (joinable && std::find(std::begin(kJoined), std::end(kJoined), pair) != std::end(kJoined)) length = 2;
  }
  token.kind = TokenKind::special;
  token.text = text_.substr(i, length);
  advance(state, length);
}

// ---- Tokenizer: reading ----

const Token& Tokenizer::peek(size_t ahead) {
  // Lexes only as far as asked and never past an end token, so asking for a place beyond the end
  // answers the end token. The reference points into the queue and holds only until that token is
  // taken or the queue is cleared.
  while (ahead_.size() <= ahead) {
    if (!ahead_.empty() && ahead_.back().second.kind == TokenKind::end) break;
    LexState before = lex_;
    Token token = lex(lex_);
    ahead_.emplace_back(before, std::move(token));
  }
  return ahead_.size() > ahead ? ahead_[ahead].second : ahead_.back().second;
}

const Token& Tokenizer::next() {
  peek(0);
  // The state before the token is kept for rescan(1) and must be copied before the queue entry is
  // popped.
  before_current_ = ahead_.front().first;
  have_before_ = true;
  current_ = std::move(ahead_.front().second);
  ahead_.pop_front();
  // Flaws are counted when a token is taken, so looking ahead does not bring the error limit
  // nearer.
  if (current_.flaw != TokenFlaw::none) ++errors_;
  if (option(tokopt::recording) && current_.kind != TokenKind::end) record(current_);
  return current_;
}

void Tokenizer::record(const Token& token) {
  const size_t end = token.offset + token.length;
  if (!record_.started) {
    // With a single token before_last equals the start, so leaving out the last token gives an
    // empty text.
    record_ = {true, token.offset, end, token.offset};
    return;
  }
  // Example: for "a b ;" the three tokens end at 1, 3 and 5. Afterwards to is 5 and before_last is
  // 3, so the whole record is "a b ;" and without the last token it is "a b".
  record_.before_last = record_.to;
  record_.to = end;
}

std::string_view Tokenizer::recorded(bool drop_last) const {
  if (!record_.started) return {};
  // The result is a view into the tokenizer's text, so it must be used or copied before more text
  // is appended, which reading ahead can also cause through the feed.
  return source(record_.from, drop_last ? record_.before_last : record_.to);
}

Status Tokenizer::rescan(int32_t back) {
  if (back < 0 || back > 1) return tokst::bad_option;
  // The start state serves once. If none is held, because nothing was taken yet or a reset came
  // between, back 1 only drops the tokens read ahead.
  if (back == 1 && have_before_) {
    ahead_.clear();
    lex_ = before_current_;
    current_ = Token{};
    have_before_ = false;
    return 0;
  }
  reset(mark());
  return 0;
}

int32_t Tokenizer::what_follows() {
  // Tested before peek, so at the limit no more text is lexed or asked of the feed. A limit of 0
  // stops at once.
  if (errors_ >= error_limit_) return follows::stopped;
  if (peek().kind != TokenKind::end) return follows::token;
  // Without a feed ended_ stays FeedResult::text, which is answered as end_of_input.
  return ended_ == FeedResult::end_of_step ? follows::end_of_step : follows::end_of_input;
}

// The position to come back to is that of the first unread token. lex_ already stands behind the
// whole queue, so it serves only when the queue is empty.
Tokenizer::Mark Tokenizer::mark() const { return {ahead_.empty() ? lex_ : ahead_.front().first, current_}; }

// Only the reading position and the current token go back. Text already fed is kept and lexed
// again; the settings, the record and the error count are not undone.
void Tokenizer::reset(const Mark& mark) {
  ahead_.clear();
  have_before_ = false;
  lex_ = mark.lex;
  current_ = mark.current;
}

std::string_view Tokenizer::source(size_t from, size_t to) const {
  std::string_view all(text_);
  // from is clipped first because std::clamp needs a lower bound no greater than the upper one. An
  // end before the start gives an empty view.
  from = std::min(from, all.size());
  to = std::clamp(to, from, all.size());
  return all.substr(from, to - from);
}

// ---- Tokenizer: settings ----

int32_t Tokenizer::option(int32_t number) const {
  return number >= 0 && number < kOptionCount ? options_[static_cast<size_t>(number)] : 0;
}

Status Tokenizer::set_option(int32_t number, int32_t value) {
  if (number < 0 || number >= kOptionCount) return tokst::bad_option;
  options_[static_cast<size_t>(number)] = value;
  // Any nonzero value clears the old record, even when recording was already on.
  if (number == tokopt::recording && value) record_ = Record{};
  return 0;
}

Status Tokenizer::restore_settings() {
  if (saved_.empty()) return tokst::nothing_saved;
  // Only the numbered options are on the stack; the token characters, the limits and the record
  // are not touched.
  options_ = saved_.back();
  saved_.pop_back();
  return 0;
}

// ---- Services ----

namespace {
TokenAnchor& anchor() {
  static TokenAnchor a;
  return a;
}
// The answer may still be null when no current tokenizer is set, so each service tests it.
Tokenizer* resolve(Tokenizer* tokenizer) { return tokenizer ? tokenizer : anchor().tokenizer; }
}  // namespace

TokenAnchor* xtanch() { return &anchor(); }

// The anchor does not own the tokenizer: the caller keeps it alive while it is current and can put
// the answered one back afterwards.
Tokenizer* host_set_tokenizer(Tokenizer* tokenizer) { return std::exchange(anchor().tokenizer, tokenizer); }

const Token* xttk(Tokenizer* tokenizer) { return xttknx(tokenizer, 0); }

const Token* xttknx(Tokenizer* tokenizer, int32_t look) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return nullptr;
  // A taken token is always returned as the address of the tokenizer's current token, so the next
  // take overwrites what the pointer shows.
  return look ? &t->peek() : &t->next();
}

const Token* xttkpk(Tokenizer* tokenizer, int32_t ahead) {
  Tokenizer* t = resolve(tokenizer);
  // A negative count is read as 0, the next token.
  return t ? &t->peek(static_cast<size_t>(std::max(ahead, 0))) : nullptr;
}

int32_t xttkst(Tokenizer* tokenizer) {
  Tokenizer* t = resolve(tokenizer);
  return t ? t->what_follows() : follows::end_of_input;
}

Status xttksvf(Tokenizer* tokenizer, int32_t how) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  if (how == 83) {
    t->save_settings();
    return 0;
  }
  if (how == 82) return t->restore_settings();
  return tokst::bad_option;
}

Status xttksp(Tokenizer* tokenizer, int32_t option, int32_t value) {
  Tokenizer* t = resolve(tokenizer);
  return t ? t->set_option(option, value) : tokst::no_tokenizer;
}

int32_t xttkqsp(Tokenizer* tokenizer, int32_t option) {
  Tokenizer* t = resolve(tokenizer);
  return t ? t->option(option) : 0;
}

Status xttkid(Tokenizer* tokenizer, const char* characters, int32_t length) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  // Null characters or a length of 0 or less empty the set. Tokens read ahead keep their old split
  // until they are rescanned.
  t->set_token_characters(characters && length > 0 ? std::string_view(characters, static_cast<size_t>(length))
                                                   : std::string_view());
  return 0;
}

int32_t xttkidq(Tokenizer* tokenizer, char* buffer, int32_t capacity) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return 0;
  const std::string& chars = t->token_characters();
  size_t n = std::min(chars.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (buffer && n > 0) std::memcpy(buffer, chars.data(), n);
  // Answers the full number even when fewer bytes were copied, so a caller can size its buffer. No
  // terminating null is written.
  return size32(chars.size());
}

int32_t xtsctlw(Tokenizer* tokenizer, int32_t limit) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return 0;
  int32_t before = t->warning_limit();
  if (limit >= 0) t->set_warning_limit(limit);
  return before;
}

int32_t xtsctle(Tokenizer* tokenizer, int32_t limit) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return 0;
  int32_t before = t->error_limit();
  // 0 is a real limit here, and what_follows then answers stopped at once; only negative values
  // leave the limit alone.
  if (limit >= 0) t->set_error_limit(limit);
  return before;
}

Status xtokstr(Tokenizer* tokenizer, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  const Token& token = t->current();
  // Every kind but the end token is accepted, not just strings. The length set is the full one and
  // may exceed the capacity.
  if (token.kind == TokenKind::end) return tokst::not_a_string;
  size_t n = std::min(token.text.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (buffer && n > 0) std::memcpy(buffer, token.text.data(), n);
  if (length) *length = size32(token.text.size());
  return 0;
}

Status xtoknum(Tokenizer* tokenizer, double* value) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  if (t->current().kind != TokenKind::number) return tokst::not_a_number;
  if (value) *value = t->current().number;
  return 0;
}

Status xhqrel(Tokenizer* tokenizer, int32_t how, int32_t) {
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  if (how != -4) return tokst::bad_option;
  // Resetting to the present mark empties the queue and moves the lexer back to the first unread
  // token; the current token is kept. This is the same step as rescan(0).
  t->reset(t->mark());
  return 0;
}

namespace {
// The name text of a token: a word (a name literal is one).
Status token_name(const Token* token, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  if (!token) {
    // A null token falls back on the host's current tokenizer, not on one the caller may be
    // working with.
    Tokenizer* t = resolve(nullptr);
    if (!t) return tokst::no_tokenizer;
    token = &t->current();
  }
  if (token->kind != TokenKind::word) return tokst::not_a_name;
  size_t n = std::min(token->text.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (buffer && n > 0) std::memcpy(buffer, token->text.data(), n);
  if (length) *length = size32(token->text.size());
  return 0;
}
}  // namespace

Status xtoknam(const Token* token, char* buffer, int32_t capacity, int32_t* length) {
  return token_name(token, buffer, capacity, length);
}

Status xtokvnm(const Token* token, char* buffer, int32_t capacity, int32_t* length) {
  int32_t n = 0;
  Status s = token_name(token, buffer, capacity, &n);
  if (length) *length = n;
  if (failed(s)) return s;
  // Needs no null test: token_name has succeeded, and with a null token it does so only when a
  // current tokenizer exists.
  if (!token) token = &resolve(nullptr)->current();
  const std::string& text = token->text;
  // The length is tested first, so znamver is asked only about names of at most 8 bytes.
  const bool valid = text.size() <= 8 &&
                     znamver(namemode::ordinary, text.data(), size32(text.size())) == 1;
  return valid ? 0 : 1;
}

Status xttrscn(Tokenizer* tokenizer, int32_t back) {
  Tokenizer* t = resolve(tokenizer);
  return t ? t->rescan(back) : tokst::no_tokenizer;
}

Status xttkrs(Tokenizer* tokenizer, int32_t how, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  Tokenizer* t = resolve(tokenizer);
  if (!t) return tokst::no_tokenizer;
  // Refused before the record is read; length has already been set to 0 by then.
  if (how != 0 && how != 1) return tokst::bad_option;
  const std::string_view text = t->recorded(how == 1);
  size_t n = std::min(text.size(), static_cast<size_t>(std::max(capacity, 0)));
  if (buffer && n > 0) std::memcpy(buffer, text.data(), n);
  if (length) *length = size32(text.size());
  return 0;
}
