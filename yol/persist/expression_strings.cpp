// Expression trees in tagged streams, and the binding of their text constants
// to a string table (layout in expression_strings.h).
#include "yol/persist/expression_strings.h"

#include <cstdint>

#include "host/core/assert.h"
#include "host/core/pools.h"
#include "yol/include/string_services.h"
#include "hostcm/tagged_stream.h"

namespace {

// Scratch memory taken for one read and given back however the read ends.
class ScratchBlock {
 public:
  ScratchBlock(Pool* pool, int64_t size) : pool_(pool), bytes_(static_cast<uint8_t*>(pool_alloc(pool, size, 0x2000))) {}
  ~ScratchBlock() { pool_free(pool_, bytes_); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;
  uint8_t* bytes() const { return bytes_; }

 private:
  Pool* pool_;
  uint8_t* bytes_;
};

// A text constant becomes a reference to the string table; empty texts stay.
Status bind_text(ExprNode* node, StringTable* table) {
  if (node->length == 0) return 0;
  StringHandle handle = yolstxt(table->owner, node->text, node->length);
  if (!handle) return st::out_of_memory;
  int16_t index = -1;
  Status s = yolsstr(table, handle, &index, 0);
  if (failed(s)) return s;
  if (index < 0) return st::stream_not_written;
  expr_make_string_ref(node, index);
  return 0;
}

// A reference becomes the text constant that the table holds at its index.
Status unbind_reference(ExprNode* node, StringTable* table) {
  if (node->string_index > INT16_MAX) return st::stream_unreadable;
  StringHandle handle = nullptr;
  Status s = yolrstr(table, &handle, static_cast<int16_t>(node->string_index));
  if (failed(s)) return s;
  // Only non-empty texts are ever bound: an index without a string is damage.
  if (!handle) return st::stream_unreadable;
  const char* text = nullptr;
  int32_t length = 0;
  s = yolgstr(table->owner, handle, &text, &length);
  if (failed(s)) return s;
  return expr_make_text(node, text, length);
}

Status convert(ExprNode* node, StringTable* table, bool bind) {
  if (!table) return st::bad_item;
  return bind ? bind_text(node, table) : unbind_reference(node, table);
}

Status visit(ExprNode* node, StringTable* table, bool bind, int32_t depth) {
  YOL_ASSERT(node && depth <= kExprMaxDepth);  // operands are checked before the descent
  int16_t wanted = bind ? exprkind::text : exprkind::string_ref;
  if (node->kind == wanted) return convert(node, table, bind);
  if (!exprkind::is_operator(node->kind)) return 0;
  if (depth >= kExprMaxDepth) return exprst::too_deep;
  for (int32_t i = 0; i < node->count; ++i) {
    ExprNode* operand = xowgetf(node, i);
    if (!operand) return exprst::malformed;
    Status s = visit(operand, table, bind, depth + 1);
    if (failed(s)) return s;
  }
  return 0;
}

Status write_pieces(IsHandle stream, const ExprPieces& pieces) {
  if (pieces.count > INT16_MAX) return st::stream_not_written;
  Status s = xyswrit(stream, "si", pieces.count, pieces.total);
  for (const ExprPiece* p = pieces.first; p && !failed(s); p = p->next)
    s = xyswrit(stream, "*b", p->length, p->bytes());
  return failed(s) ? st::stream_not_written : 0;
}

// The chunks of a flat tree, joined into `image` of `total` bytes.
Status read_chunks(TaggedCursor* cursor, int16_t chunks, uint8_t* image, int32_t total) {
  int32_t filled = 0;
  for (int16_t i = 0; i < chunks; ++i) {
    int32_t length = 0;
    Status s = cursor->read_i32(&length);
    if (s != 0) return s;
    if (length < 0 || length > total - filled) return st::stream_unreadable;
    s = cursor->read_bytes(image + filled, length);
    if (s != 0) return s;
    filled += length;
  }
  return filled == total ? 0 : st::stream_unreadable;
}

// The image's first word holds its length, which the engine does not read.
constexpr int32_t kImageLengthWord = 4;

Status read_tree(ExprNode** tree, Pool* pool, TaggedCursor* cursor) {
  int16_t chunks = 0;
  int32_t total = 0;
  Status s = cursor->read_i16(&chunks);
  if (s == 0) s = cursor->read_i32(&total);
  if (s != 0) return s;
  if (chunks < 1 || total < kImageLengthWord || total > cursor->remaining()) return st::stream_unreadable;
  ScratchBlock image(pool, total);
  if (!image.bytes()) return st::out_of_memory;
  s = read_chunks(cursor, chunks, image.bytes(), total);
  if (s != 0) return s;
  return xowrtget(pool, image.bytes() + kImageLengthWord, total - kImageLengthWord, tree);
}

}  // namespace

Status yolswi(ExprNode* node, StringTable* table, int32_t direction) {
  if (!node) return 0;
  return visit(node, table, direction != 0, 0);
}

Status yolsw(const ExprNode* tree, Pool* pool, IsHandle stream, StringTable* table, int32_t bind) {
  if (!stream) return st::stream_not_written;
  if (!pool) return st::bad_item;
  // Bind a copy: the caller's tree stays fit for evaluation.
  ExprNode* bound = nullptr;
  if (bind && tree) {
    Status s = xowrcpyt(pool, tree, &bound);
    if (!failed(s)) s = yolswi(bound, table, 1);
    if (failed(s)) {
      xowrfret(bound);
      return s;
    }
  }
  ExprPieces pieces{};
  Status s = xowtput(bound ? bound : tree, pool, &pieces);
  xowrfret(bound);
  if (failed(s)) return s;
  s = write_pieces(stream, pieces);
  expr_pieces_free(pool, &pieces);
  return s;
}

Status yolrw(ExprNode** tree, Pool* pool, TaggedCursor* cursor, StringTable* table, int32_t unbind) {
  if (!tree) return st::stream_unreadable;
  *tree = nullptr;
  if (!pool || !cursor) return st::stream_unreadable;
  Status s = read_tree(tree, pool, cursor);
  if (s == 0 && unbind) s = yolswi(*tree, table, 0);
  if (s != 0) {
    xowrfret(*tree);
    *tree = nullptr;
  }
  return tagged_read_result(s);
}
