// XMLOBJECT.XMLPRSR: reads the document given as its text (772) as a stream
// of events, one per `nextevent`. The parse runs in the reader task; `new`
// starts it, `delete` stops it and waits for its end before anything it uses
// goes away.
#include "host/classes/methods.h"
#include "xml/xml_objects.h"

namespace {
// Creation makes the output manager, lets the parent build the object and take its texts, loads
// the XML library and starts the task, which needs the document in place. Each reader_next then
// asks the handoff for one event and leaves its code and record in the object's data. Attributes
// are tried as parse options first and go to the parent if they are none.
ClassRecord* g_class = nullptr;

Status reader_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  XmlReaderData* d = xml_reader_data(self);
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    Status s = selector == sel::get_attrs ? xml_get_option(&d->options, it)
                                          : xml_set_option(self, context, selector, &d->options, it);
    // Here attr_not_set only means that the id is no option; the parent's answer replaces it.
    if (s == st::attr_not_set) s = send_to(self, context->parent, selector, it);
    it.status = failed(s) ? s : 0;
    if (failed(s)) result = s;
  }
  return result;
}

// Starts the reader task over the object's document.
Status start_reader(Object* self, XmlReaderData* d) {
  // Index 5 is the place of document_text in the base class's list of ids. The false asks for
  // events instead of a tree.
  XmlHandoff* h = xml_handoff_new(self, self->cls, d->library, d->object.texts[5].view(), d->options, false);
  if (!h) return xmlst::no_handoff;
  const Status s = xml_task_start(h);
  if (failed(s)) {
    // The handoff still belongs to this function. It reaches the object only once the task has
    // started, so reader_delete never meets the freed pointer.
    delete h;
    return s;
  }
  d->handoff = h;
  return 0;
}

Status reader_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Object* manager = nullptr;
  // Made before the object, so a failure here leaves nothing to undo.
  Status s = xml_make_manager(&manager);
  if (failed(s)) return s;
  s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* made = failed(s) ? nullptr : items[0].v.obj;
  if (!made) {
    // No object has taken the manager yet. Once it is stored in the data below, releasing it is
    // reader_delete's work.
    if (manager) host_delete(manager);
    return failed(s) ? s : st::out_of_memory;
  }
  TraceGuard trace(made, context, selector);
  XmlReaderData* d = xml_reader_data(made);
  d->first_pending = 1;
  d->manager = manager;
  s = bxmlload(nullptr, &d->library);
  if (!failed(s)) s = start_reader(made, d);
  if (failed(s)) {
    trace.cancel();
    host_delete(made);
    answer_obj(items[0], nullptr);
    return s;
  }
  answer_obj(items[0], made);
  return 0;
}

Status reader_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  XmlReaderData* d = xml_reader_data(self);
  // The task reads the object's document and options: it ends first.
  xml_task_end(d->handoff);
  d->handoff = nullptr;
  xml_free_options(self, &d->options);
  if (d->manager) host_delete(d->manager);
  d->manager = nullptr;
  trace.cancel();
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status reader_next(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  XmlReaderData* d = xml_reader_data(self);
  // Without a handoff the caller gets the same answer as after the last event: end_document and 1.
  if (!d->handoff) {
    d->current = xmlev::end_document;
    return 1;
  }
  const Status s = xml_handoff_next(d->handoff, &d->current, &d->record);
  // The first declaration clears the flag; nothing here raises it again, so later declarations
  // leave it 0.
  if (d->current == xmlev::declaration) d->first_pending = 0;
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, reader_new, Bind::class_method},
    {sel::delete_, reader_delete, Bind::instance},
    {sel::nextevent, reader_next, Bind::instance},
    {sel::get_attrs, reader_attrs, Bind::instance},
    {sel::set_attrs, reader_attrs, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};
}  // namespace

XmlReaderData* xml_reader_data(Object* self) { return data_of<XmlReaderData>(self, g_class); }

Status xmlprse(ClassRequest* request) {
  const Status s = setup_class(
      request, {"XMLOBJECT", "XMLPRSR", "YOL.XMLOBJECT", kModules, {}, static_cast<int32_t>(sizeof(XmlReaderData))},
      kMethods);
  if (!failed(s)) g_class = request->result;
  return s;
}
