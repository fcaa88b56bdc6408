// What the expression engine's files share: the operator table, node making
// and the record of the last failure. Not for callers outside the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/parsing/expressions.h"

namespace expr {

// How an operator is written.
enum class Form { binary, prefix, call, in, between };

// Binding strength, loosest first; leaves and calls bind tightest.
namespace prec {
constexpr int32_t any = 0;
constexpr int32_t or_ = 1;
constexpr int32_t and_ = 2;
constexpr int32_t not_ = 3;
constexpr int32_t compare = 4;
constexpr int32_t concat = 5;
constexpr int32_t add = 6;
constexpr int32_t mul = 7;
constexpr int32_t neg = 8;
constexpr int32_t pow = 9;
constexpr int32_t primary = 10;
}  // namespace prec

struct OpInfo {
  int16_t kind;
  const char* symbol;  // as printed; a function's name
  Form form;
  int32_t precedence;
  int32_t min_operands;
  int32_t max_operands;
};

// The operator of a kind, or null for a kind that is no operator we know.
const OpInfo* op_info(int16_t kind);
// The function of a name (any case), or null.
const OpInfo* function_named(std::string_view name);
// The comparison of texts cut to the shorter one that goes with a comparison
// (op_eq to op_ge), or 0.
int16_t cut_comparison(int16_t kind);
// Whether an operator node's operand count fits its operator.
bool operand_count_fits(const OpInfo& op, int32_t count);

// Records the detail of a failure (for expr_error_detail and as substitution 1)
// and answers the status.
Status fail(Status status, const std::string& detail);
// A name as text, for details.
std::string node_name(const ExprNode* node);

// A zero-filled node of a kind made in the pool; null when out of memory.
ExprNode* new_node(Pool* pool, int16_t kind);
// Sets an operator's operand count, making room past the 15th. False when out
// of memory.
bool set_operand_count(ExprNode* node, int32_t count);
ExprNode* operand(const ExprNode* node, int32_t index);
void set_operand(ExprNode* node, int32_t index, ExprNode* value);
// Frees one node and its blocks, not its operands.
void free_node(ExprNode* node);

// The missing-value kind of a value ('.', '_', 'A'-'Z'), and its place in the
// order of missing values (._ first).
char missing_kind(double value);
int32_t missing_rank(double value);
// A number as a text (at most 15 significant digits; missing values as . or .A).
std::string number_text(double value);
constexpr int32_t kNumberTextWidth = 22;  // the longest number_text

// The stored image: its header (length word, version word, node count), and
// the fewest bytes a node takes (kind and result).
constexpr size_t kImageHeaderBytes = 12;
constexpr size_t kImageSmallestNode = 4;

}  // namespace expr
