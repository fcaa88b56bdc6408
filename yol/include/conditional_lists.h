// Conditional lists: the rule lists of templates. An "as" rule gives a string
// or a style object when its condition holds (cell styles); an "into" rule
// gives the value of an expression (translations). The rules stand in order
// and the first whose condition holds wins; a rule without a condition is
// never chosen.
//
// The host's expression engine keeps no state per task, so these services take
// no expression context: each tree records its own pool.
//
// Stored form (a tagged stream, written into an item-store member with the
// host's pack formats and read with a cursor): int16 count (0 for an empty list, which ends
// the record); per entry int16 rule kind (1 "as", 0 "into"); an "as" rule then
// has the int16 string-table index of its string (-1 for none) and an int16
// object flag, written with the kind in one "sss", and, when the flag is 1, the
// object's header and own stream; an "into" rule has its value as a flat tree
// whose text constants are string-table references; every entry ends with its
// condition as a flat tree, constants in place (expression_strings.h).
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/parsing/expressions.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"

struct Pool;

struct ConditionalEntry {
  ConditionalEntry* next;      // null at the end
  ConditionalEntry* previous;  // null at the head
  StringHandle string;         // the "as" text, or null
  Object* object;              // the "as" style object, or null
  ExprNode* value;             // the "into" expression, or null
  ExprNode* condition;         // the rule's condition, or null
};
static_assert(sizeof(ConditionalEntry) == 48);

// A list is the address of its head entry, null when empty.
using ConditionalList = ConditionalEntry*;

// Appends a rule at the tail, taking over the trees and the object.
// 0x80000803 when the pool is exhausted (nothing is taken over then).
Status yolsetf(ConditionalList* head, Pool* pool, ExprNode* condition, ExprNode* value, StringHandle string,
               Object* object);

// Resolves (through the resolver, when one is given) and prepares every tree of
// the list. A rule whose trees cannot be prepared is disarmed: its trees are
// freed (its status logged when the log flag is set) and it is not counted. An
// "into" value that gives a number is reported with message 580/172 and
// disarmed likewise. Answers the number of rules that can be chosen; *widest
// (when given) receives the longest text the "into" values can give, 0 when
// none.
int32_t yolresf(ConditionalList list, ExprResolver resolver, void* resolver_arg, int32_t* widest, int32_t log);

// Evaluates the conditions on the row in order. The first that holds decides:
// an "as" rule stores its string and object in the out cells (when given), an
// "into" rule evaluates its value into the result record, a rule with neither
// clears the record's value (type 0, no number, no text); a value that cannot
// be evaluated is cleared likewise. Answers 1 then, 0 when no condition held (the out
// cells are then untouched). A null result record uses one of its own.
int32_t yolgetf(ConditionalList list, const void* row, ExprResult* result, StringHandle* string, Object** object);

// Copies the list into the pool: new trees, new style objects (each object's
// `duplicate`, attached objects too), the same string handles, so that the copy
// lives and dies independently of the list. A failure (0x80000803 when the
// pool is exhausted, or the failing copy's status) leaves the entries made so
// far in *copy.
Status yolcpyf(Pool* pool, ConditionalList list, ConditionalList* copy);

// Frees the list's trees and entries and deletes its objects, then sets *head
// to null. Objects stay when their pool is being released whole or the session
// option flags keep list objects; entries stay when no pool is given or the
// pool is being released whole. String handles belong to their string manager.
void yoldelf(ConditionalList* head, Pool* pool);

// Prints the list as template source through the writer object's `add` (164):
// each rule's condition, then "as" with its text or "{" object source "}", or
// "into" with its value; rules are separated by -5 "," -2, and a list of more
// than one rule starts with -2. Texts of expressions are cut at `width`.
// Answers the status of the last call; the first failure stops.
Status yolsayf(ConditionalList list, Object* writer, Object* manager, int32_t width);

// Writes the list into a member opened for writing, its strings into the
// string table (which a rule with a string or an object needs). Failures are
// reported once and answer 0x80122019.
Status yolsgpf(ConditionalList list, Pool* pool, IsHandle stream, StringTable* table);

// Reads a list written by yolsgpf and appends its rules to *head (which should
// be empty), their entries and trees in the pool. Every entry read is in the
// list, also after a failure, so that yoldelf frees it. Failures are reported
// once and answer 0x80122018; a pool that is exhausted answers 0x80000803.
Status yolsgrf(ConditionalList* head, Pool* pool, TaggedCursor* cursor, StringTable* table);
