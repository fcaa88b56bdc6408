// The host's compiled expressions: text is compiled into a tree of nodes, the
// tree's names are resolved through a caller's callback, the tree is prepared
// and evaluated on a row to a number or a text, printed back as source,
// copied, flattened into a stored image and rebuilt from it, and freed.
//
// The language:
//   numbers 12 1.5 1e-3; missing values . ._ .A to .Z
//   texts in single or double quotes, a doubled quote standing for one
//   names: a letter or "_" first, then letters, digits or "_" (at most 128)
//   + - * / ** (** binds to the right and tighter than a leading minus)
//   || concatenation (also !!)
//   = ^= ~= != < > <= >= (also =< =>) and the words eq ne lt gt le ge
//   x >< y (also x min y), the smaller, and x <> y (also x max y), the larger
//   x in (a, b, ...)
//   x like 'pattern': "%" in the pattern stands for any run of characters, "_"
//     for one character, trailing blanks of both ignored
//   x between a and b: a <= x and x <= b
//   x ? y: x contains y (as index(x, y) > 0)
//   a comparison followed by ":" (=: ^=: <: >: <=: >=:) compares two texts
//     cut to the length of the shorter one, so x =: 'ab' tells that x
//     begins with "ab"; numbers compare as they are
//   not (also ^ and ~), and (also &), or (also |)
//   parentheses, and the functions of the table in expr_internal.h:
//   abs min max round int sqrt log exp upcase lowcase trim length substr
//   index compare resolve
// From the loosest binding to the tightest: or; and; not; comparisons, in,
// like, between and ?;
// ||; + -; * /; leading minus; >< <> min max; **. Keywords and function names are matched
// without regard to case; names keep the case they are written in. A tree
// nests at most kExprMaxDepth levels deep (a chain of n operators is n deep).
//
// Values: a number is a double, where a missing value is one whose top 16 bits
// are all ones (the third byte tells its kind: 0xFE ".", 0xFF "._", 0xFD to
// 0xE4 ".A" to ".Z"); a text is bytes and a length of at most 32767. Any
// missing operand of arithmetic gives ".", and so do a division by zero, the
// square root of a negative number, the logarithm of a number not above 0 and
// any result that is not finite. A missing value is smaller than every number;
// missing values order as ._ < . < .A < ... < .Z. Texts compare with the
// shorter one padded with blanks, so trailing blanks never matter. A text met
// where a number is needed is read as a number ("." when it is none); a
// number met where a text is needed is written in at most 15 significant
// digits. Comparisons and logical operators give 1 or 0; a number is true when
// it is neither 0 nor missing, a text when it is not all blank.
//
// Memory: every node, and every text too long for its node, comes from the
// pool that made the node (recorded in the node); `xowrfret` gives all of it
// back. Statuses: see `exprst` below; the detail of the last failure (what
// was found where, which name) is kept for `expr_error_detail` and also set as
// substitution 1 (`wrmksub`) for the next logged status.
#pragma once
#include <cstdint>
#include <string>

#include "host/core/status.h"

struct Pool;
class Tokenizer;
struct ExprNode;
struct ExprResult;

namespace exprst {
constexpr Status syntax = st::make(0x8001D008u);            // the text is not an expression
constexpr Status unknown_name = st::make(0x8001D009u);      // a name that nothing resolved
constexpr Status unbound_reference = st::make(0x8001D00Au); // a string-table reference left in the tree
constexpr Status malformed = st::make(0x8001D00Bu);         // a node of no known kind, or wrong operands
constexpr Status too_deep = st::make(0x8001D00Cu);          // nested deeper than kExprMaxDepth
constexpr Status not_storable = st::make(0x8001D00Du);      // a resolved tree holds row places or callbacks
}  // namespace exprst

// Node kinds. The numbers are part of the stored image and never change.
namespace exprkind {
constexpr int16_t name = 1;         // a name not resolved yet
constexpr int16_t number = 2;       // a number (missing values included)
constexpr int16_t text = 3;         // a text constant
constexpr int16_t row_value = 4;    // a value at an offset of the row (resolved name)
constexpr int16_t callback = 5;     // a value given by the caller's routine (resolved name)
constexpr int16_t string_ref = 16;  // a text kept as an index into a string table
constexpr int16_t current = 22;     // the current value: the row is the value itself
// Operators: every kind above 35.
constexpr int16_t op_or = 36;
constexpr int16_t op_and = 37;
constexpr int16_t op_not = 38;
constexpr int16_t op_eq = 39;
constexpr int16_t op_ne = 40;
constexpr int16_t op_lt = 41;
constexpr int16_t op_gt = 42;
constexpr int16_t op_le = 43;
constexpr int16_t op_ge = 44;
constexpr int16_t op_in = 45;      // operand 0 the value, the others the list
constexpr int16_t op_concat = 46;
constexpr int16_t op_add = 47;
constexpr int16_t op_sub = 48;
constexpr int16_t op_mul = 49;
constexpr int16_t op_div = 50;
constexpr int16_t op_pow = 51;
constexpr int16_t op_neg = 52;
constexpr int16_t op_like = 53;
constexpr int16_t op_between = 54;  // operand 0 the value, 1 the lower and 2 the upper bound
constexpr int16_t op_contains = 55;
constexpr int16_t fn_abs = 60;
constexpr int16_t fn_min = 61;
constexpr int16_t fn_max = 62;
constexpr int16_t fn_round = 63;
constexpr int16_t fn_int = 64;
constexpr int16_t fn_sqrt = 65;
constexpr int16_t fn_log = 66;
constexpr int16_t fn_exp = 67;
constexpr int16_t fn_upcase = 68;
constexpr int16_t fn_lowcase = 69;
constexpr int16_t fn_trim = 70;
constexpr int16_t fn_length = 71;
constexpr int16_t fn_substr = 72;
constexpr int16_t fn_index = 73;
constexpr int16_t fn_compare = 74;
constexpr int16_t fn_resolve = 75;
// The comparisons of texts cut to the shorter one (written with ":").
constexpr int16_t op_eq_cut = 76;
constexpr int16_t op_ne_cut = 77;
constexpr int16_t op_lt_cut = 78;
constexpr int16_t op_gt_cut = 79;
constexpr int16_t op_le_cut = 80;
constexpr int16_t op_ge_cut = 81;
// A call of a function the engine does not know (compiled by `xowrparc`
// only): the function's name as written, in `name`, the arguments as
// operands. It is kept, printed, copied and stored, never evaluated.
constexpr int16_t fn_call = 82;
// A named argument of such a call, "name = value": operand 0 the name (a
// name node), operand 1 the value.
constexpr int16_t named_argument = 83;
constexpr bool is_operator(int16_t kind) { return kind > 35; }
}  // namespace exprkind

// How a row value lies in the row (the `count` of a row_value node).
namespace exprrow {
constexpr int32_t text = 0;    // `width` bytes
constexpr int32_t int16 = 1;
constexpr int32_t int32 = 2;
constexpr int32_t int64 = 3;
constexpr int32_t real = 4;    // a double
}  // namespace exprrow

// The value type of a current-value node (its `count`).
namespace exprcur {
constexpr int32_t number = 4;  // the row points at a double
constexpr int32_t text = 5;    // the row points at `result` bytes of text
}  // namespace exprcur

constexpr int32_t kExprInlineOperands = 15;
constexpr int32_t kExprInlineText = 47;
constexpr int32_t kExprNameMax = 128;
constexpr int32_t kExprTextMax = 32767;
constexpr int32_t kExprMaxDepth = 200;   // nesting of any tree, made, rebuilt or walked
constexpr int32_t kExprMaxOperands = 32767;
constexpr int16_t kExprNumeric = -8;     // `result` of a node that gives a number

// A routine that gives the value of a callback node for a row.
using ExprValueFn = Status (*)(void* arg, const void* row, ExprResult* out);
// The caller's resolver: called with each name node; it may turn the node into
// a constant, a row value, a callback or the current value (expr_make_*), or
// leave it. A negative status stops the resolution and is answered.
using ExprResolver = Status (*)(ExprNode* node, void* arg);

// One node. Zero-filled when made; the fields a kind does not use stay 0.
struct ExprNode {
  int16_t kind;
  // What the node gives: kExprNumeric for a number, otherwise the longest text
  // it can give. Set by `xowrtran`; a current-value node carries the value's
  // length here (negative for a number) from the moment it is made.
  int16_t result;
  // An operator's operand count; a current-value node's value type (exprcur);
  // a row value's layout (exprrow).
  int32_t count;
  ExprNode* operands[kExprInlineOperands];  // an operator's first operands
  ExprNode** more;            // operands past the 15th: count - 15 of them
  double number;              // number
  const char* text;           // text: `inline_text`, or a block of the node's pool
  int32_t length;             // text: its length
  int32_t string_index;       // string_ref: index into a string table
  char inline_text[kExprInlineText + 1];  // texts of up to 47 bytes, zero-terminated
  int32_t resolution;         // name: the caller's mark (kept when stored)
  int16_t name_length;        // name (and what it was resolved into): the name
  char name[kExprNameMax];
  int32_t offset;             // row_value: where the value lies in the row
  int32_t width;              // row_value: the width of a text value
  ExprValueFn fn;             // callback
  void* arg;
  Pool* pool;                 // where the node and its blocks live
  char* work;                 // texts of results too long for the result record
  int32_t work_size;
};

// An evaluation's result. Exactly 200 bytes, so callers may keep it in their
// own records.
struct ExprResult {
  int32_t type;        // 2 a number, 3 a text
  int32_t length;      // a text's length
  double number;
  const char* text;    // a text: into `buffer`, or into the evaluated tree's
                       // memory (valid until its next evaluation or its freeing)
  char buffer[176];
};
static_assert(sizeof(ExprResult) == 200);
namespace exprres {
constexpr int32_t number = 2;
constexpr int32_t text = 3;
}  // namespace exprres

// The standard missing value, and a missing value of a kind ('.', '_', 'A'-'Z').
double expr_missing(char kind = '.');
bool expr_is_missing(double value);
// True: a number neither 0 nor missing, or a text that is not all blank.
bool expr_true(const ExprResult& result);
// The detail of the last failure of an expression service on this thread.
std::string expr_error_detail();

// ---- Compiling ----
// Compiles a whole text into a tree made in `pool`. exprst::syntax with the
// detail (column and what was found) when the text is not one expression.
Status xowrpars(Pool* pool, const char* text, int32_t length, ExprNode** tree);
// The same, where a call of a function the engine does not know, or one whose
// arguments do not fit the engine's function of that name or are named
// (NLags=5), is kept as an fn_call node; every call keeps its name as
// written in `name`. Graph options use it: their functions are computed by
// others.
Status xowrparc(Pool* pool, const char* text, int32_t length, ExprNode** tree);
// Compiles an expression from the tokenizer's next token on, stopping before
// the first token that cannot continue it (";", ",", a word such as INTO).
Status xowrprsf(Pool* pool, Tokenizer* tokenizer, ExprNode** tree);

// ---- Resolving, preparing, evaluating ----
// Calls the resolver with every name node, in source order. Afterwards a name
// that is still a name fails the call with exprst::unknown_name (detail: the
// first such name).
Status xowrcusr(ExprNode* tree, ExprResolver resolver, void* arg);
// The same on a tree resolved before: every leaf that was a name (it kept
// its name) is made a name again and handed to the resolver. A caller keeps
// one copy of a tree and resolves and evaluates it again for each new set of
// values, instead of copying the tree for every evaluation.
Status expr_resolve_again(ExprNode* tree, ExprResolver resolver, void* arg);
// Prepares a resolved tree for evaluation: checks every node and sets each
// node's `result`. Fails on names left (unknown_name), string references
// (unbound_reference) and malformed nodes.
Status xowrtran(ExprNode* tree);
// Evaluates the tree on a row (null: no row; row values are then missing or
// empty). Fails only on a tree that is not resolved or malformed, or when a
// callback fails.
Status xoweval(ExprNode* tree, const void* row, ExprResult* result);

// ---- Printing ----
// One piece of printed source; the text follows the record, zero-terminated.
struct ExprText {
  ExprText* next;
  int32_t length;
  char* text;
};
// Prints the tree as source into pieces made in `work`: each piece at most
// `first_width` (the first) or `width` (the others) long unless one token is
// longer; pieces are cut where the source has a blank, which is dropped, so
// that joining them with one blank gives the source back. A width of 0 or
// less: no limit.
Status xowrsod(Pool* work, const ExprNode* tree, int32_t first_width, int32_t width, ExprText** list);
// The same printer, by the name that value printers call.
Status xowrsyq(Pool* work, const ExprNode* tree, int32_t first_width, int32_t width, ExprText** list);
// The source of a tree as one text.
Status expr_source(const ExprNode* tree, std::string* source);
// Writes the tree, one node a line, to the log.
Status xowrtrep(const ExprNode* tree);

// ---- Copying, freeing, reaching operands ----
Status xowrcpyt(Pool* pool, const ExprNode* tree, ExprNode** copy);
// Frees the tree and every block it owns. Null: nothing.
void xowrfret(ExprNode* tree);
// Operand `index` (from 0) of an operator, null when there is none.
ExprNode* xowgetf(const ExprNode* node, int32_t index);
// Checks that trees can be made in the pool: bad_item for none. The engine
// keeps no state of its own per task, so nothing else needs preparing.
Status xowrinit(Pool* pool);

// ---- Changing a node (resolvers, string-table binding) ----
// For leaves only (names, constants, references), never operators. Each keeps
// the node's name and gives back a text block the node owned; texts longer
// than the inline buffer come from the node's own pool. Change a node's kind
// or text through these only, so that `xowrfret` frees what the node owns.
void expr_make_number(ExprNode* node, double value);
Status expr_make_text(ExprNode* node, const char* text, int32_t length);
void expr_make_string_ref(ExprNode* node, int32_t index);
// A current-value node: value_length negative for a number, else a text of
// that many bytes.
void expr_make_current(ExprNode* node, int16_t value_length);
void expr_make_row_value(ExprNode* node, int32_t layout, int32_t offset, int32_t width);
// result: what the routine gives (kExprNumeric or the longest text).
void expr_make_callback(ExprNode* node, ExprValueFn fn, void* arg, int16_t result);
// A leaf resolved from a name made that name again.
void expr_make_name(ExprNode* node);

// ---- The stored image ----
// Layout, big-endian, version 1:
//   u32  length of the image, this word included (callers skip it: they hand
//        `xowrtget` the image from its fifth byte on)
//   u32  version word 0x59450001 ("YE", version 1)
//   u32  node count
//   the nodes, each followed by its operands (prefix order), each node:
//     i16 kind, i16 result, then by kind:
//       name        i32 resolution, u16 name length (1-128), the name's bytes
//       number      u64 the double's bits
//       text        u32 length (0-32767), the bytes
//       string_ref  i32 index (0 or more)
//       current     i32 value type (4 or 5)
//       operator    u16 operand count (what the operator takes); an fn_call
//                   first u16 name length (1-128) and the name's bytes
// Row values and callbacks belong to one run and are not stored.
constexpr uint32_t kExprImageVersion = 0x59450001u;
constexpr int32_t kExprPieceSize = 4096;

// One piece of a flattened image; its bytes follow the record.
struct ExprPiece {
  ExprPiece* next;
  int32_t length;
  int32_t reserved;
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
struct ExprPieces {
  ExprPiece* first;
  int32_t count;
  int32_t total;  // bytes of all pieces: the image's length
};
// Flattens the tree into pieces of at most piece_size bytes made in `pool`.
Status xowtput(const ExprNode* tree, Pool* pool, ExprPieces* pieces, int32_t piece_size = kExprPieceSize);
// Gives every piece back to the pool and empties the list.
void expr_pieces_free(Pool* pool, ExprPieces* pieces);
// Rebuilds a tree in `pool` from an image less its first word: `bytes` is the
// image from its fifth byte, `length` the image's length less 4. Anything
// that does not fit (version, counts, kinds, lengths, trailing bytes) answers
// st::stream_unreadable (0x80122018) and makes nothing.
Status xowrtget(Pool* pool, const uint8_t* bytes, int64_t length, ExprNode** tree);
