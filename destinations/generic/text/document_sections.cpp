// The text-output document's sections: opening them, writing into the current
// one, insertion points, copies now or on resolution, and writing sections out
// strictly in the order they were made, each only when complete.
#include "destinations/generic/include/text/sections.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/streams.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

using textout::find_item;
using textout::item_value;

namespace {

// Needs d->sections to exist; genio_sections_new makes it and genio_sections_free clears it.
PoolVector<Object*>& list(GenioDocData* d) { return d->sections->sections; }

// Text written before a section call lands where it was headed.
Status flush_everything(Object* doc) {
  // The flag makes the flush take an unfinished last line too, not only the whole lines.
  AttributeItem all = item_i32(attr::everything, 1);
  return send(doc, sel::flush_buf, std::span(&all, 1));
}

// The open section of a number; none once it has been written out.
Object* section_of(GenioDocData* d, int16_t number) {
  // The last list entry has the number section_counter, so a position is counted back from the
  // end. With a counter of 5 and three sections left (3, 4, 5), number 4 gives 3 + 4 - 5 = 2, the
  // second entry, while number 2 gives 0 and no section. The numbers in the list must therefore
  // run without gaps up to the counter.
  const int32_t position = list(d).count + number - d->section_counter;
  if (position < 1 || position > list(d).count) return nullptr;
  return list(d).items[position - 1];
}

// Gives -1 for a section not in the list, which flush_from treats like one that is not the oldest.
int32_t index_of(GenioDocData* d, Object* section) {
  for (int32_t i = 0; i < list(d).count; ++i)
    if (list(d).items[i] == section) return i;
  return -1;
}

Object* newest(GenioDocData* d) { return list(d).count ? list(d).items[list(d).count - 1] : nullptr; }

bool force_of(int32_t count, AttributeItem* items) {
  const AttributeItem* force = find_item(count, items, attr::force);
  return force && item_value(*force);
}

// Copies a section to the places recorded for it by genio_copy_section, working from the last
// reference to the first. Unless forced, a section that cannot be copied yet keeps its references
// for a later call.
Status resolve(GenioDocData* d, Object* section, bool force) {
  SectionData* s = section_data(section);
  if (!force && !section_copyable(s)) return 0;
  while (s->references.count > 0) {
    const int64_t reference = s->references.items[s->references.count - 1];
    int16_t key = 0, number = 0;
    breakup_reference(reference, &key, &number);
    // The target is looked up by number each time, because it may have been written out and
    // deleted since the reference was recorded.
    Object* target = section_of(d, number);
    if (!target) return tst::no_section;
    Status r = section_get_insert(target, key, false);
    if (!failed(r)) r = section_copy(section, section_data(target)->current);
    if (failed(r)) return r;
    // A reference is dropped only once its copy has succeeded, so a failure leaves it and the
    // earlier ones in the list.
    --s->references.count;
  }
  return 0;
}

// Writes out the oldest sections that are complete, starting with `section`
// when it is the oldest.
Status flush_from(GenioDocData* d, Object* section, bool force) {
  // A section that is not the oldest waits without an error: its turn comes when those before it
  // have been written, as the loop below moves on to it.
  if (index_of(d, section) != 0) return 0;
  for (;;) {
    // The first incomplete section stops the run, even if later ones are complete, because the
    // output must keep the order of creation. Force writes it regardless.
    if (!force && !section_flushable(section_data(section))) return 0;
    Object* stream = d->current_stream.object;
    if (!stream) return tst::refused;
    Status r = section_copy(section, stream);
    if (failed(r)) return r;
    // Removed from the list only after the copy succeeded, and before the object is deleted, so
    // the list holds no deleted section. Taking from the front also keeps the positions in
    // section_of right.
    pool_vector_erase(&list(d), 0);
    // Keeps current_section from pointing at the object about to be deleted. With an empty list it
    // becomes null.
    if (d->current_section == section) d->current_section = newest(d);
    send(section, sel::delete_);
    if (list(d).count == 0) return 0;
    section = list(d).items[0];
    // The section that has become the oldest may itself be deleted in the next round, so its
    // recorded copies are made first, while its content still exists.
    r = resolve(d, section, force);
    if (failed(r)) return r;
  }
}

Object* section_item(int32_t count, AttributeItem* items) {
  return count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
}

// The current section changes only when the insertion point was found; on failure, writing goes on
// where it was.
Status go_to(GenioDocData* d, int64_t reference, bool keep) {
  int16_t key = 0, number = 0;
  breakup_reference(reference, &key, &number);
  Object* section = section_of(d, number);
  if (!section) return tst::no_section;
  Status r = section_get_insert(section, key, keep);
  if (!failed(r)) d->current_section = section;
  return r;
}
}  // namespace

bool genio_sections_open(const GenioDocData* d) { return d->sections && d->sections->sections.count > 0; }

// Passes on just the first two items, the bytes and their length. The caller must supply both;
// genio_write has checked the count.
Status genio_section_write(GenioDocData* d, AttributeItem* items) {
  Object* section = d->current_section;
  SectionData* s = section ? section_data(section) : nullptr;
  if (!s || !s->current) return tst::no_section;
  return send(s->current, sel::write, std::span(items, 2));
}

Status genio_sections_new(Object* doc, GenioDocData* d) {
  d->sections = static_cast<SectionList*>(pool_alloc(doc->pool, sizeof(SectionList)));
  return d->sections ? 0 : st::out_of_memory;
}

// Deletes the sections left without writing them out. Content that is still wanted has to go
// through genio_flush_all_sections first.
void genio_sections_free(Object* doc, GenioDocData* d) {
  if (!d->sections) return;
  for (int32_t i = 0; i < list(d).count; ++i) send(list(d).items[i], sel::delete_);
  pool_vector_free(doc->pool, &list(d));
  pool_free(doc->pool, d->sections);
  d->sections = nullptr;
  d->current_section = nullptr;
}

// Forced, so incomplete sections are written too. The list must not be empty, since its first
// entry is read at once; genio_sections_open is the test for that.
Status genio_flush_all_sections(GenioDocData* d) {
  d->current_section = list(d).items[0];
  return flush_from(d, d->current_section, true);
}

YOL_METHOD(genio_new_section) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  Status r = flush_everything(self);
  if (failed(r)) return r;
  // Section numbers are 16-bit, so 32767 is the last one. The check comes before the number is
  // computed.
  if (d->section_counter == INT16_MAX) return tst::refused;
  AttributeItem number = item_of(0, ty::i16);
  number.v.i16 = static_cast<int16_t>(d->section_counter + 1);
  Object* section = nullptr;
  r = genio_create("genio", "section", &section, 1, &number);
  if (failed(r)) return r;
  ++d->section_counter;
  // This item works both ways: its presence sets the hold flag for the section's setup, and at the
  // end it is overwritten with the new section's number.
  AttributeItem* number_out = find_item(count, items, attr::hold);
  AttributeItem hold = item_i32(attr::hold, number_out ? 1 : 0);
  r = send(section, sel::setup, std::span(&hold, 1));
  if (!failed(r) && !pool_vector_insert(self->pool, &list(d), list(d).count, section)) r = st::out_of_memory;
  if (failed(r)) {
    send(section, sel::delete_);
    return r;
  }
  d->current_section = section;
  if (AttributeItem* reference = find_item(count, items, attr::reference_out)) {
    int16_t key = 0;
    r = section_insertion_point(section, &key);
    if (failed(r)) return r;
    *reference = item_i64(attr::reference_out, make_reference(d->section_counter, key));
  }
  if (number_out) *number_out = item_of(attr::hold, ty::i16), number_out->v.i16 = d->section_counter;
  return 0;
}

namespace {
// What flushing and resolving share: everything pending is flushed first, then
// the section the items name is worked on with the items' force flag.
using SectionWork = Status (*)(GenioDocData*, Object*, bool);
// A failed flush is reported ahead of a missing section, and in neither case is the work started.
Status on_named_section(Object* self, int32_t count, AttributeItem* items, SectionWork work) {
  Status r = flush_everything(self);
  Object* section = section_item(count, items);
  if (failed(r) || !section) return failed(r) ? r : tst::refused;
  return work(genio_doc(self), section, force_of(count, items));
}
}  // namespace

YOL_METHOD(genio_flush_section) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  return on_named_section(self, count, items, flush_from);
}

YOL_METHOD(genio_resolve_references) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  return on_named_section(self, count, items, resolve);
}

YOL_METHOD(genio_copy_section) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  Status r = flush_everything(self);
  if (failed(r)) return r;
  if (count < 1) return stream_refuse("%zcopy_section: too few items (%d)", count);
  Object* source = section_of(d, static_cast<int16_t>(item_value(items[0])));
  if (!source) return tst::no_section;
  // Decides between copying now and recording a reference. It is read after the flush, which may
  // still have added text to the source.
  const bool copyable = section_copyable(section_data(source));
  Object* target_section = nullptr;
  Object* target = nullptr;
  // The search ends at the first item that yields a stream to copy to; items after it are ignored.
  for (int32_t i = 1; i < count && !target; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::section && it.v.obj) {
      target_section = it.v.obj;
      target = section_data(target_section)->current;
    } else if (it.id == attr::stream && it.v.obj) {
      target = it.v.obj;
    } else if (it.id == attr::reference) {
      int16_t key = 0, number = 0;
      breakup_reference(it.v.i64, &key, &number);
      if (!(target_section = section_of(d, number))) return tst::no_section;
      if (!copyable) break;
      if (failed(r = section_get_insert(target_section, key, false))) return r;
      target = section_data(target_section)->current;
    } else if (it.id == attr::section_number_item) {
      if (!(target_section = section_of(d, static_cast<int16_t>(item_value(it))))) return tst::no_section;
      target = section_data(target_section)->current;
    }
  }
  if (copyable) {
    if (!target) return tst::refused;
    r = section_copy(source, target);
  } else {
    // The source is not ready, so an insertion point is made in the target section, or in the
    // current one if none was named. The source remembers it as section number plus key, and
    // resolve makes the copy later.
    if (!target_section) target_section = d->current_section;
    if (!target_section) return tst::no_section;
    int16_t key = 0;
    r = section_insertion_point(target_section, &key);
    const int64_t reference = make_reference(section_data(target_section)->number, key);
    SectionData* s = section_data(source);
    // The reference list belongs to the source section, so it grows in that section's pool and not
    // in the document's.
    if (!failed(r) && !pool_vector_insert(source->pool, &s->references, s->references.count, reference))
      r = st::out_of_memory;
  }
  if (failed(r)) return r;
  // The source may be complete and the oldest by now; if so it is written out, and if not this
  // does nothing.
  return flush_from(d, source, false);
}

YOL_METHOD(genio_start_insertion) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  Status r = flush_everything(self);
  if (failed(r)) return r;
  if (count < 1) return stream_refuse("%zstart_insertion: too few items (%d)", count);
  // Without this item keep is false, whereas genio_goto_insertion passes true in every case.
  const AttributeItem* keep = find_item(count, items, attr::keep_key, 1);
  return go_to(genio_doc(self), item_value(items[0]), keep && item_value(*keep));
}

YOL_METHOD(genio_goto_insertion) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  Status r = flush_everything(self);
  if (failed(r)) return r;
  if (count < 1) return stream_refuse("%zgoto_insertion: too few items (%d)", count);
  return go_to(genio_doc(self), item_value(items[0]), true);
}

YOL_METHOD(genio_goto_end) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector, (void)count, (void)items;
  // The flush must come before the move, or pending text would land in the newest section. The
  // move takes place even if the flush failed, and the flush status is returned.
  Status r = flush_everything(self);
  GenioDocData* d = genio_doc(self);
  d->current_section = newest(d);
  return r;
}

YOL_METHOD(genio_end_insertion) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  Status r = flush_everything(self);
  Object* section = d->current_section;
  if (failed(r) || !section) return r;
  // Ending the insertion can make the section complete, so its recorded copies are tried next and
  // writing it out comes last, as that deletes it.
  section_end_insert(section);
  r = resolve(d, section, false);
  if (!failed(r)) r = flush_from(d, section, false);
  // The section may have been deleted by the flush, so the newest is looked up afresh; it is null
  // when no section is left.
  d->current_section = newest(d);
  return r;
}

YOL_METHOD(genio_insertion_point) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  Status r = flush_everything(self);
  if (failed(r)) return r;
  if (!d->current_section || count < 1) return tst::no_section;
  int16_t key = 0;
  r = section_insertion_point(d->current_section, &key);
  // The answer replaces the caller's first item, which is why at least one item is required.
  if (!failed(r)) items[0] = item_i64(0, make_reference(section_data(d->current_section)->number, key));
  return r;
}
