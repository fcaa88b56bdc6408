// Opening the text-output document's stream: a ready stream given by the
// caller, the stream of another open document (shared, never closed here), or
// a new stream chosen by the file option: the remote client for the fileref
// "OBJECTSERVER", a catalog entry for a two-level name, else a flat file.
#include <string>
#include <span>

#include "destinations/generic/include/gendoc/event_in_place.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

using textout::item_text_of;
using textout::item_value;

namespace {

// The open's items as the text document reads every list: a continuation
// followed where it stands. Every item counts, the first too: a caller that
// opens the document itself (an adapter's next body file, a graph view's
// file) puts what it gives first, and the document's `new` puts its result
// slot there, which no row of the open names.
using OpenItems = ev::open;

// The file-type code the stream's open is given.
Status file_code(Object* doc, const OpenItems& o, int32_t* code) {
  *code = 0;
  // The two fixed codes come from the package alone, and the document itself is not asked for one
  // in these cases.
  if (genio_package_is(doc, {"RTF"}))
    *code = 40;
  else if (genio_package_is(doc, {"HTML"}))
    *code = 28;
  // Packages outside these three keep the code picked above, or 0 when neither RTF nor HTML
  // matched.
  if (!genio_package_is(doc, {"MARKUP", "PMML", "MEASURED"})) return 0;
  // The first item is both question and answer: it goes out as 0 and the reply is read back from
  // ask[0]. The other three only pass on what the open was given.
  AttributeItem ask[] = {item_i32(attr::file_code, 0), item_text(attr::value_type, o.value_type.text()),
                         item_obj(attr::string_manager, o.string_manager.obj()),
                         item_obj(attr::file_spec_object, o.file_spec_object.obj())};
  Status s = send(doc, sel::get_file_code, std::span(ask, 4));
  if (failed(s)) return s;
  // MEASURED still has to answer the request, so a failure there fails the open, but the answer's
  // value is ignored and the code is 40.
  if (genio_package_is(doc, {"MEASURED"})) {
    *code = 40;
    return s;
  }
  // Maps the document's answer to the stream's code: 1 and 16 both give 28, the same as the HTML
  // package, and 7 gives 53. An answer not listed, including the initial 0 if nothing was filled
  // in, gives 49.
  switch (ask[0].v.i32) {
    case 1:
    case 16:
      *code = 28;
      break;
    case 7:
      *code = 53;
      break;
    case 15:
      *code = 39;
      break;
    case 17:
      *code = 48;
      break;
    case 19:
      *code = 54;
      break;
    default:
      *code = 49;
      break;
  }
  return s;
}

// Points both references at one stream. genio_write compares them, and equal references let it go
// on to the sections or the own stream. The borrowed flag later decides in drop_streams whether
// the stream is closed and deleted or only unlinked.
void use_stream(GenioDocData* d, Object* stream, int32_t borrowed) {
  obj_ref_unlink(&d->current_stream);
  obj_ref_unlink(&d->own_stream);
  obj_ref_link(&d->current_stream, stream);
  obj_ref_link(&d->own_stream, stream);
  d->borrowed = borrowed;
}

// Shares the stream of another open document of the session, when one is named.
Status share(Object* doc, GenioDocData* d, const OpenItems& o) {
  const AttributeItem* share = o.share.item();
  if (!share || !genio_package_is(doc, {"MARKUP", "PMML", "MEASURED"})) return 0;
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  Object* server = b ? b->server.object : nullptr;
  // Without a session server there is nobody to ask. This counts as success, and the open goes on
  // to make its own stream.
  if (!server) return 0;
  // A text item names the document directly. An item of another type with a nonzero value asks by
  // the open's value type instead, and one with a zero value leaves the name empty.
  std::string_view name = share->type == ty::text ? item_text_of(*share) : std::string_view{};
  if (share->type != ty::text && item_value(*share)) name = o.value_type.text();
  AttributeItem q[] = {item_text(attr::query_name, name), item_obj_out(attr::document_object)};
  Status s = send(server, sel::query_docobj, std::span(q, 2));
  // Finding no document is not an error: the successful status is returned with no stream linked.
  if (failed(s) || !q[1].v.obj) return s;
  Object* other = q[1].v.obj;
  AttributeItem got[] = {item_of(attr::adapter, ty::object), item_of(attr::stream, ty::object)};
  s = send(other, sel::get_attrs, std::span(got, 2));
  if (failed(s) || !got[1].v.obj) return s;
  use_stream(d, got[1].v.obj, 1);
  // The other document's buffer is emptied in full, an unfinished line included, so that its
  // earlier text reaches the shared stream before anything this document writes.
  AttributeItem all = item_i32(attr::everything, 1);
  return send(other, sel::flush_buf, std::span(&all, 1));
}

// The two views point into the open's items or at literals and own nothing, so a choice must be
// used while the items are still alive.
struct StreamChoice {
  const char* cls;
  int16_t file_id;
  std::string_view file;
  std::string_view terminator;
};

// The first name given wins: fileref, then catalog name, then file name. Besides returning the
// choice, this records the matching kind in d->file_kind.
StreamChoice choose(GenioDocData* d, const OpenItems& o) {
  if (!o.fileref.text().empty()) {
    d->file_kind = attr::fileref;
    std::string_view ref = o.fileref.text();
    if (wzsteqn(ref.data(), int32_t(ref.size()), "OBJECTSERVER", 12) == 1) {
      // Overrides the value genio_open took from the items just before.
      d->object_server = 1;
      return {"stream_objectserver", attr::fileref, ref, "\n"};
    }
    // Only the flat-file choices honour the caller's line terminator, with a newline when it is
    // empty. The remote and catalog streams get a newline whatever was asked.
    std::string_view t = o.line_terminator.text();
    return {"stream_flatfile", attr::fileref, ref, t.empty() ? "\n" : t};
  }
  if (!o.catalog_name.text().empty()) {
    d->file_kind = attr::catalog_name;
    return {"stream_catalog", attr::catalog_name, o.catalog_name.text(), "\n"};
  }
  // The kind is recorded as file_name, yet the stream class receives the name under attr::name.
  d->file_kind = attr::file_name;
  std::string_view t = o.line_terminator.text();
  return {"stream_flatfile", attr::name, o.file_name.text(), t.empty() ? "\n" : t};
}

Status create_stream(Object* doc, GenioDocData* d, const OpenItems& o, const StreamChoice& c, int32_t code) {
  const std::string& package = doc->cls->layout->package;
  AttributeItem extra[] = {item_text(c.file_id, c.file),
                           item_text(attr::translation_table, o.translation_table.text()),
                           item_text(attr::line_terminator, textout::owned_view(d->terminator)),
                           item_text(attr::path, ""),
                           item_i32(attr::path_kind, 0),
                           item_text(attr::value_type, package),
                           item_obj(attr::adapter, o.adapter.obj())};
  Object* stream = nullptr;
  // If creation fails, nothing has been linked yet and the status simply goes back.
  Status s = genio_create("yol", c.cls, &stream, 7, extra);
  if (failed(s)) return s;
  // The stream is linked as owned before it is opened, so that when the open below fails,
  // genio_open can close and delete it through genio_release_streams.
  use_stream(d, stream, 0);
  AttributeItem letter = item_of(0, ty::byte);
  letter.v.b = o.keep_target.i32() ? 'A' : 'O';
  AttributeItem open[] = {letter,
                          item_i32(attr::stream_open_option, o.stream_open_option.i32()),
                          item_text(attr::encoding_name, o.encoding_name.text()),
                          item_text(attr::line_terminator, textout::owned_view(d->terminator)),
                          item_i32(attr::stream_utf16_option, d->stream_utf16_option),
                          item_i32(attr::type_code, code),
                          item_text(attr::stream_option_text, textout::owned_view(d->stream_option))};
  return send(stream, sel::open, std::span(open, 7));
}

// Sets the texts given on the document (the generic document keeps them).
Status set_given_texts(Object* doc, const OpenItems& o) {
  for (const ev::Item<ev::Kind::text>* given : {&o.encoding_name, &o.language_text, &o.translation_table}) {
    // A text that was not given is skipped, which leaves the document's present value as it is. A
    // given one is sent under its own item id.
    if (!*given) continue;
    Status s = send(doc, sel::set_attrs, item_text(given->item()->id, given->text()));
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

Status genio_open(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  const OpenItems o = ev::read_in_place<ev::open>(count, items);
  // Items that cannot be read end the open before any field of the document has changed.
  if (failed(o.status)) return o.status;
  d->object_server = o.object_server.i32();
  d->section_counter = 0;
  d->prologue_off = o.no_prologue.i32();
  d->epilogue_off = o.no_epilogue.i32();
  d->open_heading_option = o.open_heading_option.i32();
  if (o.style_flag && d->env_mgr)
    send(d->env_mgr, sel::set_attrs, item_i32(attr::style_flag, o.style_flag.i32()));
  // A ready stream stays the caller's, so it is linked as borrowed. Sharing is tried afterwards,
  // and a named document's stream therefore replaces a ready one.
  if (Object* ready = o.stream.obj()) use_stream(d, ready, 1);
  Status s = share(self, d, o);
  if (failed(s)) return s;
  int32_t type_code = 0;
  if (failed(s = file_code(self, o, &type_code))) return s;
  // The choice is made even when a stream is already borrowed, because the file kind and the
  // terminator are needed in that case too.
  const StreamChoice c = choose(d, o);
  // The terminator has to be stored before create_stream, which passes the stored copy both when
  // it makes the stream and when it opens it.
  if (failed(s = textout::owned_set(self->pool, &d->terminator, c.terminator))) return s;
  if (failed(s = set_given_texts(self, o))) return s;
  if (!d->borrowed && failed(s = create_stream(self, d, o, c, type_code))) {
    genio_release_streams(d);
    return s;
  }
  AttributeItem names[] = {item_of(attr::name, ty::text), item_of(attr::file_label, ty::text)};
  // The stream is asked for its name and label whether it is new or borrowed. An item that comes
  // back with a nonzero status is stored as an empty text.
  send(d->own_stream.object, sel::get_attrs, std::span(names, 2));
  textout::owned_set(self->pool, &d->file_name, names[0].status == 0 ? item_text_of(names[0]) : "");
  textout::owned_set(self->pool, &d->file_label, names[1].status == 0 ? item_text_of(names[1]) : "");
  // Set last, since genio_write returns success without writing anything while this is 0.
  d->open = 1;
  return 0;
}

bool genio_package_is(Object* doc, std::initializer_list<std::string_view> names) {
  const std::string& package = doc->cls->layout->package;
  for (std::string_view n : names)
    if (wzsteqn(package.data(), int32_t(package.size()), n.data(), int32_t(n.size())) == 1) return true;
  return false;
}
