// Conditional lists: building, preparing, evaluating, copying and freeing
// (printing and the stored form are in their sibling files).
#include "yol/include/conditional_lists.h"

#include <algorithm>
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/numerics/debug_keywords.h"
#include "yol/persist/conditional_list_entries.h"
#include "yol/include/control_blocks.h"

namespace {

constexpr int32_t kMessageTable = 580;
constexpr int32_t kNumericValue = 172;  // an "into" value that gives a number
constexpr int32_t kDuplicate = 1848;
constexpr int16_t kDuplicateAttached = 169;

// Resolves and prepares one tree; a failure is logged when asked.
Status prepare(ExprNode* tree, ExprResolver resolver, void* arg, bool log) {
  Status s = resolver ? xowrcusr(tree, resolver, arg) : 0;
  if (!failed(s)) s = xowrtran(tree);
  if (failed(s) && log) xprrlog(0, s);
  return s;
}

// A rule that cannot be prepared keeps its entry but can never be chosen.
void disarm(ConditionalEntry* e) {
  xowrfret(e->condition);
  xowrfret(e->value);
  e->condition = nullptr;
  e->value = nullptr;
}

// Prepares one rule; true when it can be chosen. *widest grows with its value.
bool prepare_rule(ConditionalEntry* e, ExprResolver resolver, void* arg, bool log, int32_t* widest) {
  bool usable = false;
  if (e->condition) {
    if (failed(prepare(e->condition, resolver, arg, log))) {
      disarm(e);
      return false;
    }
    usable = true;
  }
  if (e->value) {
    if (failed(prepare(e->value, resolver, arg, log))) {
      disarm(e);
      return false;
    }
    // A translation gives text: the kind of a value is the longest text it can
    // give, negative for a number.
    int16_t kind = e->value->result;
    if (kind < 0) {
      xpmlog(kMessageTable, kNumericValue, {std::to_string(kind)});
      disarm(e);
      return false;
    }
    *widest = std::max<int32_t>(*widest, kind);
  }
  return usable;
}

void clear_value(ExprResult* result) {
  result->type = 0;
  result->length = 0;
  result->number = 0;
  result->text = nullptr;
}

// What the rule whose condition held gives.
void decide(const ConditionalEntry* e, const void* row, ExprResult* result, StringHandle* string, Object** object) {
  if (e->string || e->object) {
    if (string) *string = e->string;
    if (object) *object = e->object;
  } else if (!e->value || failed(xoweval(e->value, row, result))) {
    clear_value(result);
  }
}

bool released_whole(const Pool* pool) { return pool && (pool->flags & kPoolReleasedWhole); }

bool keep_list_objects() {
  const SessionControlBlock* b = yolggcb(nullptr);
  return b && (b->options & sessopt::keep_list_objects);
}

// An independent copy of a rule's style object, in the pool.
Status duplicate(Object* object, Pool* pool, Object** copy) {
  *copy = nullptr;
  if (!object) return 0;
  AttributeItem items[3] = {item_obj_out(attr::positional), item_ptr(attr::pool, pool), item_flag(kDuplicateAttached, 1)};
  Status s = send(object, kDuplicate, items);
  if (failed(s)) return s;
  *copy = items[0].v.obj;
  return *copy ? 0 : st::out_of_memory;
}

void delete_object(Object* object) {
  if (object && object->cls) call_fixed(object, object->cls, sel::delete_, 0, nullptr);
}

// Copies one rule to the tail of the copy; on failure nothing of it stays.
Status copy_rule(const ConditionalEntry* e, Pool* pool, EntryAppender* tail) {
  ExprNode* condition = nullptr;
  ExprNode* value = nullptr;
  Object* object = nullptr;
  Status s = xowrcpyt(pool, e->condition, &condition);
  if (!failed(s)) s = xowrcpyt(pool, e->value, &value);
  if (!failed(s)) s = duplicate(e->object, pool, &object);
  ConditionalEntry* entry = failed(s) ? nullptr : tail->append(entryalloc::made);
  if (!entry) {
    xowrfret(condition);
    xowrfret(value);
    delete_object(object);
    return failed(s) ? s : st::out_of_memory;
  }
  entry->string = e->string;
  entry->object = object;
  entry->value = value;
  entry->condition = condition;
  return 0;
}

}  // namespace

// ---- Services ----

Status yolsetf(ConditionalList* head, Pool* pool, ExprNode* condition, ExprNode* value, StringHandle string,
               Object* object) {
  if (!head || !pool) return st::bad_item;
  EntryAppender tail(head, pool);
  ConditionalEntry* e = tail.append(entryalloc::made);
  if (!e) return st::out_of_memory;
  e->string = string;
  e->object = object;
  e->value = value;
  e->condition = condition;
  return 0;
}

int32_t yolresf(ConditionalList list, ExprResolver resolver, void* resolver_arg, int32_t* widest, int32_t log) {
  int32_t count = 0;
  int32_t longest = 0;
  for (ConditionalEntry* e = list; e; e = e->next)
    if (prepare_rule(e, resolver, resolver_arg, log != 0, &longest)) ++count;
  if (widest) *widest = longest;
  return count;
}

int32_t yolgetf(ConditionalList list, const void* row, ExprResult* result, StringHandle* string, Object** object) {
  ExprResult scratch{};
  if (!result) result = &scratch;
  const bool show = list && zbugi("formats") > 0;
  for (const ConditionalEntry* e = list; e; e = e->next) {
    if (!e->condition) continue;
    if (show) xowrtrep(e->condition);
    if (failed(xoweval(e->condition, row, result)) || !expr_true(*result)) continue;
    decide(e, row, result, string, object);
    return 1;
  }
  return 0;
}

Status yolcpyf(Pool* pool, ConditionalList list, ConditionalList* copy) {
  if (!copy) return st::bad_item;
  *copy = nullptr;
  if (!pool) return st::bad_item;
  EntryAppender tail(copy, pool);
  for (const ConditionalEntry* e = list; e; e = e->next) {
    Status s = copy_rule(e, pool, &tail);
    if (failed(s)) return s;
  }
  return 0;
}

void yoldelf(ConditionalList* head, Pool* pool) {
  if (!head) return;
  const bool keep_objects = keep_list_objects();
  for (ConditionalEntry* e = *head; e;) {
    ConditionalEntry* next = e->next;
    xowrfret(e->condition);
    xowrfret(e->value);
    if (e->object && !keep_objects && !released_whole(e->object->pool)) delete_object(e->object);
    if (pool && !released_whole(pool)) pool_free(pool, e);
    e = next;
  }
  *head = nullptr;
}
