// XMLOBJECT.XMLOUTPUT: sends element events with their items straight to
// the open destinations, while it lives only to the one it names (3136).
// The server's limit is the session's: while one writer lives, every
// broadcast of the session, from any task, reaches that destination only.
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "xml/xml_objects.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// Forwards element_open, element_close and element_data to the session's server under the selector
// they came with, after turning doubles into text. Creation runs the parent's new, stores the
// destination text and then sends the server a dest request carrying that name; deletion sends
// dest without an item, frees the text and lets the parent finish. Attributes other than the
// destination go to the parent class.
struct WriterData {
  XmlObjectData object;
  OwnedText destination;  // 3136
};

ClassRecord* g_class = nullptr;

WriterData* writer_data(Object* self) { return data_of<WriterData>(self, g_class); }

// Null when the object has no session: writer_new and writer_delete then skip the dest request,
// and writer_element drops the event and answers 0.
Object* server_of(Object* self) {
  SessionControlBlock* session = writer_data(self)->object.base.session;
  return session ? session->server.object : nullptr;
}

Status writer_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  WriterData* d = writer_data(self);
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = 0;
    if (it.id != attr::xml_destination) {
      s = send_to(self, context->parent, selector, it);
    } else if (selector == sel::get_attrs) {
      answer_typed(it, ty::text);
      it.v.counted.len = static_cast<uint16_t>(d->destination.length);
      // The answer points at the object's own bytes, so it holds only until the destination is set
      // again or the object is deleted.
      it.p.text = d->destination.bytes;
    } else {
      // An item of another type counts as an empty text, which clears the destination.
      s = xml_own_text(self, &d->destination, it.type == ty::text ? it.text_view() : std::string_view{});
    }
    it.status = failed(s) ? s : 0;
    // The loop goes on after a failure: with a good, a bad and a good item, the third is still
    // handled and the call answers the second's status.
    if (failed(s)) result = s;
  }
  return result;
}

Status writer_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* made = failed(s) ? nullptr : items[0].v.obj;
  if (!made) return failed(s) ? s : st::out_of_memory;
  TraceGuard trace(made, context, selector);
  // Item 0 carries the new object, so a count of 3 leaves items 1 and 2 to look at. The parent's
  // new passed over the destination, which is not among its seven texts.
  for (AttributeItem& it : Items(count - 1, items + 1))
    if (!failed(s) && it.id == attr::xml_destination) s = send(made, sel::set_attrs, it);
  Object* server = server_of(made);
  if (!failed(s) && server) s = send(server, sel::dest, item_text(attr::query_name, writer_data(made)->destination.view()));
  if (failed(s)) {
    trace.cancel();
    // The parent's delete is called directly, so writer_delete does not run: no second dest
    // request is sent, and the text must be freed here.
    xml_free_text(made, &writer_data(made)->destination);
    call_fixed(made, context->parent, sel::delete_, 0, nullptr);
    answer_obj(items[0], nullptr);
    return s;
  }
  answer_obj(items[0], made);
  return 0;
}

Status writer_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  Object* server = server_of(self);
  if (server) {
    const Status s = send(server, sel::dest);
    if (failed(s)) return s;
  }
  xml_free_text(self, &writer_data(self)->destination);
  trace.cancel();
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// The caller's items, a double becoming its "%g" text under the same id.
Status writer_element(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  Object* server = server_of(self);
  if (!server) return 0;
  std::vector<AttributeItem> list;
  std::vector<std::string> texts;
  try {
    list.reserve(static_cast<size_t>(std::max(count, 0)));
    // The items made below point into these strings, and a short string keeps its bytes inside the
    // std::string itself. Growing the vector would move them and leave earlier items dangling, so
    // room for every item is reserved first.
    texts.reserve(list.capacity());
    for (const AttributeItem& it : Items(count, items)) {
      if (it.type != ty::dbl) {
        list.push_back(it);
        continue;
      }
      texts.push_back(xml_format_double(it.v.d));
      list.push_back(item_text(it.id, texts.back()));
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return yolv::yolsm(server, selector, size32(list.size()), list.data(), nullptr);
}

constexpr Method kMethods[] = {
    {sel::new_, writer_new, Bind::class_method},
    {sel::delete_, writer_delete, Bind::instance},
    {sel::element_open, writer_element, Bind::instance},
    {sel::element_close, writer_element, Bind::instance},
    {sel::element_data, writer_element, Bind::instance},
    {sel::get_attrs, writer_attrs, Bind::instance},
    {sel::set_attrs, writer_attrs, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};
}  // namespace

Status xmlout(ClassRequest* request) {
  const Status s = setup_class(
      request, {"XMLOBJECT", "XMLOUTPUT", "YOL.XMLOBJECT", kModules, {}, static_cast<int32_t>(sizeof(WriterData))},
      kMethods);
  // writer_data finds this class's part of an object through the record, so it is kept as soon as
  // the set-up succeeds.
  if (!failed(s)) g_class = request->result;
  return s;
}
