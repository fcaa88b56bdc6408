// "report"."crossingexpr": the terms of one axis of a report table, in the
// order they were added, each with what was attached to it: its variable, a
// label, styles by role, a cell style, an extra variable and a format. Nesting
// levels opened and closed between terms give each term its depth.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "host/collections/collection_pool.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "standins/report_classes.h"
#include "standins/report_crossing_gen.h"
#include "host/services/report_records.h"

namespace {
// The deepest nesting an axis takes: more is a caller's fault, refused.
constexpr int32_t kDeepestNesting = 64;
constexpr int32_t kStyleRoles = 6;

// The crossings of the axis as a view reads them (1094): one per position,
// each the header and class terms the position is nested in, then the
// position's own term. Built when asked for, again after a term was added.
struct Dimension {
  explicit Dimension(std::pmr::memory_resource* r)
      : terms(r), variables(r), elements(r), crossings(r), listed(r) {}
  std::pmr::vector<CrossingTerm> terms;  // [0] the lead of every crossing, then one per term
  std::pmr::vector<CrossingVariable> variables;
  std::pmr::vector<const CrossingTerm*> elements;
  std::pmr::vector<Crossing> crossings;
  std::pmr::vector<const Crossing*> listed;
  CrossingList list{};
  size_t built_for = 0;  // the number of terms it was built from
};

struct Terms {
  explicit Terms(Pool* pool) : resource(pool), list(&resource), headers(&resource), dimension(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<ExpressionTerm> list;
  std::pmr::vector<HeaderEntry> headers;  // the terms' kept header objects
  HeaderGroup group;
  Dimension dimension;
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
  t->group = {size32(t->headers.size()), t->headers.data()};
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

// A term that is not a position: a class variable's (its template variable
// is one) or a header's.
constexpr int32_t kHeaderKind = 1;
constexpr int32_t kClassVariable = 1;

bool is_class(const ExpressionTerm& t) {
  const auto* v = static_cast<const TemplateVariable*>(t.variable);
  return t.kind == kHeaderKind && v && v->kind == kClassVariable;
}

// The first style attached in one of the roles, in their order.
const void* first_style(const ExpressionTerm& t, std::initializer_list<int32_t> roles) {
  for (int32_t role : roles)
    if (t.styles[role]) return t.styles[role];
  return nullptr;
}

// The views' form of one term. A position's label is its variable's label,
// else its name; a class variable heads its levels with their values only; a
// header term shows its model element. A blank label is none.
void describe_term(const ExpressionTerm& t, Dimension& dim, CrossingTerm* out) {
  *out = {};
  out->element_kind = crossing_element::term;
  const auto* v = static_cast<const TemplateVariable*>(t.variable);
  const bool cls = is_class(t);
  out->type = cls ? term_type::class_variable : t.kind == kHeaderKind ? term_type::other : term_type::analysis_variable;
  out->level_count = cls ? 1 : 0;
  out->breadth = 1;
  out->model_element = t.kept;
  if (t.kind != kHeaderKind && v && !t.blank_label) {
    out->label = reinterpret_cast<int64_t>(v->label ? v->label : v->name_handle);
    if (out->label) ++out->level_count;
  }
  if (v && (t.kind != kHeaderKind || cls)) {
    CrossingVariable& cv = dim.variables.emplace_back();
    cv = {};
    cv.name = reinterpret_cast<int64_t>(v->name_handle);
    cv.level_index = cls ? static_cast<int16_t>(std::clamp(v->number, 0, 32767)) : 0;
    out->variable = &cv;
  }
  // The template's styles are the records the views read.
  out->label_style = static_cast<const TemplateStyle*>(first_style(t, {termrole::column_label, termrole::header, termrole::table}));
  out->value_style = static_cast<const TemplateStyle*>(first_style(t, {termrole::item_label}));
}

// The chain of header and class terms a position is nested in: those open
// at its depth (all that are open for a position at the outermost depth).
Status build_dimension(Terms* t) {
  Dimension& dim = t->dimension;
  if (dim.list.crossings && dim.built_for == t->list.size()) return 0;
  const size_t n = t->list.size();
  // A crossing counts its terms in 16 bits.
  if (n >= INT16_MAX) return st::bad_item;
  try {
    dim.terms.clear();
    dim.variables.clear();
    dim.elements.clear();
    dim.crossings.clear();
    dim.listed.clear();
    dim.list = {};
    // The chains first, then room for all records: they point at each other.
    std::vector<std::vector<size_t>> chains;
    std::vector<size_t> open;  // indexes into list, one per depth
    for (size_t i = 0; i < n; ++i) {
      const ExpressionTerm& e = t->list[i];
      const size_t depth = static_cast<size_t>(std::max(e.depth, 0));
      if (e.kind == kHeaderKind) {
        open.resize(std::min(open.size(), depth));
        open.push_back(i);
        continue;
      }
      const size_t nested = depth > 0 ? std::min(depth, open.size()) : open.size();
      std::vector<size_t>& chain = chains.emplace_back(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(nested));
      chain.push_back(i);
    }
    // An axis without positions is one crossing of what is open.
    if (chains.empty()) chains.push_back(open);
    size_t elements = 0;
    for (const auto& chain : chains) elements += chain.size() + 1;
    dim.terms.reserve(n + 1);
    dim.variables.reserve(n);
    dim.elements.reserve(elements);
    dim.crossings.reserve(chains.size());
    dim.listed.reserve(chains.size());
    dim.terms.emplace_back();  // the lead
    for (const ExpressionTerm& e : t->list) describe_term(e, dim, &dim.terms.emplace_back());
    CrossingTerm& lead = dim.terms[0];
    for (const auto& chain : chains) {
      const size_t first = dim.elements.size();
      dim.elements.push_back(&lead);
      int32_t levels = 0;
      for (size_t i : chain) {
        dim.elements.push_back(&dim.terms[i + 1]);
        levels += dim.terms[i + 1].level_count;
      }
      lead.level_count = static_cast<int16_t>(std::max<int32_t>(lead.level_count, levels));
      Crossing& c = dim.crossings.emplace_back();
      c = {};
      c.term_count = static_cast<int16_t>(chain.size());
      c.elements = dim.elements.data() + first;
    }
    for (const Crossing& c : dim.crossings) dim.listed.push_back(&c);
  } catch (const std::bad_alloc&) {
    dim.list = {};
    return st::out_of_memory;
  }
  dim.list.crossings = dim.listed.data();
  dim.list.count = size32(dim.listed.size());
  dim.built_for = n;
  return 0;
}

// 1094 (report-table views): {284} the string manager, {0} a keep flag,
// {1076} out: the axis's crossings, one per position (at least one). They
// stay until a term is added or the expression goes.
Status dimension_crossings(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                           Callable*) {
  Items in(count, items);
  AttributeItem* out = in.find(attr::crossing);
  if (!out) return st::bad_item;
  Terms* t = data(self, context)->terms;
  if (Status s = build_dimension(t)) return s;
  answer_ptr(*out, &t->dimension.list);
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
    {sel::dimension_crossings, dimension_crossings, Bind::instance},
};
const AttributeDeclaration kAttributes[] = {
    {attr::transfer, offsetof(ExprData, depth), attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::position_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status crossing_expr_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "CROSSINGEXPR", "BASE.OBJECT", kModules, kAttributes, sizeof(ExprData)},
                     kMethods);
}

int32_t crossing_term_count(Object* expression) {
  if (!expression) return 0;
  const Terms* t = data_of<ExprData>(expression, expression->cls)->terms;
  return t ? size32(t->list.size()) : 0;
}

const ExpressionTerm* crossing_term(Object* expression, int32_t index) {
  if (index < 0 || index >= crossing_term_count(expression)) return nullptr;
  return &data_of<ExprData>(expression, expression->cls)->terms->list[static_cast<size_t>(index)];
}
