// GENIO.SECTION: a list of memory streams in output order, with insertion
// points (empty streams that can be filled later) and the references of the
// insertion points elsewhere into which the section must still be copied.
#include "destinations/generic/include/text/sections.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/streams.h"
#include "host/classes/methods.h"
#include "yol/include/session_trace.h"

using textout::find_item;
using textout::item_value;

namespace {

// A new memory stream, opened for output, placed after the position and made
// current; nothing is inserted when it cannot be made.
Status add_stream(Object* section, SectionData* s, Object** made) {
  Object* stream = nullptr;
  Status r = genio_create("yol", "stream_memory", &stream);
  if (failed(r)) return r;
  AttributeItem letter = item_of(attr::access_letter, ty::byte);
  letter.v.b = 'O';
  r = send(stream, sel::open, std::span(&letter, 1));
  // The stream goes in at the position, not at the end, which is how text for an insertion point
  // lands in the middle of the output.
  if (!failed(r) && !pool_vector_insert(section->pool, &s->streams, s->position, stream)) r = st::out_of_memory;
  if (failed(r)) {
    // A stream that did not get into the list must be deleted here, since section_delete reaches
    // only listed streams.
    send(stream, sel::delete_);
    return r;
  }
  // Stepping past the new stream keeps later ones in order: with A, B, C and position 1, a new N
  // gives A, N, B, C and position 2, so the next one follows N.
  ++s->position;
  s->current = stream;
  if (made) *made = stream;
  return 0;
}

// Finds the place of a key in the points list, or -1 when the key was never given out or its point
// has been erased by section_get_insert.
int32_t point_index(const SectionData* s, int16_t key) {
  for (int32_t i = 0; i < s->points.count; ++i)
    if (s->points.items[i].key == key) return i;
  return -1;
}

YOL_METHOD(section_new) {
  (void)selector;
  // The section's number is the first int16 item with id 0 after item 0, which is left out because
  // it receives the new object. Without such an item the number is 0.
  const AttributeItem* number = nullptr;
  for (int32_t i = 1; i < count && !number; ++i)
    if (items[i].id == 0 && items[i].type == ty::i16) number = &items[i];
  Status r = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(r)) return r;
  section_data(items[0].v.obj)->number = number ? number->v.i16 : 0;
  return r;
}

// The section owns its streams and deletes each one through the streams list. The points refer to
// streams in that same list, so their vector is freed without deleting anything a second time.
YOL_METHOD(section_delete) {
  (void)selector, (void)count, (void)items;
  SectionData* s = section_data(self);
  for (int32_t i = 0; i < s->streams.count; ++i) send(s->streams.items[i], sel::delete_);
  pool_vector_free(self->pool, &s->streams);
  pool_vector_free(self->pool, &s->points);
  pool_vector_free(self->pool, &s->references);
  s->current = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

YOL_METHOD(section_setup) {
  (void)context, (void)selector;
  SectionData* s = section_data(self);
  if (const AttributeItem* hold = find_item(count, items, attr::hold)) s->hold = item_value(*hold) != 0;
  const AttributeItem* point = find_item(count, items, attr::reference_out);
  // Without a nonzero reference_out the section starts with one ordinary stream. With it, the
  // section starts with an insertion point, and the key goes back in item 0.
  if (!point || !item_value(*point)) return add_stream(self, s, nullptr);
  int16_t key = 0;
  Status r = section_insertion_point(self, &key);
  if (!failed(r) && count > 0) items[0] = item_of(0, ty::i16), items[0].v.i16 = key;
  return r;
}

YOL_METHOD(section_write) {
  (void)context, (void)selector;
  SectionData* s = section_data(self);
  // There is no current stream until setup, new_stream or an insertion point has made one, so an
  // earlier write is refused.
  if (count < 2 || !s->current) return stream_refuse("%zwrite: too few items (%d)", count);
  return send(s->current, sel::write, std::span(items, 2));
}

YOL_METHOD(section_new_stream) {
  (void)context, (void)selector, (void)count, (void)items;
  return add_stream(self, section_data(self), nullptr);
}

YOL_METHOD(section_point_method) {
  (void)context, (void)selector;
  int16_t key = 0;
  Status r = section_insertion_point(self, &key);
  // The key replaces item 0 only on success; a caller who passes no items still gets the point but
  // not its key.
  if (!failed(r) && count > 0) items[0] = item_of(0, ty::i16), items[0].v.i16 = key;
  return r;
}

YOL_METHOD(section_get_insert_method) {
  (void)context, (void)selector;
  if (count < 1) return stream_refuse("%zget_insert: too few items (%d)", count);
  // The search starts at item 1 because item 0 holds the key.
  const AttributeItem* keep = find_item(count, items, attr::keep_key, 1);
  return section_get_insert(self, static_cast<int16_t>(item_value(items[0])), keep && item_value(*keep));
}

YOL_METHOD(section_copy_method) {
  (void)context, (void)selector;
  if (count < 1 || items[0].type != ty::object) return stream_refuse("%zcopy: too few items (%d)", count);
  return section_copy(self, items[0].v.obj);
}

// 932 and 933 answer in item 0 (int32) when given one.
YOL_METHOD(section_test) {
  (void)context;
  const SectionData* s = section_data(self);
  // One method serves both selectors; any selector other than flushable gets the copyable answer,
  // so bind only these two to it.
  const int32_t yes = selector == sel::flushable ? section_flushable(s) : section_copyable(s);
  if (count > 0) items[0] = item_i32(0, yes);
  return 0;
}

// References form a stack together with section_pop: push 5, then 9, and the pops give 9, 5 and
// then 0.
YOL_METHOD(section_push) {
  (void)context, (void)selector;
  if (count < 1) return stream_refuse("%zpush_reference: too few items (%d)", count);
  SectionData* s = section_data(self);
  return pool_vector_insert(self->pool, &s->references, s->references.count, item_value(items[0])) ? 0
                                                                                                   : st::out_of_memory;
}

YOL_METHOD(section_pop) {
  (void)context, (void)selector;
  SectionData* s = section_data(self);
  int64_t reference = 0;
  // An empty stack is no error and answers 0, so a pushed 0 cannot be told apart from an empty
  // stack.
  if (s->references.count > 0) reference = s->references.items[--s->references.count];
  if (AttributeItem* out = find_item(count, items, attr::reference)) *out = item_i64(attr::reference, reference);
  return 0;
}

YOL_METHOD(section_end_insert_method) {
  (void)context, (void)selector, (void)count, (void)items;
  section_end_insert(self);
  return 0;
}

constexpr int32_t rw = attraccess::read_write;
const AttributeDeclaration kAttributes[] = {
    {attr::hold, int32_t(offsetof(SectionData, hold)), rw, ty::i32, 0, 0, 0},
    {attr::section_number, int32_t(offsetof(SectionData, number)), rw, ty::i16, 0, 0, 0},
    {attr::section_stream, int32_t(offsetof(SectionData, current)), rw, ty::object, 0, 0, 0},
};
constexpr Method kMethods[] = {
    {sel::new_, session_traced<section_new>, Bind::class_method},
    {sel::delete_, session_traced<section_delete>, Bind::instance},
    {sel::setup, session_traced<section_setup>, Bind::instance},
    {sel::write, session_traced<section_write>, Bind::instance},
    {sel::new_stream, session_traced<section_new_stream>, Bind::instance},
    {sel::insertion_point, session_traced<section_point_method>, Bind::instance},
    {sel::get_insert, session_traced<section_get_insert_method>, Bind::instance},
    {sel::copy_into, session_traced<section_copy_method>, Bind::instance},
    {sel::flushable, session_traced<section_test>, Bind::instance},
    {sel::copyable, session_traced<section_test>, Bind::instance},
    {sel::push_reference, session_traced<section_push>, Bind::instance},
    {sel::pop_reference, session_traced<section_pop>, Bind::instance},
    {sel::end_insert, session_traced<section_end_insert_method>, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

SectionData* section_data(Object* section) { return data_of<SectionData>(section, section->cls); }

// Adds two streams: an empty one that the key stands for, and an ordinary one after it that
// becomes current. With stream A, position 1 and last_key 0, the list becomes A, P, B, the
// position 3 and the key 1, and further writes go to B while P waits to be filled.
Status section_insertion_point(Object* section, int16_t* key) {
  SectionData* s = section_data(section);
  // Keys are int16 and are not used twice within a section, so at 32767 the request is refused
  // before any stream is made.
  if (s->last_key == INT16_MAX) return tst::refused;
  Object* point = nullptr;
  Status r = add_stream(section, s, &point);
  if (failed(r)) return r;
  const int16_t next = static_cast<int16_t>(s->last_key + 1);
  if (!pool_vector_insert(section->pool, &s->points, s->points.count, InsertionPoint{next, point}))
    return st::out_of_memory;
  // The key counts as used only once its point is in the list. If the stream after it then fails,
  // the point stays and the error is returned.
  s->last_key = next;
  *key = next;
  return add_stream(section, s, nullptr);
}

// Redirects writing to the stream of an insertion point. The position moves right behind that
// stream, so streams added while filling it follow it: for A, P, B it becomes 2, and a new N gives
// A, P, N, B.
Status section_get_insert(Object* section, int16_t key, bool keep) {
  SectionData* s = section_data(section);
  const int32_t at = point_index(s, key);
  if (at < 0) return tst::no_section;
  Object* stream = s->points.items[at].stream;
  s->current = stream;
  for (int32_t i = 0; i < s->streams.count; ++i)
    if (s->streams.items[i] == stream) {
      s->position = i + 1;
      break;
    }
  // Unless the key is kept it works once, and a second request gets no_section. The stream itself
  // stays in the output; it was read from the point above, before this erase.
  if (!keep) pool_vector_erase(&s->points, at);
  return 0;
}

Status section_copy(Object* section, Object* target) {
  SectionData* s = section_data(section);
  for (int32_t i = 0; i < s->streams.count; ++i) {
    // Built anew for each stream, so a change that one copy_into makes to its items does not reach
    // the next.
    AttributeItem copy[] = {item_obj(0, target), item_i32(attr::keep_target, 1)};
    Status r = send(s->streams.items[i], sel::copy_into, std::span(copy, 2));
    // Streams go out in list order, which is output order. The first failure stops the loop, and
    // what was already copied stays in the target.
    if (failed(r)) return r;
  }
  return 0;
}

// Makes the last stream in output order current again after an insertion; a section without
// streams is left as it is.
void section_end_insert(Object* section) {
  SectionData* s = section_data(section);
  if (s->streams.count > 0) s->current = s->streams.items[s->streams.count - 1];
}

Status mrksect(ClassRequest* request) {
  return setup_class(request, {"GENIO", "SECTION", "BASE.OBJECT", kModules, kAttributes, int32_t(sizeof(SectionData))},
                     kMethods);
}
