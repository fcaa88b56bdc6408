// GENIO.DOCUMENT: the set-up, creation and deletion of the text-output
// document, closing, flushing, switching streams, the write interface, the
// environment manager and the character map. Opening is in document_open.cpp,
// the write path in document_write.cpp, cleaning in document_clean.cpp and
// sections in document_sections.cpp.
#include "destinations/generic/include/text/document.h"

#include <cstring>
#include <span>

#include "destinations/generic/include/text/clean_rules.h"
#include "destinations/generic/include/text/sections.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/streams.h"
#include "host/core/callables.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"

using textout::find_item;
using textout::item_text_of;
using textout::item_value;

namespace {
constexpr int32_t kHostTable = 205;
constexpr int32_t kNoMemoryMessage = 116;
constexpr Status kEnvSuccess = 0x8005;  // low 22 bits of an environment status that counts as success

// Stops at the first buffer that cannot be had and leaves the earlier ones in place. doc_new then
// deletes the object, and doc_delete frees whichever buffers were made.
bool allocate_buffers(Pool* pool, GenioDocData* d) {
  return genio_grow(pool, &d->output, kOutputStart, 1) && genio_grow(pool, &d->clean, kCleanStep, 1) &&
         genio_grow(pool, &d->capture, kOutputStart, 1);
}

void free_buffer(Pool* pool, TextBuffer* b) {
  // A buffer that was never allocated has null bytes and is passed over, so this also works on a
  // half-built document. Resetting the struct afterwards makes a second call find nothing to free.
  if (b->bytes) pool_free(pool, b->bytes);
  *b = {};
}

void free_owned(Object* obj, GenioDocData* d) {
  for (textout::OwnedText* t :
       {&d->terminator, &d->file_name, &d->file_label, &d->stream_option, &d->author, &d->operator_name})
    textout::owned_free(obj->pool, t);
}

// With everything at 0 the item count is 0, so flush_buf sees no item at all rather than an item
// holding 0.
Status call_flush_buf(Object* self, int32_t everything) {
  AttributeItem all = item_i32(attr::everything, everything);
  return wobmth(self, nullptr, sel::flush_buf, everything ? 1 : 0, &all);
}

// Builds a document in stages: the parent class makes the object, then the write interface,
// buffers, owned texts and sections are set up, and finally the document is opened. After the
// parent has succeeded, a failing stage deletes the object and clears items[0], so the caller gets
// either an open document or none.
YOL_METHOD(doc_new) {
  (void)selector;
  if (count < 1) return stream_refuse("%znew: too few items (%d)", count);
  const AttributeItem* store = find_item(count, items, attr::item_store_handle, 1);
  const AttributeItem* setting = find_item(count, items, attr::style_flag, 1);
  const AttributeItem* author_item = find_item(count, items, attr::document_author, 1);
  const AttributeItem* operator_item = find_item(count, items, attr::document_operator, 1);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // The parent's constructor leaves the new object in the first item, which is also where the
  // caller picks it up.
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  GenioDocData* d = genio_doc(obj);
  // The interface holds the write function with the data and object it works on. iface_pointer
  // refers to this member inside the document's own data, so what attr::interface_ptr gives out is
  // good only while the document lives.
  d->iface = {vir2g(genio_putit), d, obj};
  d->iface_pointer = &d->iface;
  d->map_pointer = d->map;
  // Gives the table a first state before any character map has been asked for; doc_charmap builds
  // it again once map is filled.
  genio_build_ruled(d, 0);
  d->item_store = store ? store->v.ptr : nullptr;
  // Kept until there is an environment manager to receive it; doc_new_envmgr passes it on.
  d->env_setting = setting ? static_cast<int32_t>(item_value(*setting)) : 0;
  if (!allocate_buffers(obj->pool, d)) {
    xpmlog(kHostTable, kNoMemoryMessage, {"GENIO.DOCUMENT"});
    // The guard was made on obj, which the next call deletes, so it has to be cancelled first. The
    // message is already logged, hence the return of st::reported.
    trace.cancel();
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return st::reported;
  }
  // Each step runs only if the one before it succeeded, so a ends up holding the first failure. A
  // missing author or operator item is stored as an empty text.
  Status a = textout::owned_set(obj->pool, &d->author, author_item ? item_text_of(*author_item) : "");
  if (!failed(a)) a = textout::owned_set(obj->pool, &d->operator_name, operator_item ? item_text_of(*operator_item) : "");
  if (!failed(a)) a = genio_sections_new(obj, d);
  // Opening gets the same items as creation, so a caller can pass what open needs in the one call
  // to new.
  if (!failed(a)) a = wobmth(obj, nullptr, sel::open, count, items);
  if (!failed(a)) return a;
  // A document that could not be made whole is not handed out.
  trace.cancel();
  send(obj, sel::delete_);
  items[0].v.obj = nullptr;
  return a;
}

// Tears the document down in order: close while the buffers and sections still exist, then free
// what this class owns, then let the parent delete the object. The inner block ends the trace
// guard before the parent's delete, since the guard refers to self.
YOL_METHOD(doc_delete) {
  (void)selector, (void)count, (void)items;
  {
    TraceGuard trace(self, context, sel::delete_);
    GenioDocData* d = genio_doc(self);
    // Text still buffered reaches the stream; an owned stream is deleted.
    if (d->open) send(self, sel::close);
    // doc_close has done this already if the document was open; the call here serves one that was
    // not, such as a document whose opening failed.
    genio_release_streams(d);
    genio_sections_free(self, d);
    free_buffer(self->pool, &d->output);
    free_buffer(self->pool, &d->clean);
    free_buffer(self->pool, &d->capture);
    special_chars_clear(self->pool, &d->special);
    free_owned(self, d);
  }
  // Must come last, because the steps above still use the object's data and its pool.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// Flushes the buffer, then the sections, then the buffer again with everything set, and releases
// the streams. A failure does not stop the final flush or the release; the first failure met is
// the one returned. A document that is not open gives 0 and is left alone.
YOL_METHOD(doc_close) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  if (!d->open) return 0;
  Status first = call_flush_buf(self, 0);
  // The sections are written only after the first flush has succeeded, so their text cannot follow
  // a gap in the output.
  if (!failed(first) && genio_sections_open(d)) first = genio_flush_all_sections(d);
  Status all = call_flush_buf(self, 1);
  if (!failed(first)) first = all;
  Status released = genio_release_streams(d);
  return failed(first) ? first : released;
}

// Serves both sel::flush and sel::end_run, which differ only at the end: after a successful flush,
// end_run is also passed to the environment manager if there is one.
YOL_METHOD(doc_flush) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  Status s = call_flush_buf(self, 0);
  if (failed(s)) return s;
  // Without a current stream, s keeps the status of the buffer flush.
  if (Object* stream = d->current_stream.object) s = send(stream, sel::flush);
  if (failed(s) || selector != sel::end_run) return s;
  return d->env_mgr ? send(d->env_mgr, sel::end_run) : 0;
}

// Redirects output to the stream object in the items, or back to the document's own stream when
// none is given.
YOL_METHOD(doc_switch_stream) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  const AttributeItem* named = find_item(count, items, attr::stream);
  // An item that does not hold an object counts as no target, which means a return to the own
  // stream.
  Object* target = named && named->type == ty::object ? named->v.obj : nullptr;
  Object* current = d->current_stream.object;
  // Already on the own stream, so there is nothing to flush or relink.
  if (!target && current == d->own_stream.object) return 0;
  // Only text up to the last line end goes to the stream being left.
  AttributeItem mark = item_i32(attr::flush_all_mark, 1);
  // The flush must come before the relink, or text written for the old stream would land in the
  // new one. If it fails, the current stream stays as it was.
  Status s = send(self, sel::flush_buf, std::span(&mark, 1));
  if (failed(s)) return s;
  obj_ref_unlink(&d->current_stream);
  obj_ref_link(&d->current_stream, target ? target : d->own_stream.object);
  return 0;
}

YOL_METHOD(doc_export_interface) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  // A null destination is refused with the same message as a missing item. Otherwise the pointer
  // must have room for a whole WriteInterface; the copy still points at this document and must not
  // be used after its deletion.
  if (count < 1 || !items[0].v.ptr) return stream_refuse("%zexport_interface: too few items (%d)", count);
  std::memcpy(items[0].v.ptr, &genio_doc(self)->iface, sizeof(WriteInterface));
  return 0;
}

YOL_METHOD(doc_new_envmgr) {
  TraceGuard trace(self, context, selector);
  (void)selector;
  GenioDocData* d = genio_doc(self);
  // Once creating the manager has failed, the document is marked, and later calls stop here
  // without trying again.
  if (d->failed) return st::reported;
  Status s = wobmth(self, context->parent, sel::new_envmgr, count, items);
  // Only the low 22 bits are compared, so 0x80008005 matches as well as 0x8005. This has to
  // precede the failure test, which would otherwise judge the status with its high bits.
  if ((static_cast<uint32_t>(s) & 0x3FFFFFu) == kEnvSuccess) s = 0;
  if (failed(s)) {
    genio_mark_failed(self, d);
    // The caller gets only st::reported, so the real status is logged here or lost. Refused and
    // already reported statuses are left out of the log.
    if (!status_is(s, tst::refused) && !status_is(s, st::reported)) xprrlog(0, s);
    return st::reported;
  }
  if (d->env_mgr) send(d->env_mgr, sel::set_attrs, item_i32(attr::style_flag, d->env_setting));
  return 0;
}

YOL_METHOD(doc_get_istream) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  const AttributeItem* name = find_item(count, items, attr::name);
  AttributeItem extra[] = {item_text(attr::name, name ? item_text_of(*name) : ""),
                           item_ptr(attr::item_store_handle, d->item_store)};
  Object* stream = nullptr;
  Status s = genio_create("yol", "stream_ItemStore", &stream, 2, extra);
  if (failed(s)) return s;
  AttributeItem* out = find_item(count, items, attr::stream);
  // The stream goes into the item with the stream id, or else into the first item. That may be the
  // name item itself, which is harmless because the name has been used by now.
  if (!out && count > 0) out = &items[0];
  if (out) {
    out->type = ty::object;
    out->v.obj = stream;
  }
  return s;
}

YOL_METHOD(doc_get_split) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)context, (void)selector;
  // The split text is a single blank, handed over as a pointer to a literal, so the receiver must
  // neither change nor free it.
  if (count < 1) return stream_refuse("%zget_split: too few items (%d)", count);
  items[0].type = ty::text;
  items[0].p.text = " ";
  items[0].v.counted.len = 1;
  return 0;
}

// Rebuilds the character tables from what the document answers to get_split and get_special_chars.
// Both are asked through send, not by calling doc_get_split directly, so a class that answers
// differently changes the result.
YOL_METHOD(doc_charmap) {
  TraceGuard trace(self, context, selector);
  (void)context, (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  AttributeItem split = item_text(0, "");
  Status s = send(self, sel::get_split, std::span(&split, 1));
  if (failed(s)) return s;
  std::string_view text = item_text_of(split);
  // A longer split text is cut to kSplitMax bytes, the limit for the copy into d->split.
  d->split_length = static_cast<int32_t>(text.size() < kSplitMax ? text.size() : kSplitMax);
  std::memcpy(d->split, text.data(), static_cast<size_t>(d->split_length));
  special_chars_clear(self->pool, &d->special);
  AttributeItem special[] = {item_ptr(attr::special_chars, &d->special), item_i32(attr::blank_mode, 1)};
  s = send(self, sel::get_special_chars, std::span(special, 2));
  if (failed(s)) return s;
  // The count bounds the loop below, which indexes both chars and replacements, so a table with an
  // impossible count is dropped whole.
  if (d->special.count < 0 || d->special.count > kSpecialMax) special_chars_clear(self->pool, &d->special);
  std::memset(d->map, 0, sizeof d->map);
  for (int32_t i = 0; i < d->special.count; ++i) {
    Replacement& r = d->special.replacements[i];
    // A negative length, or one above kReplacementMax with no longer text to back it, becomes 0.
    if (r.length < 0 || (r.length > kReplacementMax && !r.longer)) r.length = 0;
    // The map holds the index plus one, because 0 means the byte is not special: the third
    // character, i = 2, is stored as 3. If a character is listed twice, the later entry wins.
    d->map[d->special.chars[i]] = static_cast<uint8_t>(i + 1);
  }
  // The ruled table follows map and must be rebuilt after each change to it, here for the same
  // escape byte as before. The quick test in genio_cell_value relies on it.
  genio_build_ruled(d, d->ruled_escape);
  return 0;
}

// The owned texts 527, 2023, 2608, 2611 and 2752.
YOL_METHOD(doc_text_attr) {
  (void)context, (void)count;
  GenioDocData* d = genio_doc(self);
  textout::OwnedText* slot = nullptr;
  // Only the five attributes bound to this accessor in kMethods arrive here, so the default case
  // stands for stream_option_text. A new owned text needs its own case, or it would share that
  // slot.
  switch (items[0].id) {
    case attr::file_name:
      slot = &d->file_name;
      break;
    case attr::file_label:
      slot = &d->file_label;
      break;
    case attr::document_author:
      slot = &d->author;
      break;
    case attr::document_operator:
      slot = &d->operator_name;
      break;
    default:
      slot = &d->stream_option;
      break;
  }
  return textout::owned_access(self, slot, selector, items);
}

// 915: the current clean text, absent when the clean buffer is empty.
YOL_METHOD(doc_clean_attr) {
  (void)context, (void)count;
  GenioDocData* d = genio_doc(self);
  // The attribute is read-only, so setting it is turned down.
  if (selector == sel::set_attrs) return st::attr_not_set;
  if (d->clean.fill == 0) {
    // The absence is noted in the item while the call itself succeeds.
    items[0].status = st::attr_not_set;
    return 0;
  }
  items[0].type = ty::text;
  // Points straight into the clean buffer without a copy, so the text holds only until the next
  // cleaning.
  items[0].p.text = d->clean.bytes;
  // The length field has 16 bits. A fill of 70000 is handed over as 65534; without the cap the
  // cast would wrap it to 4464.
  items[0].v.counted.len = static_cast<uint16_t>(d->clean.fill > 0xFFFE ? 0xFFFE : d->clean.fill);
  items[0].status = 0;
  return 0;
}

// Binds selectors and attribute ids to their handlers. An accessor row goes with a kAttributes row
// whose offset is -1, so the two tables must be changed together.
constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::delete_, doc_delete, Bind::instance},
    {sel::open, genio_open, Bind::instance},
    {sel::close, doc_close, Bind::instance},
    {sel::write, genio_write, Bind::instance},
    {sel::put_string, genio_put_string, Bind::instance},
    {sel::flush_buf, genio_flush_buf, Bind::instance},
    {sel::flush, doc_flush, Bind::instance},
    {sel::end_run, doc_flush, Bind::instance},
    {sel::get_istream, doc_get_istream, Bind::instance},
    {sel::switch_stream, doc_switch_stream, Bind::instance},
    {sel::export_interface, doc_export_interface, Bind::instance},
    {sel::new_envmgr, doc_new_envmgr, Bind::instance},
    {sel::charmap, doc_charmap, Bind::instance},
    {sel::clean_string, genio_clean_string, Bind::instance},
    {sel::split_string, genio_split_string, Bind::instance},
    {sel::append_2_clean, genio_append_2_clean, Bind::instance},
    {sel::get_split, doc_get_split, Bind::instance},
    {sel::new_section, genio_new_section, Bind::instance},
    {sel::flush_section, genio_flush_section, Bind::instance},
    {sel::copy_section, genio_copy_section, Bind::instance},
    {sel::start_insertion, genio_start_insertion, Bind::instance},
    {sel::goto_insertion, genio_goto_insertion, Bind::instance},
    {sel::goto_end, genio_goto_end, Bind::instance},
    {sel::end_insertion, genio_end_insertion, Bind::instance},
    {sel::insertion_point, genio_insertion_point, Bind::instance},
    {sel::resolve_references, genio_resolve_references, Bind::instance},
    {attr::file_name, doc_text_attr, Bind::accessor},
    {attr::file_label, doc_text_attr, Bind::accessor},
    {attr::document_author, doc_text_attr, Bind::accessor},
    {attr::document_operator, doc_text_attr, Bind::accessor},
    {attr::stream_option_text, doc_text_attr, Bind::accessor},
    {attr::clean_text, doc_clean_attr, Bind::accessor},
    {sel::no_clean, nullptr, Bind::declared},
    {sel::get_space, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVMRK  "};

constexpr int32_t rw = attraccess::read_write;
// Gives the place of a field in GenioDocData for the rows below. Rows with -1 instead name no
// field; apart from declared_pointer, they are served by an accessor in kMethods.
constexpr int32_t at(size_t offset) { return static_cast<int32_t>(offset); }
// The data derives from the generic document's (no virtual bases), so the
// offsets are well defined on every compiler we build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const AttributeDeclaration kAttributes[] = {
    {attr::file_name, -1, rw, ty::text, 0, 0, 0},
    {attr::file_label, -1, rw, ty::text, 0, 0, 0},
    {attr::document_author, -1, rw, ty::text, 0, 0, 0},
    {attr::document_operator, -1, rw, ty::text, 0, 0, 0},
    {attr::declared_pointer, -1, rw, ty::pointer, 0, 0, 0},
    {attr::table_counter, at(offsetof(GenioDocData, table_counter)), rw, ty::i32, 0, 0, 0},
    {attr::interface_ptr, at(offsetof(GenioDocData, iface_pointer)), attraccess::read_only, ty::pointer, 0, 0, 0},
    {attr::prologue_off, at(offsetof(GenioDocData, prologue_off)), rw, ty::i32, 0, 0, 0},
    {attr::epilogue_off, at(offsetof(GenioDocData, epilogue_off)), rw, ty::i32, 0, 0, 0},
    {attr::open_flag, at(offsetof(GenioDocData, open)), rw, ty::i32, 0, 0, 0},
    {attr::file_kind, at(offsetof(GenioDocData, file_kind)), rw, ty::i32, 0, 0, 0},
    {attr::stream_option_text, -1, rw, ty::text, 0, 0, 0},
    {attr::object_server, at(offsetof(GenioDocData, object_server)), rw, ty::i32, 0, 0, 0},
    {attr::clean_text, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::stream, at(offsetof(GenioDocData, current_stream)), attraccess::read_only, ty::object, 0, 0, 0},
};
#pragma GCC diagnostic pop
}  // namespace

// Makes an object by package and class name, adding the current task context to the caller's extra
// items.
Status genio_create(std::string_view package, std::string_view name, Object** out, int32_t extra_count,
                    const AttributeItem* extra) {
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return host_new_inst(package, name, out, &task, extra_count, extra);
}

Status mrkdoc(ClassRequest* request) {
  // The instance size is taken from GenioDocData, the same struct the attribute offsets are
  // measured in, so added fields are covered without a change here.
  return setup_class(request,
                     {"GENIO", "DOCUMENT", "GENDOC.DOCUMENT", kModules, kAttributes, int32_t(sizeof(GenioDocData))},
                     kMethods);
}
