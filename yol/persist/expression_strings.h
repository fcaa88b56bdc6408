// Compiled expressions inside tagged streams. A stored tree is the expression
// engine's own flattened image, written as a "flat tree": an int16 number of
// chunks and an int32 total of bytes, then each chunk as an int32 length and
// its bytes. A tree that is missing is stored as the image of a null tree.
//
// Text constants can be kept in the stream's string table instead of in the
// image: binding turns every non-empty text constant into a string-table
// reference (node kind 16, holding the table index), unbinding turns the
// references back into text constants. Texts of up to kExprInlineText bytes
// go back into the node's inline buffer, longer ones into its pool.
#pragma once
#include <cstdint>

#include "host/parsing/expressions.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"

struct Pool;

// Binds (direction nonzero) or unbinds (direction 0) the node: the node itself
// when it is of the kind in question, else the operands of an operator,
// recursively. The first failure ends the walk and is answered; the nodes
// converted until then stay converted. The table is needed only when a node
// is converted (0x80008015 without one). Out of memory: 0x80000803; a
// reference whose index the table cannot give back: 0x80122018.
Status yolswi(ExprNode* node, StringTable* table, int32_t direction);

// Writes the tree as a flat tree into a member opened for writing (the pack
// formats "si", then "*b" per chunk). With the bind flag the image holds the
// tree's text constants as string-table references; the caller's tree itself
// is left as it was. Answers the first failure: 0x80122019 for a write that
// failed, or the status of the binding or of the engine (a tree that cannot be
// stored).
Status yolsw(const ExprNode* tree, Pool* pool, IsHandle stream, StringTable* table, int32_t bind);

// Reads a flat tree at the cursor and rebuilds it in the pool (null for the
// image of a null tree); with the unbind flag its references become text
// constants again. Every count and length read is checked against the stream.
// Failures are reported once: a stream that ends early or holds a damaged
// image answers 0x80122018, and *tree stays null.
Status yolrw(ExprNode** tree, Pool* pool, TaggedCursor* cursor, StringTable* table, int32_t unbind);
