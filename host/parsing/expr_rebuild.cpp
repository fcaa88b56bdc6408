// Rebuilding a tree from its stored image (layout in expressions.h), with
// every count, kind and length checked against the bytes.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"

using namespace expr;

namespace {
// Rebuilds an expression tree from a byte image that holds a version word, a node count and then
// the nodes, each operator followed directly by its operands. Numbers are stored high byte first,
// and each read checks the bytes that remain before it moves the position at_ forward. Nodes are
// recorded in made_ as they are created, so a failure at any depth can free them without walking a
// half-built tree. Reading succeeds only if the nodes found match the stored count and the last
// one ends at the last byte.
class Reader {
 public:
  Reader(Pool* pool, const uint8_t* bytes, size_t length) : pool_(pool), bytes_(bytes), length_(length) {}

  // Reads the version word, the node count and the tree; null for count 0.
  Status tree(ExprNode** out) {
    uint32_t version = 0;
    if (!u32(&version)) return unreadable("the image is too short");
    if (version != kExprImageVersion)
      return unreadable("the image has version word " + std::to_string(version) + ", not " +
                        std::to_string(kExprImageVersion));
    if (!u32(&expected_)) return unreadable("the image is too short");
    // Tested before any node is allocated. Dividing the bytes left, rather than multiplying the
    // count, avoids overflow.
    if (expected_ > (length_ - at_) / kImageSmallestNode) return unreadable("the node count does not fit the image");
    ExprNode* root = nullptr;
    if (expected_ > 0) {
      Status s = node(0, &root);
      if (failed(s)) return undo(s);
    }
    // For a count of zero this requires the image to end right after the count.
    if (read_ != expected_ || at_ != length_) return undo(unreadable("the image does not end where its nodes end"));
    *out = root;
    return 0;
  }

 private:
  Status node(int32_t depth, ExprNode** out) {
    if (depth > kExprMaxDepth) return unreadable("the tree is nested too deeply");
    // The recursion follows operand counts, not the node count, so the total has to be enforced at
    // each node.
    if (read_ >= expected_) return unreadable("the image holds more nodes than it counts");
    ++read_;
    uint16_t kind = 0, result = 0;
    if (!u16(&kind) || !u16(&result)) return unreadable("a node is cut short");
    ExprNode* n = make(static_cast<int16_t>(kind));
    if (!n) return st::out_of_memory;
    n->result = static_cast<int16_t>(result);
    *out = n;
    switch (n->kind) {
      case exprkind::name: return name(n);
      case exprkind::number: {
        uint64_t bits = 0;
        if (!u64(&bits)) return unreadable("a number is cut short");
        // The bits are taken over unchanged, so a missing value keeps its kind.
        n->number = std::bit_cast<double>(bits);
        return 0;
      }
      case exprkind::text: return text(n);
      case exprkind::string_ref: {
        uint32_t index = 0;
        // An index above this would turn negative in the signed field.
        if (!u32(&index) || index > 0x7FFFFFFFu) return unreadable("a string reference is not valid");
        n->string_index = static_cast<int32_t>(index);
        return 0;
      }
      case exprkind::current: {
        uint32_t type = 0;
        if (!u32(&type) || (type != exprcur::number && type != exprcur::text))
          return unreadable("a current value has no valid type");
        n->count = static_cast<int32_t>(type);
        return 0;
      }
      // Row values and callbacks also end here and are refused, since neither has an operator
      // entry.
      default: return operator_node(n, depth);
    }
  }

  Status name(ExprNode* n) {
    uint32_t resolution = 0;
    uint16_t length = 0;
    // The order matters: only after the resolution and length are read does at_ stand at the first
    // character, where fits must measure from.
    if (!u32(&resolution) || !u16(&length) || length < 1 || length > kExprNameMax || !fits(length))
      return unreadable("a name is not valid");
    n->resolution = static_cast<int32_t>(resolution);
    n->name_length = static_cast<int16_t>(length);
    std::memcpy(n->name, bytes_ + at_, length);
    at_ += length;
    return 0;
  }

  Status text(ExprNode* n) {
    uint32_t length = 0;
    if (!u32(&length) || length > static_cast<uint32_t>(kExprTextMax) || !fits(length))
      return unreadable("a text is not valid");
    // The characters are copied into the node or its pool, so the tree does not point into the
    // image.
    Status s = expr_make_text(n, reinterpret_cast<const char*>(bytes_ + at_), static_cast<int32_t>(length));
    if (failed(s)) return s;
    n->result = static_cast<int16_t>(length);
    at_ += length;
    return 0;
  }

  Status operator_node(ExprNode* n, int32_t depth) {
    const OpInfo* op = exprkind::is_operator(n->kind) ? op_info(n->kind) : nullptr;
    if (!op) return unreadable("a node has the unknown kind " + std::to_string(n->kind));
    // Only this operator stores a name between its kind and its operand count.
    if (n->kind == exprkind::fn_call) {
      uint16_t length = 0;
      if (!u16(&length) || length < 1 || length > kExprNameMax || !fits(length))
        return unreadable("a function name is not valid");
      n->name_length = static_cast<int16_t>(length);
      std::memcpy(n->name, bytes_ + at_, length);
      at_ += length;
    }
    uint16_t count = 0;
    if (!u16(&count) || !operand_count_fits(*op, count)) return unreadable("an operator has a wrong operand count");
    // Every operand takes a node's smallest size: a count beyond that cannot fit.
    if (count > (length_ - at_) / kImageSmallestNode) return unreadable("an operator has more operands than fit");
    // Makes room for the operands first, because set_operand writes without checking the index.
    if (!set_operand_count(n, count)) return st::out_of_memory;
    for (int32_t i = 0; i < count; ++i) {
      ExprNode* child = nullptr;
      Status s = node(depth + 1, &child);
      set_operand(n, i, child);
      if (failed(s)) return s;
    }
    return 0;
  }

  // Nodes must be made through here, or undo would not find them.
  ExprNode* make(int16_t kind) {
    ExprNode* n = new_node(pool_, kind);
    if (n) made_.push_back(n);
    return n;
  }

  // Frees node by node instead of as a tree: operands are in made_ themselves, and a recursive
  // free would release them twice.
  Status undo(Status s) {
    for (ExprNode* n : made_) free_node(n);
    made_.clear();
    return s;
  }

  static Status unreadable(const std::string& why) {
    return fail(st::stream_unreadable, "The stored expression cannot be read: " + why + ".");
  }

  // at_ never passes length_, so the unsigned subtraction cannot wrap.
  bool fits(size_t n) const { return n <= length_ - at_; }
  // The bytes 0x01 and 0x02 give 0x0102, which is 258.
  bool u16(uint16_t* v) {
    if (!fits(2)) return false;
    *v = static_cast<uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t* v) {
    uint16_t hi = 0, lo = 0;
    // All four bytes are checked up front, so a failed read leaves the position unmoved.
    if (!fits(4) || !u16(&hi) || !u16(&lo)) return false;
    *v = static_cast<uint32_t>(hi) << 16 | lo;
    return true;
  }
  bool u64(uint64_t* v) {
    uint32_t hi = 0, lo = 0;
    if (!fits(8) || !u32(&hi) || !u32(&lo)) return false;
    *v = static_cast<uint64_t>(hi) << 32 | lo;
    return true;
  }

  Pool* pool_;
  const uint8_t* bytes_;
  size_t length_;
  size_t at_ = 0;
  uint32_t expected_ = 0;
  uint32_t read_ = 0;
  std::vector<ExprNode*> made_;
};
}  // namespace

Status xowrtget(Pool* pool, const uint8_t* bytes, int64_t length, ExprNode** tree) {
  // An empty image is let through here and then refused by the reader as too short.
  if (!pool || !tree || length < 0 || (length > 0 && !bytes)) return st::bad_item;
  *tree = nullptr;
  return Reader(pool, bytes, static_cast<size_t>(length)).tree(tree);
}
