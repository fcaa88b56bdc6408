// "report"."crossingexpr": the terms of one axis of a report table, in the
// order they were added, each with what was attached to it: its variable, a
// label, styles by role, a cell style, an extra variable and a format. Nesting
// levels opened and closed between terms give each term its depth.
#include <memory_resource>
#include <vector>

#include "host/collection_pool.h"
#include "host/methods.h"
#include "host/report_classes.h"

namespace {
// The deepest nesting an axis takes: more is a caller's fault, refused.
constexpr int32_t kDeepestNesting = 64;
constexpr int32_t kStyleRoles = 6;

struct Terms {
  explicit Terms(Pool* pool) : resource(pool), list(&resource), headers(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<ExpressionTerm> list;
  std::pmr::vector<HeaderEntry> headers;  // the terms' kept header objects
  HeaderGroup group;
};

struct ExprData {
  Terms* terms;
  int32_t depth;
  int32_t handed_out;  // `next` gave the header group (until a term is added)
};

ExprData* data(Object* self, const ClassRecord* context) { return data_of<ExprData>(self, context); }

ExpressionTerm* last_term(Object* self, ClassRecord* context) {
  Terms* t = data(self, context)->terms;
  return t && !t->list.empty() ? &t->list.back() : nullptr;
}

Status expr_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  data(made, context)->terms = collection_make<Terms>(made->pool);
  if (!data(made, context)->terms) {
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

Status expr_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  collection_drop(self->pool, data(self, context)->terms);
  data(self, context)->terms = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 1086: {0, 7} the variable, {1085} the kind, optional {1535} a flag and
// {3120} a kept header object.
Status add_term(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  ExprData* d = data(self, context);
  Items rest(count - 1, items + 1);
  ExpressionTerm t{};
  t.variable = items[0].v.ptr;
  t.kind = rest.i32(attr::term_kind);
  t.flag = rest.flag(attr::term_flag) ? 1 : 0;
  t.kept = rest.ptr(attr::kept_object);
  t.depth = d->depth;
  try {
    // Room for the header first: once the term is in, nothing can fail.
    if (t.kept) d->terms->headers.reserve(d->terms->headers.size() + 1);
    d->terms->list.push_back(t);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  if (t.kept) d->terms->headers.push_back({t.kept, nullptr});
  d->handed_out = 0;
  return 0;
}

// 195: {0} the done flag (out), {1075} the group of header entries (out):
// one group holding every kept header, then done.
Status next_headers(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  ExprData* d = data(self, context);
  Items in(count, items);
  const bool done = d->handed_out != 0;
  answer_i32(in[0], done ? 1 : 0);
  Terms* t = d->terms;
  t->group = {static_cast<int32_t>(t->headers.size()), t->headers.data()};
  if (AttributeItem* out = in.find(attr::crossing_group)) answer_ptr(*out, done ? nullptr : &t->group);
  d->handed_out = 1;
  return 0;
}

// The attachments, each to the last term; without a term there is nothing to
// attach to.
Status attach(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  ExpressionTerm* t = last_term(self, context);
  if (!t) return st::bad_item;
  void* value = items[0].v.ptr;
  switch (selector) {
    case sel::attach_variable: t->extra_variable = value; break;
    case sel::attach_format: t->format = value; break;
    case sel::attach_cell_style: t->cell_style = value; break;
    case sel::attach_label: t->blank_label = items[0].text_view() == " " ? 1 : 0; break;
    case sel::attach_style: {
      const int32_t role = count > 1 ? item_int(items[1]) : 0;
      if (role < 0 || role >= kStyleRoles) return st::bad_item;
      t->styles[role] = value;
      break;
    }
    default: return st::bad_item;
  }
  return 0;
}

Status open_nesting(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ExprData* d = data(self, context);
  if (d->depth >= kDeepestNesting) return st::bad_item;
  ++d->depth;
  return 0;
}

Status close_nesting(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ExprData* d = data(self, context);
  if (d->depth == 0) return st::bad_item;
  --d->depth;
  return 0;
}

// 1093 (cell views): {pool}, {data}, {counts}, {0}, {out} the number of
// positions of the axis: its terms that name a data column.
Status positions(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  int32_t n = 0;
  for (const ExpressionTerm& t : data(self, context)->terms->list)
    if (t.kind != 1) ++n;
  answer_i32(items[count - 1], n);
  return 0;
}

// 1110: the positions a view walks: the terms that name a column, at least one.
Status position_count(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  if (count < 1 || !items) return st::bad_item;
  int32_t n = 0;
  for (const ExpressionTerm& t : data(self, context)->terms->list)
    if (t.kind != 1) ++n;
  answer_i32(items[0], n > 0 ? n : 1);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, expr_new, Bind::class_method},
    {attr::position_count, position_count, Bind::accessor},
    {sel::delete_, expr_delete, Bind::instance},
    {sel::add_term, add_term, Bind::instance},
    {sel::attach_variable, attach, Bind::instance},
    {sel::attach_format, attach, Bind::instance},
    {sel::attach_cell_style, attach, Bind::instance},
    {sel::attach_style, attach, Bind::instance},
    {sel::attach_label, attach, Bind::instance},
    {sel::open_nesting, open_nesting, Bind::instance},
    {sel::close_nesting, close_nesting, Bind::instance},
    {sel::cross_positions, positions, Bind::instance},
    {sel::next, next_headers, Bind::instance},
};
const AttributeDeclaration kAttributes[] = {
    {attr::transfer, offsetof(ExprData, depth), attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::position_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
};
const char* const kModules[] = {"HOST    "};
}  // namespace

Status crossing_expr_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "CROSSINGEXPR", "BASE.OBJECT", kModules, kAttributes, sizeof(ExprData)},
                     kMethods);
}

int32_t crossing_term_count(Object* expression) {
  if (!expression) return 0;
  const Terms* t = data_of<ExprData>(expression, expression->cls)->terms;
  return t ? static_cast<int32_t>(t->list.size()) : 0;
}

const ExpressionTerm* crossing_term(Object* expression, int32_t index) {
  if (index < 0 || index >= crossing_term_count(expression)) return nullptr;
  return &data_of<ExprData>(expression, expression->cls)->terms->list[static_cast<size_t>(index)];
}
