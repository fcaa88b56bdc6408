// The stubs through which other modules call the main module's plain services:
// each loads its slot from the exported vector (vector 320) and calls it with
// the service's own arguments. They live in namespace yolv, so that a program
// that links the main module's code as well keeps both apart.
//
// When the vector is not exported, or the slot is empty, a stub calls nothing
// and answers yolv::kMissing (services that answer a status), null (handles,
// objects, texts) or 0 (counts and lengths).
#pragma once
#include <cstdint>

#include "host/core/status.h"
#include "yol/include/vector.h"

namespace yolv {

// Forwards a service call through a function pointer that is fetched from the exported vector at
// the moment of the call. A stub names the vector member, call fetches the pointer through slot,
// and then either the function runs with the stub's arguments or a fallback value comes back;
// stubs without a result test the slot themselves. No pointer is kept between calls. A fallback
// writes nothing to output arguments, so a caller has to look at the answer before it reads them.
// A few fallbacks are neither kMissing, null nor 0; they are noted where they occur.
constexpr Status kMissing = st::no_method;

// The function in a slot of the exported vector, or null.
template <class F>
F slot(F YolVector::*member) {
  // The vector is asked for anew on each call, so a stub used before the vector is exported starts
  // to work once it is.
  const YolVector* v = yol_vector();
  // The vector is tested before the member is read, because applying a member pointer to a null
  // object is undefined. Both cases end in null, so callers need one test and cannot tell an
  // absent vector from an empty slot.
  return v ? v->*member : nullptr;
}

// Calls the slot's function, or answers `missing` without one.
template <auto Member, class R, class... A>
R call(R missing, A... args) {
  // R is deduced from `missing` alone and fixes the answer's type. That is why stubs write
  // static_cast<Object*>(nullptr): a bare nullptr would make R std::nullptr_t, to which the
  // service's pointer cannot be converted. The arguments are copied by value, so a service reaches
  // the caller's variables only through pointers.
  auto f = slot(Member);
  // The pointer that was tested is the one that is called; the slot is not read a second time.
  return f ? f(args...) : missing;
}

inline Status zyold() { return call<&YolVector::zyold>(kMissing); }

// Output paths.
inline Status yoladdp(OutputPathNode** slot, Pool* pool, int32_t count, const char* name, int32_t name_length,
                      int64_t value, const char* label, int32_t label_length, int64_t value2, uint32_t flags) {
  // The parameter `slot` hides the function template of the same name in this body. It does no
  // harm here, since the lookup happens inside call, but the `if (auto f = slot(...))` form would
  // not compile.
  return call<&YolVector::yoladdp>(kMissing, slot, pool, count, name, name_length, value, label, label_length, value2,
                                   flags);
}
inline Status yolforp(OutputPathNode* node, Pool* pool, int32_t form, char separator, int32_t tag_mode,
                      Object* string_manager, char** text, int32_t* length) {
  // With kMissing neither *text nor *length has been set, so they hold whatever the caller put
  // there.
  return call<&YolVector::yolforp>(kMissing, node, pool, form, separator, tag_mode, string_manager, text, length);
}
// Frees the chain of levels whose last level the slot holds (the destination server's).
inline void yoldelp(OutputPathNode** chain, Object* server) {
  // A void service cannot go through call, which needs a fallback value of the answer's type.
  // Without the service the chain is not freed and *chain keeps its pointer, and the caller gets
  // no sign of it.
  if (auto f = slot(&YolVector::yoldelp)) f(chain, server);
}
inline OutputPathNode* yolparp(OutputPathNode* node) {
  return call<&YolVector::yolparp>(static_cast<OutputPathNode*>(nullptr), node);
}
// Counted selections count down for an output or note along `path`.
inline void yolcsel(Object* server, const OutputPathNode* path, const ProcedureName* procedure) {
  // Without the service nothing is counted, and the caller is not told.
  if (auto f = slot(&YolVector::yolcsel)) f(server, path, procedure);
}
// The statistical-graph derivation of an output that ended with it pending.
inline Status yolgrdr(Object* manager, SessionControlBlock* session, Object* output, const OutputInterface* out,
                      int32_t count, AttributeItem* items) {
  return call<&YolVector::yolgrdr>(kMissing, manager, session, output, out, count, items);
}
inline int32_t yoleqp(const OutputPathNode* entry, const OutputPathNode* path, int32_t compare_counts,
                      const ProcedureName* procedure, int32_t log_flag) {
  return call<&YolVector::yoleqp>(0, entry, path, compare_counts, procedure, log_flag);
}

// The broadcast to the open destinations, and lookups along the template path.
inline Status yolsm(Object* server, int32_t selector, int32_t count, AttributeItem* items, OutputPathNode* path) {
  // With kMissing the broadcast has reached no destination.
  return call<&YolVector::yolsm>(kMissing, server, selector, count, items, path);
}
inline Object* yolgstl(Object* object, Object* string_manager, StringHandle handle, const char* name,
                       int32_t length) {
  return call<&YolVector::yolgstl>(static_cast<Object*>(nullptr), object, string_manager, handle, name, length);
}
// A style element kept aside (in the caller's pool) and put back or dropped.
inline Status yolssnp(Object* element, Pool* pool, StyleSnapshot** snapshot) {
  // With kMissing *snapshot is not written, so a caller that later passes it to yolsrsp must test
  // this status or start the cell with a known value.
  return call<&YolVector::yolssnp>(kMissing, element, pool, snapshot);
}
inline void yolsrsp(StyleSnapshot* snapshot, int32_t restore) {
  // The snapshot goes on as it is, without a null test here. When this slot is empty, the element
  // is neither put back nor is the snapshot dropped.
  if (auto f = slot(&YolVector::yolsrsp)) f(snapshot, restore);
}
inline Object* yolgtag(Object* server, Object* caller, Object* string_manager, const char* name, int32_t length) {
  return call<&YolVector::yolgtag>(static_cast<Object*>(nullptr), server, caller, string_manager, name, length);
}

// Names, objects and item stores.
inline Status yolext(int32_t kind, const char* name, int32_t length, int64_t* number, const char** prefix,
                     int32_t* prefix_length, const char** suffix, int32_t* suffix_length) {
  // The number, the prefix and the suffix come back through separate cells, and none of them is
  // cleared when the service is missing.
  return call<&YolVector::yolext>(kMissing, kind, name, length, number, prefix, prefix_length, suffix,
                                  suffix_length);
}
inline char* yolnorm(char* name, int32_t length, int32_t flag) {
  // The fallback is null and not `name`, so a caller that overwrites its own pointer with the
  // answer would lose the buffer.
  return call<&YolVector::yolnorm>(static_cast<char*>(nullptr), name, length, flag);
}
inline int32_t yolwcrd(const char* pattern, int32_t pattern_length, const char* text, int32_t text_length) {
  // A 0 from the fallback looks the same as a 0 from the service itself.
  return call<&YolVector::yolwcrd>(int32_t{0}, pattern, pattern_length, text, text_length);
}
// With kMissing the object has not been touched and the status has been passed to nobody.
inline Status yolkill(Object* object, Status status) { return call<&YolVector::yolkill>(kMissing, object, status); }
inline Status yoldels(const char* path, int32_t length) { return call<&YolVector::yoldels>(kMissing, path, length); }
inline Status yolrens(const char* old_name, int32_t old_length, const char* new_name, int32_t new_length) {
  return call<&YolVector::yolrens>(kMissing, old_name, old_length, new_name, new_length);
}
inline Status yolsrc(TaskContext* context, Object* writer, const char* name, int32_t length, int32_t value,
                     char* library_cell, char* member_cell, int32_t options) {
  return call<&YolVector::yolsrc>(kMissing, context, writer, name, length, value, library_cell, member_cell, options);
}
inline Status yoltyl(TaskContext* context, StyleName** names, int32_t* count) {
  // The fallback does not set *count to 0, so a loop over the names has to depend on the status
  // and not on the count alone.
  return call<&YolVector::yoltyl>(kMissing, context, names, count);
}
inline Status yoldfmt(Pool* pool, Object* written_formats) {
  return call<&YolVector::yoldfmt>(kMissing, pool, written_formats);
}

// Style attribute values.
inline int32_t yolpart(Object* manager, StyleAttribute* attribute, char* text, int32_t length) {
  // The fallback is 1, unlike the other counts and lengths here, so a missing service does not
  // look like an answer of 0.
  return call<&YolVector::yolpart>(int32_t{1}, manager, attribute, text, length);
}
// Without the vector an id is taken as no alias.
inline int32_t styalias(int32_t id) { return call<&YolVector::styalias>(id, id); }
// The form code of a colour name (0: not a colour); the bytes go to `out`.
inline int32_t getcolor(const char* name, int32_t length, ColourBytes* out) {
  // When the fallback answers 0, `out` has not been written; its bytes mean nothing then.
  return call<&YolVector::getcolor>(int32_t{0}, name, length, out);
}
// The level of a keyword of the diagnostic option, 0 when it is off.
inline int32_t zbugi(const char* keyword) { return call<&YolVector::zbugi>(int32_t{0}, keyword); }
// Resolves the names of a compiled expression against a variable dictionary
// (`scope`; null: the value names become current-value references).
inline Status resolve_tree(Object* caller, ExprNode* tree, Object* string_manager, Object* scope,
                           const char* context_word, int32_t flags) {
  // With kMissing the tree is as it was before the call, its names still unresolved.
  return call<&YolVector::resolve_tree>(kMissing, caller, tree, string_manager, scope, context_word, flags);
}

// Strings.
inline int32_t yolslen(StringHandle handle) { return call<&YolVector::yolslen>(int32_t{0}, handle); }
// Takes any number of format arguments. They are copied by value, so an array arrives as a
// pointer, and nothing here checks their number or types against the format.
template <class... A>
StringHandle yolstxs(Object* manager, const char* format, int32_t length, A... args) {
  // StringHandle{} is the value-initialised handle; it also sets R, so the answer has the declared
  // type.
  return call<&YolVector::yolstxs>(StringHandle{}, manager, format, length, args...);
}
// Takes the same text and length as yoltxt, with the manager named by the caller. The pairs
// yolstxs and yoltxts, yolsmsg and yolmsg, and yolsmgs and yolmsgs differ in the same way.
inline StringHandle yolstxt(Object* manager, const char* text, int32_t length) {
  return call<&YolVector::yolstxt>(StringHandle{}, manager, text, length);
}
inline StringHandle yolmsg(int32_t table, int32_t number) {
  return call<&YolVector::yolmsg>(StringHandle{}, table, number);
}
template <class... A>
StringHandle yolmsgs(int32_t table, int32_t number, A... args) {
  return call<&YolVector::yolmsgs>(StringHandle{}, table, number, args...);
}
inline StringHandle yoltxt(const char* text, int32_t length) {
  return call<&YolVector::yoltxt>(StringHandle{}, text, length);
}
template <class... A>
StringHandle yoltxts(const char* format, int32_t length, A... args) {
  return call<&YolVector::yoltxts>(StringHandle{}, format, length, args...);
}
inline Status yolsmem(int32_t check, StringSet* set, void** address, int32_t* size, int32_t mode) {
  // With kMissing *address and *size keep their old contents, so memory must not be used through
  // *address before the status is tested.
  return call<&YolVector::yolsmem>(kMissing, check, set, address, size, mode);
}
// The handle is passed by address, so the service can replace it. With kMissing *handle still
// holds the name the caller brought, which has not been checked against the registry.
inline Status yoluniq(Object* manager, Pool* pool, NameNode** registry, StringHandle* handle, int32_t max_length,
                      int32_t mode, int32_t uniqueness) {
  return call<&YolVector::yoluniq>(kMissing, manager, pool, registry, handle, max_length, mode, uniqueness);
}
inline Status yolsstr(StringTable* table, StringHandle handle, int16_t* index, int32_t mark) {
  return call<&YolVector::yolsstr>(kMissing, table, handle, index, mark);
}
// The reverse of yolsstr in its parameters: there the handle goes in and the index comes out, here
// the index goes in and the handle comes out. The index is an int16_t in both, so it cannot pass
// 32767.
inline Status yolrstr(StringTable* table, StringHandle* handle, int16_t index) {
  return call<&YolVector::yolrstr>(kMissing, table, handle, index);
}
// The output cells stand before the format arguments because the compiler can deduce a parameter
// pack only when it comes last.
template <class... A>
Status yolsfmt(Object* manager, const char* format, int32_t length, const char** text, int32_t* out_length,
               A... args) {
  return call<&YolVector::yolsfmt>(kMissing, manager, format, length, text, out_length, args...);
}
// The text comes back as a pointer with a length; rely on the length, as nothing here promises a
// closing zero byte.
inline Status yolgstr(Object* manager, StringHandle handle, const char** text, int32_t* length) {
  return call<&YolVector::yolgstr>(kMissing, manager, handle, text, length);
}
inline StringHandle yolznam(const char* text, int32_t length) {
  return call<&YolVector::yolznam>(StringHandle{}, text, length);
}
template <class... A>
StringHandle yolznms(const char* format, int32_t length, A... args) {
  return call<&YolVector::yolznms>(StringHandle{}, format, length, args...);
}
// Has the same parameter list as yolgstr, so exchanging the two compiles without complaint; the
// member named in the call is all that tells them apart.
inline Status yolsraw(Object* manager, StringHandle handle, const char** text, int32_t* length) {
  return call<&YolVector::yolsraw>(kMissing, manager, handle, text, length);
}
inline StringHandle yolsmsg(Object* manager, int32_t table, int32_t number) {
  return call<&YolVector::yolsmsg>(StringHandle{}, manager, table, number);
}
template <class... A>
StringHandle yolsmgs(Object* manager, int32_t table, int32_t number, A... args) {
  return call<&YolVector::yolsmgs>(StringHandle{}, manager, table, number, args...);
}

// Control blocks and tracing.
inline Status docgdm(Object** manager) { return call<&YolVector::docgdm>(kMissing, manager); }

// Document paths, use counts and stored-object headers.
inline Status docaddp(Pool* pool, const char* name, int32_t length, int32_t sequence, uint32_t flags,
                      OutputPathNode** last, OutputPathNode** free) {
  // `last` and `free` are the addresses of the caller's pointers. The service can change both, so
  // copies taken before the call may be out of date afterwards.
  return call<&YolVector::docaddp>(kMissing, pool, name, length, sequence, flags, last, free);
}
inline Status docremp(OutputPathNode** last, OutputPathNode** free) {
  return call<&YolVector::docremp>(kMissing, last, free);
}
inline Status docparp(Pool* pool, const char* text, int32_t length, uint32_t flags, OutputPathNode** out,
                      OutputPathNode** free) {
  return call<&YolVector::docparp>(kMissing, pool, text, length, flags, out, free);
}
inline Status docforp(Pool* pool, const OutputPathNode* path, char separator, const char* prefix,
                      int32_t prefix_length, char** text, int32_t* length) {
  return call<&YolVector::docforp>(kMissing, pool, path, separator, prefix, prefix_length, text, length);
}
// The path is passed by value, unlike docremp, which gets the address of the caller's pointer. The
// caller's own variable therefore still holds the old pointer after the call and must not be
// followed.
inline void docfrep(OutputPathNode* path, OutputPathNode** free) {
  if (auto f = slot(&YolVector::docfrep)) f(path, free);
}
inline Status docdupp(Pool* pool, OutputPathNode* path, OutputPathNode** out, OutputPathNode** free) {
  return call<&YolVector::docdupp>(kMissing, pool, path, out, free);
}
// Shares its parameter list with docdecr. The two slots are tested separately, so a caller that
// counts up and later down should check both statuses to keep the number in step.
inline Status docincr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  return call<&YolVector::docincr>(kMissing, directory, name, length, number);
}
inline Status docdecr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  return call<&YolVector::docdecr>(kMissing, directory, name, length, number);
}
inline Status docstob(IsHandle member, Object* object, StringTable* table, IsHandle document) {
  return call<&YolVector::docstob>(kMissing, member, object, table, document);
}
// Has the same parameters and answer type as yolggcb; only the member named in the call separates
// them.
inline SessionControlBlock* yoltini(TaskContext* context) {
  return call<&YolVector::yoltini>(static_cast<SessionControlBlock*>(nullptr), context);
}
inline TaskControlBlock* yolilcb(TaskContext* context, int32_t kind) {
  return call<&YolVector::yolilcb>(static_cast<TaskControlBlock*>(nullptr), context, kind);
}
inline SessionControlBlock* yolggcb(TaskContext* context) {
  return call<&YolVector::yolggcb>(static_cast<SessionControlBlock*>(nullptr), context);
}
// The trace arguments are evaluated before the slot is tested, so their cost is paid even when
// nothing is traced. A caller can avoid that by asking yol_tracing first.
template <class... A>
void yoltrce(const ClassLayout* cls, const Task* task, int32_t selector, const char* format, A... args) {
  if (auto f = slot(&YolVector::yoltrce)) f(cls, task, selector, format, args...);
}

// Formats, properties and names.
inline Status yolsetp(Object* object, AttributeItem* items, int32_t count) {
  // The items come before the count here, while yolgrdr and yolsm take the count first.
  return call<&YolVector::yolsetp>(kMissing, object, items, count);
}
// The handle, width and decimals it hands back have the types that yolcrtf takes, so a format
// split here can be passed on there. With kMissing they are unset and must not be.
inline Status yolsplf(TaskContext* context, const char* text, int32_t length, char* name, int16_t* info,
                      int64_t* handle, int32_t* width, int32_t* decimals) {
  return call<&YolVector::yolsplf>(kMissing, context, text, length, name, info, handle, width, decimals);
}
// The answer can be null, and the stubs that take an object or manager pass a null on without
// testing it.
inline Object* yolgsm() { return call<&YolVector::yolgsm>(static_cast<Object*>(nullptr)); }
inline Status yolcrtf(TaskContext* context, int64_t handle, int32_t width, int32_t decimals, char* buffer,
                      int32_t* position) {
  return call<&YolVector::yolcrtf>(kMissing, context, handle, width, decimals, buffer, position);
}
// Three neighbouring arguments have the same type, so the compiler would not notice if two were
// exchanged; the service gets them in the order written.
inline StringHandle yoliqnm(Object* manager, int32_t a, int32_t b, int32_t c, int64_t d) {
  return call<&YolVector::yoliqnm>(StringHandle{}, manager, a, b, c, d);
}
inline Status fmt_dbl(double value, int32_t width, int32_t decimals, int32_t output_length, const char* name,
                      int32_t name_length, char* buffer, int32_t* length) {
  return call<&YolVector::fmt_dbl>(kMissing, value, width, decimals, output_length, name, name_length, buffer, length);
}
inline int32_t yoleb64(double value, char* buffer, int32_t buffer_size, int32_t* out_length) {
  // The fallback is -1 and not 0, so it stays apart from an answer of 0; *out_length is not
  // written.
  return call<&YolVector::yoleb64>(int32_t{-1}, value, buffer, buffer_size, out_length);
}

// Conditional lists and expressions.
inline Status yolsetf(ConditionalList* head, Pool* pool, ExprNode* condition, ExprNode* value, StringHandle string,
                      Object* object) {
  return call<&YolVector::yolsetf>(kMissing, head, pool, condition, value, string, object);
}
inline int32_t yolgetf(ConditionalList list, const void* row, ExprResult* result, StringHandle* string,
                       Object** object) {
  // With the fallback's 0, none of result, string and object has been written.
  return call<&YolVector::yolgetf>(int32_t{0}, list, row, result, string, object);
}
inline void yoldelf(ConditionalList* head, Pool* pool) {
  // Without the service the list stays whole and the head still points to it.
  if (auto f = slot(&YolVector::yoldelf)) f(head, pool);
}
// The stub never calls the resolver itself; it hands it on together with resolver_arg. Without the
// service the resolver does not run and *widest is not set.
inline int32_t yolresf(ConditionalList list, ExprResolver resolver, void* resolver_arg, int32_t* widest,
                       int32_t log) {
  return call<&YolVector::yolresf>(int32_t{0}, list, resolver, resolver_arg, widest, log);
}
inline Status yolsgpf(ConditionalList list, Pool* pool, IsHandle stream, StringTable* table) {
  return call<&YolVector::yolsgpf>(kMissing, list, pool, stream, table);
}
// The reading side of yolsgpf: it takes a cursor in place of a stream, and the head's address in
// place of the list.
inline Status yolsgrf(ConditionalList* head, Pool* pool, TaggedCursor* cursor, StringTable* table) {
  return call<&YolVector::yolsgrf>(kMissing, head, pool, cursor, table);
}
inline Status yolsayf(ConditionalList list, Object* writer, Object* manager, int32_t width) {
  return call<&YolVector::yolsayf>(kMissing, list, writer, manager, width);
}
inline Status yolcpyf(Pool* pool, ConditionalList list, ConditionalList* copy) {
  // With kMissing *copy is not set, not even to an empty list.
  return call<&YolVector::yolcpyf>(kMissing, pool, list, copy);
}
inline Status yolswi(ExprNode* node, StringTable* table, int32_t direction) {
  return call<&YolVector::yolswi>(kMissing, node, table, direction);
}
inline Status yolsw(const ExprNode* tree, Pool* pool, IsHandle stream, StringTable* table, int32_t bind) {
  return call<&YolVector::yolsw>(kMissing, tree, pool, stream, table, bind);
}
// Reads what yolsw writes. It takes the address of the tree pointer, since the tree is its result,
// where yolsw takes the tree itself as const.
inline Status yolrw(ExprNode** tree, Pool* pool, TaggedCursor* cursor, StringTable* table, int32_t unbind) {
  return call<&YolVector::yolrw>(kMissing, tree, pool, cursor, table, unbind);
}

// Persisted objects, property bags and scalar sets.
inline Status yolstsc(IsHandle stream, Object* collection, Object** iterator, StringTable* table) {
  return call<&YolVector::yolstsc>(kMissing, stream, collection, iterator, table);
}
inline Status yolrssc(TaggedCursor* cursor, StringHandle* key, AttributeItem* item, StringTable* table,
                      Object* owner) {
  return call<&YolVector::yolrssc>(kMissing, cursor, key, item, table, owner);
}
inline Status yolstob(IsHandle stream, Object* object, StringTable* table) {
  return call<&YolVector::yolstob>(kMissing, stream, object, table);
}
// The counterpart of yolstob. The object comes back through `out`, which is not set to null when
// the service is missing.
inline Status yolrsob(TaggedCursor* cursor, Pool* pool, Object** out, StringTable* table, Object* parent,
                      Object* context) {
  return call<&YolVector::yolrsob>(kMissing, cursor, pool, out, table, parent, context);
}
inline Status yolstpb(IsHandle stream, const AttributeItem* item, StringTable* table) {
  return call<&YolVector::yolstpb>(kMissing, stream, item, table);
}
inline Status yolrspb(TaggedCursor* cursor, AttributeItem* item, Pool* pool, StringTable* table, Object* parent,
                      Object* context, AttributeItem* one_item) {
  // The item is const in yolstpb and writable here, because this side fills it.
  return call<&YolVector::yolrspb>(kMissing, cursor, item, pool, table, parent, context, one_item);
}

// Parsing.
inline void yolprse(Object* object, Tokenizer* tokenizer, parse_grammar* descriptor, SemanticFunction plain,
                    TokenFunction token_function, void* user, Object* publish, int32_t option_count,
                    const int16_t* options, int32_t end_length, const char* end_word, uint32_t flags,
                    ParseControl* control, int32_t equals_token) {
  // No status comes back. Without the service none of the callbacks runs and the control block is
  // left as it was, so a caller that must know whether parsing took place needs a sign of its own.
  if (auto f = slot(&YolVector::yolprse))
    f(object, tokenizer, descriptor, plain, token_function, user, publish, option_count, options, end_length,
      end_word, flags, control, equals_token);
}

// Preferences, viewers and the graphics switch.
inline Status yolpref(Pool* pool, const AttributeItem* filter, int32_t filter_count, RegKey key, uint32_t mask,
                      SessionControlBlock* block, PreferenceList* list, int32_t* inherited) {
  // With kMissing neither *list nor *inherited has been filled, so the list must not be walked.
  return call<&YolVector::yolpref>(kMissing, pool, filter, filter_count, key, mask, block, list, inherited);
}
// The value cell is an int64_t, while yolsbl reads an int32_t, so one variable cannot serve both
// calls.
inline Status yolqbl(TaskContext* context, RegKey key, const char* name, int32_t length, int64_t* value) {
  return call<&YolVector::yolqbl>(kMissing, context, key, name, length, value);
}
inline Status yolsbl(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* value) {
  return call<&YolVector::yolsbl>(kMissing, context, key, name, length, value);
}
inline Status yolqnm(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* words,
                     int32_t word_count, char* text, int32_t* text_length, int32_t* index) {
  return call<&YolVector::yolqnm>(kMissing, context, key, name, length, words, word_count, text, text_length, index);
}
// Mirrors yolqnm, but the text is const and its length goes by value. The index is a pointer to a
// writable cell in both, so the service can change it here too.
inline Status yolsnm(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* words,
                     int32_t word_count, const char* text, int32_t text_length, int32_t* index) {
  return call<&YolVector::yolsnm>(kMissing, context, key, name, length, words, word_count, text, text_length, index);
}
// Null means that there is no service to ask, so test the answer before using it as text.
inline const char* yolvhtml(const char* path, int32_t length) {
  return call<&YolVector::yolvhtml>(static_cast<const char*>(nullptr), path, length);
}
// Takes no length, unlike the neighbouring viewer stubs, so the end of the path has to show in the
// text itself.
inline const char* yolvterm(const char* path) {
  return call<&YolVector::yolvterm>(static_cast<const char*>(nullptr), path);
}
inline const char* yolvrtf(const char* path, int32_t length) {
  return call<&YolVector::yolvrtf>(static_cast<const char*>(nullptr), path, length);
}
inline const char* yolvpdf(const char* path, int32_t length) {
  return call<&YolVector::yolvpdf>(static_cast<const char*>(nullptr), path, length);
}
inline const char* yolvxls(const char* path, int32_t length) {
  return call<&YolVector::yolvxls>(static_cast<const char*>(nullptr), path, length);
}
inline Status yolgrph(SessionControlBlock* block, int32_t on, uint32_t user) {
  return call<&YolVector::yolgrph>(kMissing, block, on, user);
}
// The pointers are untyped, so the compiler cannot check what the caller passes; the same holds
// for yolgixf.
inline Status yolgixs(void* first, int32_t selector, void* third) {
  return call<&YolVector::yolgixs>(kMissing, first, selector, third);
}
inline Status yolgixf(void* first, void* second) { return call<&YolVector::yolgixf>(kMissing, first, second); }

}  // namespace yolv
