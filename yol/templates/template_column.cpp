// TEMPLATE.COLUMN: a column of a table template. Its `new` switches on the
// column's default flags; its reader takes the column's text and compiled
// expression from the column section of the stream; its `delete` frees the
// expression.
#include "yol/include/template_column.h"

#include <cstring>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "yol/persist/expression_strings.h"
#include "yol/core/setups.h"
#include "yol/templates/template_kinds.h"
#include "yol/core/tracing.h"

namespace {

// Appends the stored pieces of an expression image into a buffer of the
// stored total: a piece that would run past the buffer, or pieces that leave
// it short, make the stream unreadable.
Status read_image(TaggedCursor& cursor, uint8_t* buffer, int32_t total, int32_t pieces) {
  int32_t filled = 0;
  for (int32_t i = 0; i < pieces; ++i) {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (Status s = cursor.read_counted_bytes(&bytes, &length); s != 0) return s;
    if (length > total - filled) return st::stream_unreadable;
    std::memcpy(buffer + filled, bytes, static_cast<size_t>(length));
    filled += length;
  }
  return filled == total ? 0 : st::stream_unreadable;
}

// Rebuilds the tree from an image whose first word is its length; text
// constants kept as string-table references become texts again.
Status rebuild(Pool* pool, const uint8_t* image, int32_t total, StringTable* table, ExprNode** tree) {
  if (total < 4) return st::stream_unreadable;
  Status s = xowrtget(pool, image + 4, total - 4, tree);
  if (failed(s)) {
    xprrlog(0, s);  // the reason the image is refused, before the common report
    return s;
  }
  s = yolswi(*tree, table, 0);
  if (failed(s)) {
    xowrfret(*tree);
    *tree = nullptr;
  }
  return s;
}

// Tag 283: total size, piece count, the pieces; the column keeps the tree.
Status read_expression(Object* self, const KindRestore& r) {
  int32_t total = 0, pieces = 0;
  if (Status s = r.cursor->read_i32(&total); s != 0) return s;
  if (Status s = r.cursor->read_i32(&pieces); s != 0) return s;
  // Each piece takes at least its 4-byte length: counts the member cannot hold are damage.
  if (total < 0 || pieces < 0 || total > r.cursor->remaining() || pieces > r.cursor->remaining() / 4)
    return st::stream_unreadable;
  Pool* pool = template_pool(self);
  auto* buffer = static_cast<uint8_t*>(pool_alloc(pool, total > 0 ? total : 1));
  if (!buffer) return st::out_of_memory;
  ExprNode* tree = nullptr;
  Status s = read_image(*r.cursor, buffer, total, pieces);
  if (s == 0) s = rebuild(pool, buffer, total, r.table, &tree);
  pool_free(pool, buffer);
  if (failed(s)) return s;
  ColumnData* d = column_data(self);
  xowrfret(d->expression);  // a second 283 replaces the first
  d->expression = tree;
  return kind_set_attrs(self, {item_ptr(-tag::expression, tree)});
}

Status column_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return kind_new(self, context, count, items, [](Object* column, Status s) {
    kind_switch_on(column, {6, 21, 51});
    return s;
  });
}

Status column_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                      Callable*) {
  return kind_restore(self, context, count, items, 0, [self](int16_t tag, const KindRestore& r) -> Status {
    if (tag == tag::text) return kind_read_text(self, r, tag::text);
    if (tag == tag::expression) return read_expression(self, r);
    return st::stream_unreadable;
  });
}

Status column_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, sel::delete_);
  ColumnData* d = column_data(self);
  xowrfret(d->expression);
  d->expression = nullptr;
  trace.exit();
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr KindFlag kFlags[] = {
    {2907, 73}, {249, 6},  {102, 7},  {250, 8},  {251, 16}, {252, 47}, {253, 26}, {254, 22}, {255, 4},
    {256, 3},   {257, 45}, {258, 53}, {259, 57}, {260, 56}, {3033, 76}, {261, 51}, {2241, 64}, {2276, 65},
};

constexpr auto kAttributes = kind_flag_declarations(kFlags);

}  // namespace

Status yoltcol(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, column_new, Bind::class_method},
      {sel::delete_, column_delete, Bind::instance},
      {sel::restore_yourself, column_restore, Bind::instance},
      {sel::parse, nullptr, Bind::declared, 1},
      {sel::semantics, nullptr, Bind::declared, 1},
      {sel::persist_yourself, nullptr, Bind::declared, 1},
      {sel::source, nullptr, Bind::declared, 1},
      // export_interface forwards to the parent's routine
      // export_obj forwards to the parent's routine
  };
  return setup_class(request,
      {"TEMPLATE", "COLUMN", "TEMPLATE.TEMPLATE", kTemplateKindModules, kAttributes, sizeof(ColumnData), 1}, kMethods);
}
