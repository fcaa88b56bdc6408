// TEMPLATE.STATGRAPH: a statistical graph template, the root of a compiled
// graph definition. It is a template element whose body is a tree of graph
// elements (its root layout), with the records the compiler made of the
// graph's option expressions: the names they reference, their graph function
// calls (FuncInfo), their compound sub-expressions (ExprInfo), the data terms
// and the dynamic variables they name, and the source's tokens.
//
// Stored after the template part: 3398; the source tokens, the unresolved
// names, the data terms, the function calls, the sub-expressions and the
// dynamic references (stglist.h); 3398; 1 and the root as a stored object, or
// 0 without one; 614. A stream that breaks anywhere in this part leaves the
// template as it was: what was read goes, the template keeps its collections.
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgcomp.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "hostcm/member_sink.h"
#include "yol/include/yol_services.h"

namespace {
// The status of an item that the asked element does not have; present() counts such a size as not
// given.
constexpr Status kNotPresent = 0x8030;
constexpr std::string_view kViewClass = "StatGraphView";
// The position counts: make_tokens puts text i into d->tokens[i], so the order must be that of the
// stgtoken marks.
constexpr char kTokenTexts[stgtoken::count] = {'=', ';', '\n', '/', '(', ')', '>', '<'};
// Internal inconsistency: a caller asked for a collection the template has not.
constexpr Status kInconsistent = st::make(0x80122252u);
// A fixed number written to the log beside the status. It does not move when lines are added to
// the source.
constexpr int32_t kInconsistentLine = 299;

// The collections a stream restores, made new for each restore and taken
// only when the whole stream was read.
struct Collections {
  // The pointers start as null, so a failure halfway through new_collections can be cleaned up by
  // deleting the slots, of which the unused ones are passed over.
  Object* source_tokens = nullptr;
  Object* unresolved_terms = nullptr;
  Object* data_terms = nullptr;
  Object* func_infos = nullptr;
  Object* expr_infos = nullptr;
  Object* dynamic_refs = nullptr;

  // The addresses point into this object, so the result must not outlive it.
  std::vector<Object**> slots() {
    return {&source_tokens, &unresolved_terms, &data_terms, &func_infos, &expr_infos, &dynamic_refs};
  }
};

Status new_collection(Pool* pool, const char* cls, Object** out) {
  AttributeItem placement = item_ptr(attr::pool, pool);
  return host_new_inst("collection", cls, out, &placement);
}

// Each class has to fit the reader that fills it in read_graph: List goes with stg_restore_list,
// AssociativeArray with stg_restore_array. After a failure the objects already made stay in c for
// the caller to delete.
Status new_collections(Pool* pool, Collections* c) {
  Status s = new_collection(pool, "List", &c->source_tokens);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &c->unresolved_terms);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &c->data_terms);
  if (!failed(s)) s = new_collection(pool, "List", &c->func_infos);
  if (!failed(s)) s = new_collection(pool, "List", &c->expr_infos);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &c->dynamic_refs);
  return s;
}

// Deletes the objects of the slots in order; the first failure is answered.
Status delete_all(std::initializer_list<Object**> slots) {
  // A failure does not end the loop, so the remaining objects are still deleted. Each slot is
  // emptied before its delete, so none is left pointing to a deleted object.
  Status first = 0;
  for (Object** slot : slots) {
    Object* o = *slot;
    *slot = nullptr;
    if (!o) continue;
    if (Status s = host_delete(o); failed(s) && !failed(first)) first = s;
  }
  return first;
}

// This must be sent again when the collection is replaced, as take does; otherwise the attribute
// would still name the deleted one.
Status publish(Object* self, int16_t attribute, Object* collection) {
  return send(self, sel::set_attrs, item_obj(static_cast<int16_t>(-attribute), collection));
}

Status make_tokens(Object* self, StatGraphData* d) {
  for (int32_t i = 0; i < stgtoken::count; ++i) {
    d->tokens[i] = yolv::yolstxt(d->string_manager, &kTokenTexts[i], 1);
    if (!d->tokens[i]) return st::out_of_memory;
  }
  (void)self;
  return 0;
}

// A failure leaves the members made so far in d and is answered to graph_new, which passes it to
// stg_new_done.
Status fill_new(Object* self, StatGraphData* d) {
  Pool* pool = self->pool;
  Status s = send(self, sel::set_attrs, item_text(static_cast<int16_t>(-attr::view_class), kViewClass));
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &d->unresolved_terms);
  if (!failed(s)) s = new_collection(pool, "List", &d->func_infos);
  if (!failed(s)) s = new_collection(pool, "List", &d->expr_infos);
  if (!failed(s)) s = new_collection(pool, "Stack", &d->parent_stack);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &d->data_terms);
  if (!failed(s)) s = publish(self, attr::graph_data_terms, d->data_terms);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &d->dynamic_refs);
  if (!failed(s)) s = publish(self, attr::graph_dynamic_refs, d->dynamic_refs);
  if (!failed(s)) s = new_collection(pool, "AssociativeArray", &d->expr_names);
  if (!failed(s)) s = new_collection(pool, "List", &d->source_tokens);
  if (!failed(s)) {
    AttributeItem iter = item_obj_out(attr::positional);
    // The iterator walks source_tokens, so the list has to exist first; when take replaces the
    // list it must attach the iterator to the new one.
    s = send(d->source_tokens, sel::new_iter, iter);
    d->token_iterator = iter.v.obj;
  }
  if (failed(s)) return s;
  d->current = nullptr;
  d->option_length = d->name_list_length = 0;
  // The template as its own parent is the mark of template level, which the compile side tests
  // with at_template_level.
  d->parent = self;
  d->pool = pool;
  return make_tokens(self, d);
}

Status graph_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  // The parent class makes the object and answers it in item 0. self is the class here, so
  // everything after this works on o.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  const Status filled = fill_new(o, statgraph_data(o));
  // The trace on o ends before a failed object is handed to stg_new_done.
  trace.exit();
  return failed(filled) ? stg_new_done(filled, items) : s;
}

Status graph_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  Status s = 0;
  {
    TraceGuard trace(self, context, selector);
    StatGraphData* d = statgraph_data(self);
    // The inner block ends the trace before the parent's delete is called, as self may not be used
    // after that.
    s = delete_all({&d->root, &d->parent_stack, &d->unresolved_terms, &d->func_infos, &d->expr_infos,
                    &d->data_terms, &d->dynamic_refs, &d->expr_names, &d->source_tokens, &d->token_iterator});
  }
  // If a member could not be deleted the template itself stays. Its slots are already null, so
  // another delete does not touch those objects twice.
  if (failed(s)) return s;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// ---- persistYourself ----

Status set_counts(Object* self, const StatGraphData* d) {
  // graph_persist sends the counts before the parent class writes the template part, so they are
  // up to date when that part is stored.
  return send(self, sel::set_attrs, item_i32(attr::unresolved_count, stg_count(d->unresolved_terms)),
              item_i32(attr::func_info_count, stg_count(d->func_infos)),
              item_i32(attr::expr_info_count, stg_count(d->expr_infos)));
}

// read_graph must read in just this order. The steps test for 0 and not with failed(), so a status
// that is merely unusual also ends the writing.
Status write_graph(const StgWriteTarget& t, const StatGraphData* d) {
  Status s = MemberWriter(t.member).tag(tag::statgraph);
  if (s == 0) s = stg_persist_list(t, d->source_tokens, stg_save_bag);
  if (s == 0) s = stg_persist_array(t, d->unresolved_terms, stg_save_bag);
  if (s == 0) s = stg_persist_array(t, d->data_terms, stg_save_data_term);
  if (s == 0) s = stg_persist_list(t, d->func_infos, stg_save_func_info);
  if (s == 0) s = stg_persist_list(t, d->expr_infos, stg_save_expr_info);
  if (s == 0) s = stg_persist_array(t, d->dynamic_refs, stg_save_bag);
  MemberWriter w(t.member);
  if (s == 0) s = w.tag(tag::statgraph);
  // The flag tells the reader whether a stored object follows; without a root, 0 is written and
  // the end tag comes next.
  if (s == 0) s = w.i16(d->root ? 1 : 0);
  if (s == 0 && d->root) s = yolv::yolstob(t.member, d->root, t.table);
  return s == 0 ? w.end() : s;
}

Status graph_persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  StatGraphData* d = statgraph_data(self);
  StgWriteTarget t;
  Status s = stg_write_target(self, count, items, &t) ? set_counts(self, d) : st::stream_not_written;
  if (!failed(s)) s = wobmth(self, context->parent, sel::persist_yourself, count, items);
  if (!failed(s)) s = write_graph(t, d);
  // The different causes are answered as one status, so the caller sees only that the stream was
  // not written.
  return failed(s) ? st::stream_not_written : s;
}

// ---- restoreYourself ----

Status read_tag(TaggedCursor* cursor, int16_t want) {
  int16_t tag = 0;
  Status s = cursor->read_i16(&tag);
  // A different tag means that reader and stream are out of step, and what follows cannot be read
  // as this part.
  return s != 0 ? s : (tag == want ? 0 : st::stream_unreadable);
}

// Reads into the new collections and not into the template, so a break leaves the template
// untouched. root stays null when the stream holds none.
Status read_graph(const StgReadSource& r, Collections* c, Object** root) {
  Status s = read_tag(r.cursor, tag::statgraph);
  if (s == 0) s = stg_restore_list(r, c->source_tokens, stg_restore_bag);
  if (s == 0) s = stg_restore_array(r, c->unresolved_terms, stg_restore_bag);
  if (s == 0) s = stg_restore_array(r, c->data_terms, stg_restore_data_term);
  if (s == 0) s = stg_restore_list(r, c->func_infos, stg_restore_func_info);
  if (s == 0) s = stg_restore_list(r, c->expr_infos, stg_restore_expr_info);
  if (s == 0) s = stg_restore_array(r, c->dynamic_refs, stg_restore_bag);
  if (s == 0) s = read_tag(r.cursor, tag::statgraph);
  int16_t present = 0;
  if (s == 0) s = r.cursor->read_i16(&present);
  if (s == 0 && present != 0) s = yolv::yolrsob(r.cursor, r.pool, root, r.table, r.parent, r.context);
  // The flag promised a root, so a restore that succeeds without an object still counts as a
  // broken stream.
  if (s == 0 && present != 0 && !*root) s = st::stream_unreadable;
  return s == 0 ? read_tag(r.cursor, tag::end) : s;
}

// The restored collections and root take the places of the template's own.
Status take(Object* self, StatGraphData* d, Collections* c, Object* root) {
  // The result is kept, but the new objects are taken even if a delete failed, because the old
  // slots are empty by now. Emptying c afterwards leaves the template as the one holder.
  Status s = delete_all({&d->source_tokens, &d->unresolved_terms, &d->data_terms, &d->func_infos, &d->expr_infos,
                         &d->dynamic_refs, &d->root});
  d->source_tokens = c->source_tokens;
  d->unresolved_terms = c->unresolved_terms;
  d->data_terms = c->data_terms;
  d->func_infos = c->func_infos;
  d->expr_infos = c->expr_infos;
  d->dynamic_refs = c->dynamic_refs;
  d->root = root;
  *c = Collections{};
  if (!failed(s)) s = publish(self, attr::graph_data_terms, d->data_terms);
  if (!failed(s)) s = publish(self, attr::graph_dynamic_refs, d->dynamic_refs);
  // The iterator was made for the list just deleted and has to move to the new one before it is
  // used again.
  if (!failed(s) && d->token_iterator) s = send(d->token_iterator, sel::attach, item_obj(attr::positional, d->source_tokens));
  return s;
}

Status graph_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  // The template part comes first in the stream, so the parent class must read it before the
  // cursor stands at the graph's part.
  Status s = wobmth(self, context->parent, sel::restore_yourself, count, items);
  StgReadSource r;
  if (!failed(s) && !stg_read_source(self, count, items, &r)) s = st::stream_unreadable;
  if (failed(s)) return st::stream_unreadable;
  Collections c;
  Object* root = nullptr;
  s = new_collections(self->pool, &c);
  if (!failed(s)) s = read_graph(r, &c, &root);
  // From here the template holds the objects, so a failure in take must not reach the cleanup
  // below.
  if (s == 0) return failed(take(self, statgraph_data(self), &c, root)) ? st::stream_unreadable : 0;
  std::vector<Object**> slots = c.slots();
  // A root can have been restored before a later tag failed, so it is deleted together with the
  // collections. The results of the deletes do not change the answer.
  slots.push_back(&root);
  for (Object** slot : slots) delete_all({slot});
  return st::stream_unreadable;
}

// ---- dimensions ----

// The design size of an element: items 1 and 2 of its export (924, 278).
Status ask_size(Object* element, const AttributeItem& tables, AttributeItem* height, AttributeItem* width) {
  uint8_t area[kFlagAreaSize] = {};
  AttributeItem items[4] = {tables, item_ptr(attr::positional, area), item_of(attr::height, ty::i32),
                            item_of(attr::width, ty::i32)};
  // The caller's item may carry another id; the export expects its first two arguments as
  // positional ones.
  items[0].id = attr::positional;
  Status s = send(element, sel::export_interface, std::span<AttributeItem>(items));
  *height = items[2];
  *width = items[3];
  return s;
}

bool present(const AttributeItem& it) { return it.status != kNotPresent && it.status == 0; }
// A size of 0 is none: a graph that gave back a size it could not take whole holds 0.
bool sized(const AttributeItem& it) { return present(it) && it.v.i32 != 0; }

// The size belongs to the graph: it moves up once, and the root no longer
// writes it. The graph takes it before the root lets it go, and the root only
// overwrites what it holds (no allocation), so a failure leaves the size with
// the root, to be moved by the next call, and never loses it.
Status move_size(Object* self, Object* root, const AttributeItem& width, const AttributeItem& height) {
  Status s = send(self, sel::set_attrs, item_i32(attr::width, width.v.i32), item_i32(attr::height, height.v.i32));
  const std::pair<int16_t, const AttributeItem*> held[] = {{attr::width, &width}, {attr::height, &height}};
  // Only a size that the root really gave is set to 0; an attribute it did not have is not created
  // on it.
  for (const auto& [id, value] : held)
    if (!failed(s) && present(*value)) s = send(root, sel::set_attrs, item_i32(id, 0));
  // sized() reads 0 as no size, so the next call asks the root again and repeats the move.
  if (failed(s)) send(self, sel::set_attrs, item_i32(attr::width, 0), item_i32(attr::height, 0));
  return s;
}

Status graph_dimensions(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items) return stg_reported(st::too_few_items);
  AttributeItem height, width;
  Status s = ask_size(self, items[0], &height, &width);
  Object* root = statgraph_data(self)->root;
  // The root is asked only when the graph has neither size. With a height of 480 and no width, the
  // graph's own answer stands.
  if (!failed(s) && !sized(height) && !sized(width) && root) {
    s = ask_size(root, items[0], &height, &width);
    if (!failed(s) && (present(height) || present(width))) s = move_size(self, root, width, height);
  }
  if (failed(s)) return stg_reported(s);
  // The answer gives the width first and then the height, the reverse of the order in ask_size.
  items[1] = item_i32(attr::width, width.v.i32);
  items[2] = item_i32(attr::height, height.v.i32);
  return 0;
}

// ---- getUnresolvedTerms ----

Callable kCopyFuncInfo{stg_copy_func_info, nullptr, 0};
Callable kCopyExprInfo{stg_copy_expr_info, nullptr, 0};

Status copy_array(Object* self, Object* from, Object** out) {
  *out = nullptr;
  // An empty collection is answered as a null object with status 0, so callers must expect null.
  if (stg_count(from) == 0) return 0;
  Status s = new_collection(self->pool, "AssociativeArray", out);
  if (!failed(s)) s = send(from, sel::copy_into, item_obj(attr::positional, *out));
  return s;
}

Status copy_records(Object* self, Object* from, Callable* routine, Object** out) {
  *out = nullptr;
  // As in copy_array, nothing to copy gives null and no list is made.
  if (stg_count(from) == 0) return 0;
  // apply runs the routine over the records. The pool and the new list go under the same id, so
  // only their order tells them apart.
  Status s = new_collection(self->pool, "List", out);
  if (!failed(s))
    s = send(from, sel::apply, item_ptr(attr::copy_callback, routine), item_ptr(attr::copy_argument, self->pool),
             item_obj(attr::copy_argument, *out));
  return s;
}

Status graph_unresolved(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  const StatGraphData* d = statgraph_data(self);
  // The items are both question and answer: the id chooses the collection and the same item then
  // takes the copy. Callers get copies, so changing them does not reach the graph's own records.
  for (AttributeItem& it : Items(count, items)) {
    Object* copy = nullptr;
    Status s = 0;
    switch (it.id) {
      case attr::unresolved_terms: s = copy_array(self, d->unresolved_terms, &copy); break;
      // The ids do not follow the member names: graph_expressions is answered with the function
      // calls, and dynamic_variables in the next case with the sub-expressions.
      case attr::graph_expressions: s = copy_records(self, d->func_infos, &kCopyFuncInfo, &copy); break;
      case attr::dynamic_variables: s = copy_records(self, d->expr_infos, &kCopyExprInfo, &copy); break;
      default:
        wrmksub({"stggrph", std::to_string(kInconsistentLine)});
        return kInconsistent;
    }
    if (failed(s)) {
      // The copy may have been made before filling it failed. Items answered earlier in the loop
      // keep their copies.
      if (copy) host_delete(copy);
      return stg_reported(s);
    }
    it = item_obj(it.id, copy);
  }
  return 0;
}

// ---- scriptOut ----

Status graph_script(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Object* root = statgraph_data(self)->root;
  // A graph without a root writes nothing and succeeds, even if the items are too few.
  if (!root) return 0;
  if (count < kScriptItems || !items) return stg_reported(st::too_few_items);
  // The objects are passed on as positional items whatever ids the caller gave; item 1 goes
  // through unchanged.
  std::array<AttributeItem, kScriptItems> call = {item_obj(attr::positional, items[0].v.obj), items[1],
                                                   item_obj(attr::positional, items[2].v.obj),
                                                   item_obj(attr::positional, items[3].v.obj),
                                                   item_obj(attr::positional, items[4].v.obj)};
  return stg_reported(send(root, sel::script_out, std::span<AttributeItem>(call)));
}
}  // namespace

// The graph holds the root from here on and deletes the old one. The new root is in place before
// that delete, and setting the same root again deletes nothing. The status is that of the delete,
// so a failure does not mean that the new root was refused.
Status stg_set_root(Object* graph, Object* root) {
  StatGraphData* d = statgraph_data(graph);
  Object* old = d->root;
  d->root = root;
  return old && old != root ? host_delete(old) : 0;
}

Status stggrph(ClassRequest* request) {
  // new is bound to the class because no object exists yet; the others run on an instance. parse
  // and semantics share the state in StatGraphData that run_parse resets.
  static constexpr Method kMethods[] = {
      {sel::new_, graph_new, Bind::class_method},
      {sel::delete_, graph_delete, Bind::instance},
      {sel::persist_yourself, graph_persist, Bind::instance},
      {sel::restore_yourself, graph_restore, Bind::instance},
      {sel::dimensions, graph_dimensions, Bind::instance},
      {sel::get_unresolved_terms, graph_unresolved, Bind::instance},
      {sel::script_out, graph_script, Bind::instance},
      {sel::parse, stg_parse, Bind::instance},
      {sel::semantics, stg_semantics, Bind::instance},
      {sel::source, stg_source, Bind::instance},
  };
  // TEMPLATE.TEMPLATE is the class that the methods above reach through context->parent, so its
  // new, delete, persist and restore must be able to work on this object too.
  return setup_class(request,
                     {"TEMPLATE", "STATGRAPH", "TEMPLATE.TEMPLATE", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(StatGraphData)), 1},
                     kMethods);
}
