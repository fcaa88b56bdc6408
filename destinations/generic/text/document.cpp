// GENIO.DOCUMENT: the set-up, creation and deletion of the text-output
// document, closing, flushing, switching streams, the write interface, the
// environment manager and the character map. Opening is in document_open.cpp,
// the write path in document_write.cpp, cleaning in document_clean.cpp and
// sections in document_sections.cpp.
#include "destinations/generic/text/document.h"

#include <cstring>

#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/sections.h"
#include "destinations/generic/text/text_ids.h"
#include "host/callables.h"
#include "host/class_setup.h"
#include "host/log.h"
#include "host/messages.h"
#include "host/pools.h"
#include "host/tasks.h"

using textout::find_item;
using textout::item_int;
using textout::item_text_of;

namespace {
constexpr int32_t kHostTable = 205;
constexpr int32_t kNoMemoryMessage = 116;
constexpr int16_t kFileLabel = 2023;
constexpr int16_t kText2608 = 2608;
constexpr int16_t kText2611 = 2611;
constexpr Status kEnvSuccess = 0x8005;  // low 22 bits of an environment status that counts as success

#define METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)

bool allocate_buffers(Pool* pool, GenioDocData* d) {
  return genio_grow(pool, &d->output, kOutputStart, 1) && genio_grow(pool, &d->clean, kCleanStep, 1) &&
         genio_grow(pool, &d->capture, kOutputStart, 1);
}

void free_buffer(Pool* pool, TextBuffer* b) {
  if (b->bytes) pool_free(pool, b->bytes);
  *b = {};
}

void free_owned(Object* obj, GenioDocData* d) {
  for (textout::OwnedText* t :
       {&d->terminator, &d->file_name, &d->file_label, &d->stream_option, &d->text2608, &d->text2611})
    textout::owned_free(obj->pool, t);
}

Status call_flush_buf(Object* self, int32_t everything) {
  AttributeItem all = item_i32(tattr::everything, everything);
  return wobmth(self, nullptr, tsel::flush_buf, everything ? 1 : 0, &all);
}

METHOD(doc_new) {
  (void)selector;
  if (count < 1) return tst::refused;
  const AttributeItem* store = find_item(count, items, tattr::item_store, 1);
  const AttributeItem* setting = find_item(count, items, tattr::css_setting, 1);
  const AttributeItem* t2608 = find_item(count, items, kText2608, 1);
  const AttributeItem* t2611 = find_item(count, items, kText2611, 1);
  Status s = call_fixed(self, context->parent, tsel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  GenioDocData* d = genio_doc(obj);
  d->iface = {vir2g(genio_putit), d, obj};
  d->iface_pointer = &d->iface;
  d->map_pointer = d->map;
  d->item_store = store ? store->v.ptr : nullptr;
  d->env_setting = setting ? static_cast<int32_t>(item_int(*setting)) : 0;
  if (!allocate_buffers(obj->pool, d)) {
    xpmlog(kHostTable, kNoMemoryMessage, {"GENIO.DOCUMENT"});
    wobmth(obj, nullptr, tsel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::reported;
  }
  Status a = textout::owned_set(obj->pool, &d->text2608, t2608 ? item_text_of(*t2608) : "");
  if (!failed(a)) a = textout::owned_set(obj->pool, &d->text2611, t2611 ? item_text_of(*t2611) : "");
  if (!failed(a)) a = genio_sections_new(obj, d);
  if (failed(a)) return a;
  return wobmth(obj, nullptr, tsel::open, count, items);
}

METHOD(doc_delete) {
  (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  // Text still buffered reaches the stream; an owned stream is deleted.
  if (d->open) wobmth(self, nullptr, tsel::close, 0, nullptr);
  genio_release_streams(d);
  genio_sections_free(self, d);
  free_buffer(self->pool, &d->output);
  free_buffer(self->pool, &d->clean);
  free_buffer(self->pool, &d->capture);
  free_owned(self, d);
  return call_fixed(self, context->parent, tsel::delete_, 0, nullptr);
}

METHOD(doc_close) {
  (void)context, (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  if (!d->open) return 0;
  Status first = call_flush_buf(self, 0);
  if (!failed(first) && genio_sections_open(d)) first = genio_flush_all_sections(d);
  Status all = call_flush_buf(self, 1);
  if (!failed(first)) first = all;
  Status released = genio_release_streams(d);
  return failed(first) ? first : released;
}

METHOD(doc_flush) {
  (void)context, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  Status s = call_flush_buf(self, 0);
  if (failed(s)) return s;
  if (Object* stream = d->current_stream.object) s = wobmth(stream, nullptr, tsel::flush, 0, nullptr);
  if (failed(s) || selector != tsel::end_run) return s;
  return d->env_mgr ? wobmth(d->env_mgr, nullptr, tsel::end_run, 0, nullptr) : 0;
}

METHOD(doc_switch_stream) {
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  const AttributeItem* named = find_item(count, items, tattr::stream);
  Object* target = named && named->type == ty::object ? named->v.obj : nullptr;
  Object* current = d->current_stream.object;
  if (!target && current == d->own_stream.object) return 0;
  // Only text up to the last line end goes to the stream being left.
  AttributeItem mark = item_i32(tattr::flush_all_mark, 1);
  Status s = wobmth(self, nullptr, tsel::flush_buf, 1, &mark);
  if (failed(s)) return s;
  obj_ref_unlink(&d->current_stream);
  obj_ref_link(&d->current_stream, target ? target : d->own_stream.object);
  return 0;
}

METHOD(doc_export_interface) {
  (void)context, (void)selector;
  if (count < 1 || !items[0].v.ptr) return tst::refused;
  std::memcpy(items[0].v.ptr, &genio_doc(self)->iface, sizeof(WriteInterface));
  return 0;
}

METHOD(doc_new_envmgr) {
  (void)selector;
  GenioDocData* d = genio_doc(self);
  if (d->failed) return st::reported;
  Status s = wobmth(self, context->parent, tsel::new_envmgr, count, items);
  if ((static_cast<uint32_t>(s) & 0x3FFFFFu) == kEnvSuccess) s = 0;
  if (failed(s)) {
    genio_mark_failed(self, d);
    if (!status_is(s, tst::refused) && !status_is(s, st::reported)) xprrlog(0, s);
    return st::reported;
  }
  if (d->env_mgr) textout::set_attr(d->env_mgr, item_i32(tattr::css_setting, d->env_setting));
  return 0;
}

METHOD(doc_get_istream) {
  (void)context, (void)selector;
  GenioDocData* d = genio_doc(self);
  const AttributeItem* name = find_item(count, items, tattr::name);
  AttributeItem extra[] = {item_text(tattr::name, name ? item_text_of(*name) : ""),
                           item_ptr(tattr::item_store, d->item_store)};
  Object* stream = nullptr;
  Status s = genio_create("yol", "stream_ItemStore", &stream, 2, extra);
  if (failed(s)) return s;
  AttributeItem* out = find_item(count, items, tattr::stream);
  if (!out && count > 0) out = &items[0];
  if (out) {
    out->type = ty::object;
    out->v.obj = stream;
  }
  return s;
}

METHOD(doc_get_split) {
  (void)self, (void)context, (void)selector;
  if (count < 1) return tst::refused;
  items[0].type = ty::text;
  items[0].p.text = " ";
  items[0].v.counted.len = 1;
  return 0;
}

METHOD(doc_charmap) {
  (void)context, (void)selector, (void)count, (void)items;
  GenioDocData* d = genio_doc(self);
  AttributeItem split = item_text(0, "");
  Status s = wobmth(self, nullptr, tsel::get_split, 1, &split);
  if (failed(s)) return s;
  std::string_view text = item_text_of(split);
  d->split_length = static_cast<int32_t>(text.size() < kSplitMax ? text.size() : kSplitMax);
  std::memcpy(d->split, text.data(), static_cast<size_t>(d->split_length));
  std::memset(&d->special, 0, sizeof d->special);
  AttributeItem special[] = {item_ptr(tattr::special_chars, &d->special), item_i32(tattr::blank_mode, 1)};
  s = wobmth(self, nullptr, tsel::get_special_chars, 2, special);
  if (failed(s)) return s;
  if (d->special.count < 0 || d->special.count > kSpecialMax) d->special.count = 0;
  std::memset(d->map, 0, sizeof d->map);
  for (int32_t i = 0; i < d->special.count; ++i) {
    Replacement& r = d->special.replacements[i];
    if (r.length < 0 || r.length > kReplacementMax) r.length = 0;
    d->map[d->special.chars[i]] = static_cast<uint8_t>(i + 1);
  }
  return 0;
}

// The owned texts 527, 2023, 2608, 2611 and 2752.
METHOD(doc_text_attr) {
  (void)context, (void)count;
  GenioDocData* d = genio_doc(self);
  textout::OwnedText* slot = nullptr;
  switch (items[0].id) {
    case tattr::file_name: slot = &d->file_name; break;
    case kFileLabel: slot = &d->file_label; break;
    case kText2608: slot = &d->text2608; break;
    case kText2611: slot = &d->text2611; break;
    default: slot = &d->stream_option; break;
  }
  return textout::owned_access(self, slot, selector, items);
}

// 915: the current clean text, absent when the clean buffer is empty.
METHOD(doc_clean_attr) {
  (void)context, (void)count;
  GenioDocData* d = genio_doc(self);
  if (selector == tsel::set_attrs) return st::attr_not_set;
  if (d->clean.fill == 0) {
    items[0].status = st::attr_not_set;
    return 0;
  }
  items[0].type = ty::text;
  items[0].p.text = d->clean.bytes;
  items[0].v.counted.len = static_cast<uint16_t>(d->clean.fill > 0xFFFE ? 0xFFFE : d->clean.fill);
  items[0].status = 0;
  return 0;
}
#undef METHOD

const MethodDeclaration kClassMethods[] = {{tsel::new_, 0, 0}};
const MethodDeclaration kInstanceMethods[] = {
    {tsel::delete_, 0, 0},          {tsel::open, 0, 0},
    {tsel::close, 0, 0},            {tsel::write, 0, 0},
    {tsel::put_string, 0, 0},       {tsel::flush_buf, 0, 0},
    {tsel::flush, 0, 0},            {tsel::end_run, 0, 0},
    {tsel::get_istream, 0, 0},      {tsel::switch_stream, 0, 0},
    {tsel::export_interface, 0, 0}, {tsel::new_envmgr, 0, 0},
    {tsel::charmap, 0, 0},          {tsel::clean_string, 0, 0},
    {tsel::split_string, 0, 0},     {tsel::append_2_clean, 0, 0},
    {tsel::get_split, 0, 0},        {tsel::new_section, 0, 0},
    {tsel::flush_section, 0, 0},    {tsel::copy_section, 0, 0},
    {tsel::start_insertion, 0, 0},  {tsel::goto_insertion, 0, 0},
    {tsel::goto_end, 0, 0},         {tsel::end_insertion, 0, 0},
    {tsel::insertion_point, 0, 0},  {tsel::resolve_references, 0, 0},
    {tsel::no_clean, 0, 0},         {tsel::get_space, 0, 0},
};
const char* const kModules[] = {"QUVMRK  "};

constexpr int32_t rw = attraccess::read_write;
constexpr int32_t at(size_t offset) { return static_cast<int32_t>(offset); }
// The data derives from the generic document's (no virtual bases), so the
// offsets are well defined on every compiler we build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const AttributeDeclaration kAttributes[] = {
      {tattr::file_name, -1, rw, ty::text, 0, 0, 0},
      {kFileLabel, -1, rw, ty::text, 0, 0, 0},
      {kText2608, -1, rw, ty::text, 0, 0, 0},
      {kText2611, -1, rw, ty::text, 0, 0, 0},
      {885, -1, rw, ty::pointer, 0, 0, 0},
      {886, at(offsetof(GenioDocData, attr886)), rw, ty::i32, 0, 0, 0},
      {tattr::interface_ptr, at(offsetof(GenioDocData, iface_pointer)), attraccess::read_only, ty::pointer, 0, 0, 0},
      {887, at(offsetof(GenioDocData, attr887)), rw, ty::i32, 0, 0, 0},
      {888, at(offsetof(GenioDocData, attr888)), rw, ty::i32, 0, 0, 0},
      {tattr::open_flag, at(offsetof(GenioDocData, open)), rw, ty::i32, 0, 0, 0},
      {tattr::file_kind, at(offsetof(GenioDocData, file_kind)), rw, ty::i32, 0, 0, 0},
      {tattr::stream_option_text, -1, rw, ty::text, 0, 0, 0},
      {tattr::object_server, at(offsetof(GenioDocData, object_server)), rw, ty::i32, 0, 0, 0},
      {tattr::clean_text, -1, attraccess::read_only, ty::text, 0, 0, 0},
      {tattr::stream, at(offsetof(GenioDocData, current_stream)), attraccess::read_only, ty::object, 0, 0, 0},
};
#pragma GCC diagnostic pop
}  // namespace

Status genio_create(std::string_view package, std::string_view name, Object** out, int32_t extra_count,
                    const AttributeItem* extra) {
  AttributeItem task = item_ptr(tattr::task_context, host_current_context());
  return host_new_inst(package, name, out, &task, extra_count, extra);
}

Status mrkdoc(ClassRequest* request) {
  return setup_class(request,
                     {"GENIO", "DOCUMENT", "GENDOC.DOCUMENT", kModules, kClassMethods, kInstanceMethods, kAttributes,
                      int32_t(sizeof(GenioDocData))},
                     {{tsel::new_, doc_new, 0},
                      {tsel::delete_, doc_delete, 1},
                      {tsel::open, genio_open, 1},
                      {tsel::close, doc_close, 1},
                      {tsel::write, genio_write, 1},
                      {tsel::put_string, genio_put_string, 1},
                      {tsel::flush_buf, genio_flush_buf, 1},
                      {tsel::flush, doc_flush, 1},
                      {tsel::end_run, doc_flush, 1},
                      {tsel::get_istream, doc_get_istream, 1},
                      {tsel::switch_stream, doc_switch_stream, 1},
                      {tsel::export_interface, doc_export_interface, 1},
                      {tsel::new_envmgr, doc_new_envmgr, 1},
                      {tsel::charmap, doc_charmap, 1},
                      {tsel::clean_string, genio_clean_string, 1},
                      {tsel::split_string, genio_split_string, 1},
                      {tsel::append_2_clean, genio_append_2_clean, 1},
                      {tsel::get_split, doc_get_split, 1},
                      {tsel::new_section, genio_new_section, 1},
                      {tsel::flush_section, genio_flush_section, 1},
                      {tsel::copy_section, genio_copy_section, 1},
                      {tsel::start_insertion, genio_start_insertion, 1},
                      {tsel::goto_insertion, genio_goto_insertion, 1},
                      {tsel::goto_end, genio_goto_end, 1},
                      {tsel::end_insertion, genio_end_insertion, 1},
                      {tsel::insertion_point, genio_insertion_point, 1},
                      {tsel::resolve_references, genio_resolve_references, 1},
                      {tattr::file_name, doc_text_attr, 3},
                      {kFileLabel, doc_text_attr, 3},
                      {kText2608, doc_text_attr, 3},
                      {kText2611, doc_text_attr, 3},
                      {tattr::stream_option_text, doc_text_attr, 3},
                      {tattr::clean_text, doc_clean_attr, 3}});
}
