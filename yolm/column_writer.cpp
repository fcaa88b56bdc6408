// TEMPLATE.COLUMN, writing side: after the base section, the column's section
// holds its text (1811) and its compiled expression (283) in the expression
// engine's stored image, cut into pieces.
#include "host/parsing/expressions.h"
#include "hostcm/member_sink.h"
#include "yol/include/template_column.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

namespace {
Status write_pieces(IsHandle member, const ExprPieces& pieces) {
  MemberWriter w(member);
  w.tag(tag::expression);
  w.i32(pieces.total);
  w.i32(pieces.count);
  for (const ExprPiece* p = pieces.first; w.status() == 0 && p; p = p->next) w.counted(p->bytes(), p->length);
  return w.status();
}

// 283: the image of a copy whose text constants are string-table references,
// so that the column's own tree stays fit for evaluation.
Status write_expression(Pool* pool, const yolm::PersistTarget& target, const ExprNode* tree) {
  ExprNode* bound = nullptr;
  Status s = xowrcpyt(pool, tree, &bound);
  if (!failed(s)) s = yolv::yolswi(bound, target.table, 1);
  ExprPieces pieces{};
  if (!failed(s)) s = xowtput(bound, pool, &pieces);
  xowrfret(bound);
  if (!failed(s)) s = write_pieces(target.member, pieces);
  expr_pieces_free(pool, &pieces);
  return written(s);
}

Status write_column(Object* self, ClassRecord*, const yolm::PersistTarget& target) {
  const ColumnData* d = column_data(self);
  Status s = 0;
  if (const ElementEntry* text = yolm::own_attribute(d, tag::text))
    s = yolm::write_string_record(target, tag::text, static_cast<StringHandle>(text->item.v.ptr), 0);
  if (s == 0 && d->expression) s = write_expression(self->pool, target, d->expression);
  return s;
}

// 183: the base section, then the column's.
Status persist_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return yolm::persist_level(self, context, count, items, write_column);
}
}  // namespace

Status yolcol2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  yolcol2l_compile(request);
  return yolcol2l_source(request);
}
