// The host tokenizer: splits statement text into words, numbers, quoted strings
// and special characters, skipping blanks, /* */ comments and "* ...;" statement
// comments. Every token carries its source position (line * 256 + column). The
// read position can be marked and reset; the settings (options) can be saved
// and restored on a stack. A feed can supply more text when the tokenizer has
// read all it holds, statement by statement, so that a parser reads across
// statements until the feed reports the end of the input or of a step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/status.h"

// ---- Positions ----
// Columns count from 1; a column past 255 is given as 255, a line past the
// last one a position can hold as that line. Position 0 means none.
constexpr int32_t kLastPositionLine = 0x7FFFFFFF / 256 - 1;
constexpr int32_t token_position(int32_t line, int32_t column) {
  return (line < 0 ? 0 : line > kLastPositionLine ? kLastPositionLine : line) * 256 +
         (column < 1 ? 1 : column > 255 ? 255 : column);
}
constexpr int32_t position_line(int32_t position) { return position / 256; }
constexpr int32_t position_column(int32_t position) { return position % 256; }

// ---- Tokens ----
enum class TokenKind : int32_t {
  end = 0,      // nothing more to read
  word = 1,     // a name: letter or "_" first, then letters, digits, "_"; "%NAME" is one word
  number = 2,   // digits with an optional fraction and exponent
  string = 3,   // a quoted string; doubled quotes inside stand for one
  special = 4,  // one special character, or one of the joined operators ("<=", "**" ...)
};

enum class TokenFlaw : int32_t { none, unclosed_string, unclosed_comment };

struct Token {
  TokenKind kind = TokenKind::end;
  // A word or number as written; a string's value (no quotes, doubled quotes made
  // single); a special's characters.
  std::string text;
  char quote = 0;           // a string's quote character
  double number = 0;        // a number's value
  bool integer = false;     // a number written without fraction or exponent
  bool blank_before = false;  // blanks, a line end or a comment come before it
  bool literal = false;       // a word read from a name literal ('text'n): never a keyword
  TokenFlaw flaw = TokenFlaw::none;
  int32_t flaw_position = 0;  // where the unclosed string or comment starts
  int32_t position = 0;       // where the token starts
  size_t offset = 0;          // where its source text starts in the tokenizer's text
  size_t length = 0;          // length of its source text

  bool is_special(std::string_view characters) const {
    return kind == TokenKind::special && text == characters;
  }
  // A word equal to `word`, without regard to case.
  bool is_word(std::string_view word) const;
  bool ends_statement() const { return is_special(";"); }
  // The text in upper case (ASCII letters).
  std::string upper() const;
};

// ---- Regions of a text: what is code, what is quoted, what is a comment ----
// Lets a text be rewritten (macro substitution) without touching quoted or
// commented parts. The regions cover the text without gap, in order.
enum class RegionKind { code, single_quoted, double_quoted, comment };
struct TextRegion {
  RegionKind kind;
  size_t offset;
  size_t length;
};
std::vector<TextRegion> text_regions(std::string_view text);

// ---- Feeding more text ----
enum class FeedResult { text, end_of_input, end_of_step };
// Called when the tokenizer has read all its text: answers text (and where it
// starts in the source), or the reason there is no more.
using TokenFeed = std::function<FeedResult(std::string* text, int32_t* position)>;

// What follows, as `xttkst` and `Tokenizer::what_follows` answer.
namespace follows {
constexpr int32_t end_of_input = 0;
constexpr int32_t token = 1;
constexpr int32_t end_of_step = 2;
constexpr int32_t stopped = 99;  // the error limit was reached
}  // namespace follows

// The numbered options that change how the tokenizer reads. Other numbers are
// kept for the parsers that set them (xttkqsp answers them) and change nothing.
namespace tokopt {
// A quoted string followed at once by N or n ('Summary Table'n) is read as one
// word whose text is the string's value. It is a name the user chose, so it
// never matches a keyword. An empty string stays a string: no name is empty.
constexpr int32_t name_literals = 3;
// Words as written. This tokenizer always keeps a word's case and reads "." as
// a token of its own, so dotted names are read level by level by the grammar;
// the option is accepted and kept for the parsers that bracket names with it.
constexpr int32_t words_as_written = 27;
// Recording: while on, the source text of the tokens taken is recorded, from
// the first token's start to the last one's end (blanks and comments between
// them included). Switching it on starts a new record; switching it off keeps
// the record until the next start. xttkrs hands the record back.
constexpr int32_t recording = 30;
// Identifiers: like words_as_written, accepted and kept; file descriptions and
// destination identifiers are read as names, strings or numbers already.
constexpr int32_t identifiers = 33;
}  // namespace tokopt

// Statuses of the tokenizer services.
namespace tokst {
constexpr Status no_tokenizer = st::make(0x801F0001u);
constexpr Status bad_option = st::make(0x801F0002u);
constexpr Status nothing_saved = st::make(0x801F0003u);
constexpr Status not_a_number = st::make(0x801F0004u);
constexpr Status not_a_string = st::make(0x801F0005u);
constexpr Status not_a_name = st::make(0x801F0006u);
}  // namespace tokst

class Tokenizer {
 public:
  static constexpr int32_t kOptionCount = 64;
  using Settings = std::array<int32_t, kOptionCount>;

  // Where the lexer stands: offset in the text, line and column there, whether
  // a statement starts there, and the piece of text (chunk) it is in.
  struct LexState {
    size_t offset = 0;
    int32_t line = 1;
    int32_t column = 1;
    bool statement_start = true;
    size_t chunk = 0;
  };
  // A read position to come back to (`mark`, `reset`).
  struct Mark {
    LexState lex;
    Token current;
  };

  Tokenizer() = default;
  explicit Tokenizer(std::string_view text, int32_t position = token_position(1, 1));
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Adds text after what the tokenizer holds; its first byte is at `position`.
  void append(std::string_view text, int32_t position);
  void set_feed(TokenFeed feed) { feed_ = std::move(feed); }

  // Reading. `peek(0)` is the next token, `peek(1)` the one after it.
  const Token& peek(size_t ahead = 0);
  // Takes the next token; it becomes the current one.
  const Token& next();
  const Token& current() const { return current_; }
  bool at_end() { return peek().kind == TokenKind::end; }
  // follows::end_of_input, token, end_of_step or stopped.
  int32_t what_follows();

  Mark mark() const;
  void reset(const Mark& mark);
  // Reads again, under the settings now in force: the tokens read ahead, and
  // with `back` 1 the current token too (it is then no longer current).
  Status rescan(int32_t back);
  // The recorded source text (tokopt::recording); `drop_last` leaves out the
  // last token taken and what stands between it and the one before.
  std::string_view recorded(bool drop_last) const;
  // The source text from one offset to another (clipped to the text held).
  std::string_view source(size_t from, size_t to) const;

  // Settings: numbered options, saved and restored on a stack.
  int32_t option(int32_t number) const;
  Status set_option(int32_t number, int32_t value);
  void save_settings() { saved_.push_back(options_); }
  Status restore_settings();

  // Characters that always stand alone as a token: none of them joins a
  // neighbour into an operator such as "<=".
  // Whether "*" at the start of a statement begins a comment that runs to the
  // next semicolon (on unless a language uses "*" there).
  void set_statement_comments(bool on) { statement_comments_ = on; }

  const std::string& token_characters() const { return token_characters_; }
  void set_token_characters(std::string_view characters) { token_characters_ = std::string(characters); }

  // Limits of warnings and errors; once the errors reach their limit the
  // tokenizer answers follows::stopped. Lexical flaws count as errors.
  int32_t warning_limit() const { return warning_limit_; }
  int32_t error_limit() const { return error_limit_; }
  void set_warning_limit(int32_t limit) { warning_limit_ = limit; }
  void set_error_limit(int32_t limit) { error_limit_ = limit; }
  int32_t errors() const { return errors_; }
  void count_error() { ++errors_; }

 private:
  struct Chunk {
    size_t offset;
    int32_t line;
    int32_t column;
  };

  Token lex(LexState& state);
  void skip_blanks(LexState& state, Token& token);
  bool have_input(LexState& state);
  void advance(LexState& state, size_t count);
  void enter_chunk(LexState& state) const;
  void lex_string(LexState& state, Token& token);
  void lex_number(LexState& state, Token& token);
  void lex_word(LexState& state, Token& token);
  void lex_special(LexState& state, Token& token);
  void record(const Token& token);

  std::string text_;
  std::vector<Chunk> chunks_;
  TokenFeed feed_;
  FeedResult ended_ = FeedResult::text;  // why the feed gave no more text
  LexState lex_;
  std::deque<std::pair<LexState, Token>> ahead_;  // peeked tokens, each with the state before it
  Token current_;
  LexState before_current_;       // where the current token starts, for rescan(1)
  bool have_before_ = false;
  struct Record {
    bool started = false;
    size_t from = 0, to = 0;  // the source text recorded
    size_t before_last = 0;   // where the token before the last one ends
  } record_;
  Settings options_{};
  std::vector<Settings> saved_;
  std::string token_characters_;
  bool statement_comments_ = true;
  int32_t warning_limit_ = 100;
  int32_t error_limit_ = 100;
  int32_t errors_ = 0;
};

// ---- The tokenizer services by the names the system calls ----
// The anchor of the host's tokenizer and symbol tables.
struct TokenAnchor {
  Tokenizer* tokenizer = nullptr;
};
TokenAnchor* xtanch();
// Makes a tokenizer the host's current one (null: none); answers the previous one.
Tokenizer* host_set_tokenizer(Tokenizer* tokenizer);

// Each service takes the tokenizer, or null for the host's current one.
// Takes the next token (null when there is no tokenizer).
const Token* xttk(Tokenizer* tokenizer);
// look != 0: the next token, left unread; look == 0: takes it.
const Token* xttknx(Tokenizer* tokenizer, int32_t look);
// The token `ahead` places after the next one (1: the token after the next).
const Token* xttkpk(Tokenizer* tokenizer, int32_t ahead = 1);
// What follows: a follows:: kind.
int32_t xttkst(Tokenizer* tokenizer);
// how 83 saves the settings, 82 restores the last saved ones.
Status xttksvf(Tokenizer* tokenizer, int32_t how);
Status xttksp(Tokenizer* tokenizer, int32_t option, int32_t value);
int32_t xttkqsp(Tokenizer* tokenizer, int32_t option);
// Sets the token characters; `xttkidq` copies them (up to capacity bytes) and
// answers their number.
Status xttkid(Tokenizer* tokenizer, const char* characters, int32_t length);
int32_t xttkidq(Tokenizer* tokenizer, char* buffer, int32_t capacity);
// Set the warning and error limits (a negative limit only asks); answer the limit before.
int32_t xtsctlw(Tokenizer* tokenizer, int32_t limit);
int32_t xtsctle(Tokenizer* tokenizer, int32_t limit);
// The current token's text (a string's value, a word or number as written):
// copies up to capacity bytes and sets the full length.
Status xtokstr(Tokenizer* tokenizer, char* buffer, int32_t capacity, int32_t* length);
// The current token's numeric value; tokst::not_a_number when it is no number.
Status xtoknum(Tokenizer* tokenizer, double* value);
// The current token's name text (a word, or a name literal under
// tokopt::name_literals): copies up to capacity bytes and sets the full length.
// `token` null means the current token of the host's current tokenizer; a parser
// action hands its own. tokst::not_a_name for any other kind of token.
Status xtoknam(const Token* token, char* buffer, int32_t capacity, int32_t* length);
// As xtoknam, and answers 1 (the name still copied) when the name is not valid
// as a fileref or library name: at most 8 characters, a letter or "_" first,
// then letters, digits or "_".
Status xtokvnm(const Token* token, char* buffer, int32_t capacity, int32_t* length);
// Rescans the token stream (Tokenizer::rescan): `back` 0 reads again only the
// tokens read ahead, 1 the current token too; any other number is refused with
// tokst::bad_option.
Status xttrscn(Tokenizer* tokenizer, int32_t back);
// The text recorded under tokopt::recording (Tokenizer::recorded): copies up to
// capacity bytes and sets the full length, so a caller whose buffer is too small
// grows it and asks again. `how` 0 gives all of it, 1 leaves out the last token
// taken (the one that ended the recorded construct); others answer bad_option.
Status xttkrs(Tokenizer* tokenizer, int32_t how, char* buffer, int32_t capacity, int32_t* length);
// Releases the tokenizer's queue: with `how` -4 the tokens read ahead are dropped
// and read again, under the settings then in force, when next asked for. Other
// kinds answer tokst::bad_option.
Status xhqrel(Tokenizer* tokenizer, int32_t how, int32_t count);
