// MARKUP.ODA: the class, new, delete (the files closed before what they
// borrow is freed), the attributes and the device accessor.
#include "destinations/markup/adapter/oda.h"
#include "host/classes/methods.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/adapter/capped_text.h"
#include "destinations/markup/classes.h"
#include "host/collections/associative_array.h"
#include "host/services/format_submission.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"

namespace {

// The new object is made in the adapter's own pool, passed as the single creation attribute.
Status make(Object* self, const char* cls, Object** out) {
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  return host_new_inst("collection", cls, out, &pool);
}

// The style list, the five dictionaries and the event table; "options" and
// "byvars" entered in the memory dictionary.
Status build(Object* self) {
  MarkupOdaData* d = markup_oda(self);
  d->gtitle = d->gfootnote = 1;
  d->body_number = -1;
  Status s = make(self, "list", &d->style_list);
  // Once a creation fails, s keeps that failure and the remaining dictionaries are not attempted;
  // oda_new then deletes the half-built adapter, so the teardown has to accept null members.
  for (Object** dict : {&d->memory, &d->byvars, &d->iterations, &d->streams, &d->options})
    if (!failed(s)) s = make(self, "associativearray", dict);
  if (failed(s)) return s;
  // The nothrow form turns a failed allocation into a null pointer, which is reported as a status
  // like the other failures here.
  d->events = new (std::nothrow) EventTable;
  if (!d->events) return st::out_of_memory;
  // "options" and "byvars" are now reachable both from the memory dictionary and from their own
  // fields. That is why delete_object_values passes over these two objects: otherwise they would
  // be deleted twice.
  if (failed(s = send(d->memory, sel::add, item_text(0, "options"), item_obj(0, d->options)))) return s;
  return send(d->memory, sel::add, item_text(0, "byvars"), item_obj(0, d->byvars));
}

YOL_METHOD(oda_new) {
  (void)selector;
  // The parent level makes the object and leaves it in items[0], so build has nothing to fill
  // until this call has succeeded.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* oda = items[0].v.obj;
  if (!failed(s = build(oda))) return s;
  // An adapter that could not be made whole is not handed out; delete
  // releases what was made.
  send(oda, sel::delete_);
  // The caller must not see the deleted object. The status returned is still the one from build,
  // not the one from the delete.
  items[0].v.obj = nullptr;
  return s;
}

// The object values of a dictionary but the options and byvars
// dictionaries, which are freed on their own (they may not be entered yet).
void delete_object_values(Object* dictionary, const MarkupOdaData* d) {
  // The deleted values stay entered in the dictionary, so it must not be used for lookups
  // afterwards; free_dictionaries frees it as its next step.
  const int32_t n = assoc_array_count(dictionary);
  for (int32_t i = 0; i < n; ++i) {
    AttributeItem key{}, value{};
    if (assoc_array_entry(dictionary, i, &key, &value) && value.type == ty::object && value.v.obj &&
        value.v.obj != d->options && value.v.obj != d->byvars)
      host_delete(value.v.obj);
  }
}

// The dictionaries and their object values, whether or not the tagsets'
// context still lives.
void free_dictionaries(MarkupOdaData* d) {
  // Values go before their dictionaries, and d->options and d->byvars must still hold their
  // pointers here because delete_object_values compares against them.
  for (Object* dict : {d->memory, d->iterations})
    if (dict) delete_object_values(dict, d);
  // The streams dictionary is told to apply the delete selector itself instead of being walked
  // entry by entry.
  if (d->streams) send(d->streams, sel::apply, item_i32(attr::apply_selector, sel::delete_));
  for (Object* dict : {d->memory, d->iterations, d->streams, d->options, d->byvars})
    if (dict) host_delete(dict);
  // Cleared fields make a second pass harmless, since each use above tests for null first.
  d->memory = d->iterations = d->streams = d->options = d->byvars = nullptr;
}

constexpr std::string_view kUsers = "_O_USERS";
constexpr int32_t kThisContextOnly = 1;

// A count that cannot be read is taken as 0, so the first destination to join a new context stores
// 1.
int64_t context_users(TaskContext* context) {
  int64_t users = 0;
  if (failed(xytngl(context, kThisContextOnly, kUsers.data(), int32_t(kUsers.size()), &users))) return 0;
  return users;
}

// Teardown of what the documents share, to be called after they are closed. The submission belongs
// to the tag context, so it is ended before that context is left. The pointers are cleared as they
// go, and members that were never made are skipped.
void free_shared(MarkupOdaData* d) {
  if (d->style_list) {
    send(d->style_list, sel::apply, item_i32(attr::apply_selector, sel::delete_));
    host_delete(d->style_list);
    d->style_list = nullptr;
  }
  free_dictionaries(d);
  if (d->tagset) host_delete(d->tagset);
  if (d->strings) host_delete(d->strings);
  d->tagset = d->strings = nullptr;
  if (d->submission) xalterm(d->submission);
  d->submission = nullptr;
  for (TaskContext** c : {&d->tag_context, &d->expression_context}) markup_leave_context(c);
  delete d->events;
  d->events = nullptr;
}

}  // namespace

// The user count is kept as a named value inside the context, where all the destinations sharing
// it can reach it. Three destinations joining the same name store 1, 2 and 3 in turn.
Status markup_join_context(TaskContext* parent, std::string_view name, int32_t size, TaskContext** out) {
  Status s = xytrcrt(parent, name.data(), int32_t(name.size()), size, out);
  if (failed(s)) return s;
  return xytnsl(*out, kThisContextOnly, kUsers.data(), int32_t(kUsers.size()), context_users(*out) + 1);
}

void markup_leave_context(TaskContext** context) {
  // The caller's pointer is cleared before anything else, so leaving twice through the same
  // pointer counts the destination out once.
  TaskContext* c = *context;
  *context = nullptr;
  // A context that xytrhdl does not accept is neither counted down nor ended.
  if (!c || !xytrhdl(c)) return;
  // With 3 users, 2 is stored and the context lives on. With 1 user the result is 0 and the
  // context is ended; an unreadable count gives -1 and ends it as well.
  const int64_t users = context_users(c) - 1;
  if (users > 0) xytnsl(c, kThisContextOnly, kUsers.data(), int32_t(kUsers.size()), users);
  else xytrdel(c);
}

namespace {
// The documents are closed while what they borrow still lives (their end
// runs the tagset's events); only then go the tagset, strings, dictionaries,
// contexts and event table. The parent level goes whatever happened before.
YOL_METHOD(oda_delete) {
  // The inner block makes the trace guard, which was built on self, finish before the parent's
  // delete runs. Nothing after that call may touch self or its data.
  Status first = 0;
  {
    TraceGuard trace(self, context, selector);
    (void)count, (void)items;
    // A failure to close is remembered but does not stop the release of the rest.
    first = send(self, sel::close_files);
    free_shared(markup_oda(self));
    markup_oda_free_texts(self);
    MarkupOdaData* d = markup_oda(self);
    // These two blocks came from the object's pool, so they are given back while self->pool can
    // still be read.
    if (d->tagset_note) pool_free(self->pool, d->tagset_note);
    if (d->object_entries) pool_free(self->pool, d->object_entries);
    d->tagset_note = nullptr;
    d->object_entries = nullptr;
  }
  Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // The earlier failure wins; the parent's status is reported when closing the files went well.
  return failed(first) ? first : parent;
}

// 771: at most 30 characters; unset, the host's device option gives it each
// time it is asked (the value is not kept).
YOL_METHOD(oda_device) {
  (void)context, (void)count;
  MarkupOdaData* d = markup_oda(self);
  return capped_text_access({d->device, kMarkupDeviceMax, &d->device_length}, {option::device, false, false}, selector,
                            items[0]);
}

// Pairs an attribute id with the member that holds its object, so that one read and write routine
// serves the whole table. A new object attribute also needs its entry in kAttributes and kMethods.
struct ObjectAttribute {
  int16_t id;
  Object* MarkupOdaData::*field;
};
constexpr ObjectAttribute kObjects[] = {
    {attr::adapter_memory, &MarkupOdaData::memory},         {attr::adapter_iterations, &MarkupOdaData::iterations},
    {attr::adapter_streams, &MarkupOdaData::streams},       {attr::event_options, &MarkupOdaData::options},
    {attr::tagset_object, &MarkupOdaData::tagset},          {attr::adapter_tagset_strings, &MarkupOdaData::strings},
};
constexpr std::pair<int16_t, MarkupFile> kDocuments[] = {
    {attr::contents_document, MarkupFile::contents}, {attr::pages_document, MarkupFile::pages},
    {attr::frame_document, MarkupFile::frame},       {attr::stylesheet_document, MarkupFile::stylesheet},
    {attr::code_document, MarkupFile::code},         {attr::data_document, MarkupFile::data},
};

// File kinds start at 1 with the body, which has no slot here, so contents (2) lands in files[0]
// and data (7) in files[5]. Null means that the id is not a document attribute, and oda_attribute
// goes on to its switch.
Object** document_slot(MarkupOdaData* d, int16_t id) {
  for (const auto& [a, kind] : kDocuments)
    if (a == id) return &d->files[static_cast<int32_t>(kind) - 2];
  return nullptr;
}

// Writing a value that is not an object clears the field. Only the pointer changes: the object
// that was there before is not deleted here.
Status object_field(Object** field, AttributeItem& it, bool write) {
  if (write) *field = it.type == ty::object ? it.v.obj : nullptr;
  else it = item_obj(it.id, *field);
  it.status = 0;
  return 0;
}

// Serves reads and writes alike, told apart by the selector. The two object tables are searched
// first, and the ids with a rule or a type of their own fall through to the switch. An id found
// nowhere is answered with attr_not_set.
YOL_METHOD(oda_attribute) {
  (void)context, (void)count;
  MarkupOdaData* d = markup_oda(self);
  AttributeItem& it = items[0];
  const bool write = selector == sel::set_attrs;
  for (const ObjectAttribute& o : kObjects)
    if (o.id == it.id) return object_field(&(d->*o.field), it, write);
  if (Object** slot = document_slot(d, it.id)) return object_field(slot, it, write);
  switch (it.id) {
    // The table is the adapter's for its life: lent, never replaced.
    case attr::adapter_event_table:
      if (write) return st::attr_not_set;
      it = item_ptr(it.id, d->events);
      break;
    case attr::adapter_event_count:
      if (write) return st::attr_not_set;
      // An adapter without an event table reports a count of 0.
      it = item_i32(it.id, d->events ? d->events->count() : 0);
      break;
    case attr::value_type:
      // A 64-bit value is taken whole; other types go through item_int.
      if (write) d->notice_kind = it.type == ty::i64 ? it.v.i64 : item_int(it);
      else it = item_i64(it.id, d->notice_kind);
      break;
    case attr::path_kind:
    case attr::gpath_kind:
    case attr::style_flag: {
      // The case labels admit just three ids, so the last branch can only be style_flag.
      int32_t& field = it.id == attr::path_kind ? d->path_kind : it.id == attr::gpath_kind ? d->gpath_kind : d->style_flag;
      if (write) field = item_int(it);
      else it = item_i32(it.id, field);
      break;
    }
    default: return st::attr_not_set;
  }
  it.status = 0;
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
// Each attribute declared here also needs an accessor in kMethods. The texts are expanded from
// MUPODA_TEXT_ATTRIBUTES in both tables, so a text added to that list appears in both, while the
// other attributes must be added by hand twice.
const AttributeDeclaration kAttributes[] = {
    {attr::device, -1, kRw, ty::text, 0, 0, 0},
    {attr::adapter_memory, -1, kRw, ty::object, 0, 0, 0},
    {attr::adapter_iterations, -1, kRw, ty::object, 0, 0, 0},
    {attr::adapter_streams, -1, kRw, ty::object, 0, 0, 0},
    {attr::event_options, -1, kRw, ty::object, 0, 0, 0},
    {attr::tagset_object, -1, kRw, ty::object, 0, 0, 0},
    {attr::adapter_tagset_strings, -1, kRw, ty::object, 0, 0, 0},
    {attr::adapter_event_table, -1, kRo, ty::pointer, 0, 0, 0},
    {attr::adapter_event_count, -1, kRo, ty::i32, 0, 0, 0},
    {attr::value_type, -1, kRw, ty::i64, 0, 0, 0},
    {attr::contents_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::pages_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::frame_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::stylesheet_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::code_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::data_document, -1, kRw, ty::object, 0, 0, 0},
    {attr::path_kind, -1, kRw, ty::i32, 0, 0, 0},
    {attr::gpath_kind, -1, kRw, ty::i32, 0, 0, 0},
    {attr::style_flag, -1, kRw, ty::i32, 0, 0, 0},
#define TEXT(id) {attr::id, -1, kRw, ty::text, 0, 0, 0},
    MUPODA_TEXT_ATTRIBUTES(TEXT)
#undef TEXT
};

// The selectors and the function names do not always correspond: directory_start runs mupoda_dirf,
// while dirf runs mupoda_end_dir. new_ is bound as a class method because no instance exists yet
// when it is called.
constexpr Method kMethods[] = {
    {sel::new_, oda_new, Bind::class_method},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::init, mupoda_init, Bind::instance},
    {sel::term, mupoda_term, Bind::instance},
    {sel::end_run, mupoda_end_run, Bind::instance},
    {sel::close_files, mupoda_close_files, Bind::instance},
    {sel::directory_start, mupoda_dirf, Bind::instance},
    {sel::presentation, mupoda_presentation, Bind::instance},
    {sel::new_body, mupoda_new_body, Bind::instance},
    {sel::add_output, mupoda_add_output, Bind::instance},
    {sel::add_output_event, mupoda_add_output_event, Bind::instance},
    {sel::end_output, mupoda_end_output, Bind::instance},
    {sel::add_object, mupoda_add_object, Bind::instance},
    {sel::end_object, mupoda_end_object, Bind::instance},
    {sel::element_open, mupoda_element, Bind::instance},
    {sel::element_close, mupoda_element, Bind::instance},
    {sel::element_data, mupoda_element, Bind::instance},
    {sel::byline, mupoda_byline, Bind::instance},
    {sel::byvars, mupoda_byvars, Bind::instance},
    {sel::full_href, mupoda_full_href, Bind::instance},
    {sel::make_dir, mupoda_make_dir, Bind::instance},
    {sel::dirf, mupoda_end_dir, Bind::instance},
    {sel::setup, mupoda_setup, Bind::instance},
    {sel::new_page, mupoda_new_page, Bind::instance},
    {sel::bygroup, mupoda_bygroup, Bind::instance},
    {sel::update, genoda_bygroup_notice, Bind::instance},
    {sel::system_titles, mupoda_system_titles, Bind::instance},
    {sel::new_title, mupoda_new_title, Bind::instance},
    {sel::title, mupoda_title, Bind::instance},
    {sel::graph_titles, mupoda_graph_titles, Bind::instance},
    {attr::device, oda_device, Bind::accessor},
    {attr::adapter_memory, oda_attribute, Bind::accessor},
    {attr::adapter_iterations, oda_attribute, Bind::accessor},
    {attr::adapter_streams, oda_attribute, Bind::accessor},
    {attr::event_options, oda_attribute, Bind::accessor},
    {attr::tagset_object, oda_attribute, Bind::accessor},
    {attr::adapter_tagset_strings, oda_attribute, Bind::accessor},
    {attr::adapter_event_table, oda_attribute, Bind::accessor},
    {attr::adapter_event_count, oda_attribute, Bind::accessor},
    {attr::value_type, oda_attribute, Bind::accessor},
    {attr::contents_document, oda_attribute, Bind::accessor},
    {attr::pages_document, oda_attribute, Bind::accessor},
    {attr::frame_document, oda_attribute, Bind::accessor},
    {attr::stylesheet_document, oda_attribute, Bind::accessor},
    {attr::code_document, oda_attribute, Bind::accessor},
    {attr::data_document, oda_attribute, Bind::accessor},
    {attr::path_kind, oda_attribute, Bind::accessor},
    {attr::gpath_kind, oda_attribute, Bind::accessor},
    {attr::style_flag, oda_attribute, Bind::accessor},
#define TEXT(id) {attr::id, mupoda_text, Bind::accessor},
    MUPODA_TEXT_ATTRIBUTES(TEXT)
#undef TEXT
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Object* markup_oda_file(MarkupOdaData* d, MarkupFile kind) {
  // The body must be answered first, since its number 1 would give the index -1 below.
  if (kind == MarkupFile::body) return d->document;
  return d->files[static_cast<int32_t>(kind) - 2];
}

Status mupoda(ClassRequest* request) {
  // The instance size is that of MarkupOdaData, which begins with the GenOdaData part that the
  // parent level works on.
  return setup_class(request,
                     {"MARKUP", "ODA", "GENDOC.ODA", kModules, kAttributes, int32_t(sizeof(MarkupOdaData)), 0x801},
                     kMethods);
}
