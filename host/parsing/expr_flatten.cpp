// Flattening a tree into the pieces of its stored image (layout in
// expressions.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"
#include "host/core/pools.h"

using namespace expr;

namespace {
// Turns an expression tree into one flat byte image, then cuts that image into linked pieces taken
// from a pool. The walk is preorder: node writes a node's kind and result, then a leaf's value, or
// hands over to operator_node, which calls node again for the operands in order. Everything is
// appended big-endian to one buffer whose header space is reserved at the start. finish must come
// last, since only then are the size and node count known, and it moves the buffer out. xowtput
// allocates pieces only after the whole walk has succeeded.
class Writer {
 public:
  Writer() { bytes_.resize(kImageHeaderBytes); }

  Status node(const ExprNode* n, int32_t depth) {
    if (!n) return fail(exprst::malformed, "An expression operator lacks an operand.");
    if (depth > kExprMaxDepth) return fail(exprst::too_deep, "The expression is nested too deeply.");
    ++count_;
    u16(static_cast<uint16_t>(n->kind));
    u16(static_cast<uint16_t>(n->result));
    switch (n->kind) {
      case exprkind::name:
        if (n->name_length < 1 || n->name_length > kExprNameMax) return bad(n);
        u32(static_cast<uint32_t>(n->resolution));
        u16(static_cast<uint16_t>(n->name_length));
        raw(n->name, static_cast<size_t>(n->name_length));
        return 0;
      // The bits are stored rather than a decimal text, so the double comes back exactly, missing
      // values included.
      case exprkind::number: u64(std::bit_cast<uint64_t>(n->number)); return 0;
      case exprkind::text:
        if (n->length < 0 || n->length > kExprTextMax || (n->length > 0 && !n->text)) return bad(n);
        u32(static_cast<uint32_t>(n->length));
        raw(n->text, static_cast<size_t>(n->length));
        return 0;
      case exprkind::string_ref:
        if (n->string_index < 0) return bad(n);
        u32(static_cast<uint32_t>(n->string_index));
        return 0;
      case exprkind::current:
        // In this kind of node, count holds a type tag, not a number of operands.
        if (n->count != exprcur::number && n->count != exprcur::text) return bad(n);
        u32(static_cast<uint32_t>(n->count));
        return 0;
      case exprkind::row_value:
      case exprkind::callback:
        return fail(exprst::not_storable, "A resolved expression cannot be stored.");
      default: return operator_node(n, depth);
    }
  }

  // The image with its header filled in.
  std::vector<uint8_t> finish() {
    // A tree of one number gives 12 header bytes, 4 for kind and result and 8 for the value, so
    // the size word is 24 and the node count 1.
    put32(0, static_cast<uint32_t>(bytes_.size()));
    put32(4, kExprImageVersion);
    put32(8, count_);
    return std::move(bytes_);
  }

 private:
  Status operator_node(const ExprNode* n, int32_t depth) {
    const OpInfo* op = exprkind::is_operator(n->kind) ? op_info(n->kind) : nullptr;
    if (!op || !operand_count_fits(*op, n->count)) return bad(n);
    if (n->kind == exprkind::fn_call) {
      if (n->name_length < 1 || n->name_length > kExprNameMax) return bad(n);
      // The name goes before the operand count, and for fn_call alone. The spelling that the
      // parser may leave on an engine function's node is not stored.
      u16(static_cast<uint16_t>(n->name_length));
      raw(n->name, static_cast<size_t>(n->name_length));
    }
    u16(static_cast<uint16_t>(n->count));
    for (int32_t i = 0; i < n->count; ++i) {
      Status s = node(operand(n, i), depth + 1);
      if (failed(s)) return s;
    }
    return 0;
  }

  static Status bad(const ExprNode* n) {
    return fail(exprst::malformed, "Expression node of kind " + std::to_string(n->kind) + " cannot be stored.");
  }

  void u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
  }
  void raw(const char* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void put32(size_t at, uint32_t v) {
    // Shifts by 24, 16, 8 and 0, the same byte order as u32, but overwriting instead of appending.
    for (int i = 0; i < 4; ++i) bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }

  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
};

}  // namespace

// A null tree is valid and yields an image of just the header, with a node count of 0. If the walk
// fails, pieces is left empty.
Status xowtput(const ExprNode* tree, Pool* pool, ExprPieces* pieces, int32_t piece_size) {
  if (!pool || !pieces || piece_size <= 0) return st::bad_item;
  *pieces = ExprPieces{};
  Writer writer;
  if (tree) {
    Status s = writer.node(tree, 0);
    if (failed(s)) return s;
  }
  std::vector<uint8_t> image = writer.finish();
  // Piece lengths are cast to int32_t, so the image has to stay within that range.
  if (image.size() > 0x7FFFFFFFu) return fail(exprst::not_storable, "The expression is too large to store.");
  ExprPiece** tail = &pieces->first;
  // With a 24-byte image and a piece size of 10, the pieces hold 10, 10 and 4 bytes.
  for (size_t at = 0; at < image.size(); at += static_cast<size_t>(piece_size)) {
    size_t n = std::min(image.size() - at, static_cast<size_t>(piece_size));
    auto* piece = static_cast<ExprPiece*>(pool_alloc(pool, static_cast<int64_t>(sizeof(ExprPiece) + n)));
    if (!piece) {
      expr_pieces_free(pool, pieces);
      return st::out_of_memory;
    }
    piece->length = static_cast<int32_t>(n);
    std::memcpy(piece->bytes(), image.data() + at, n);
    *tail = piece;
    tail = &piece->next;
    ++pieces->count;
    pieces->total += piece->length;
  }
  return 0;
}

// The pool must be the one the pieces came from. The list is reset to empty afterwards, so freeing
// it again does nothing.
void expr_pieces_free(Pool* pool, ExprPieces* pieces) {
  if (!pieces) return;
  for (ExprPiece* p = pieces->first; p;) {
    ExprPiece* next = p->next;
    pool_free(pool, p);
    p = next;
  }
  *pieces = ExprPieces{};
}

