// GENDOC.ODA: its class table, its creation defaults, the helpers its method
// files share and the events it hands on to the document unchanged.
#include "destinations/generic/include/adapter/genoda.h"

#include <cstddef>
#include <span>

#include "destinations/generic/adapter/genoda_internal.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace adapter {

// Asks the document for its failure flag and turns a nonzero answer into st::reported, the one
// failure that report() does not log. Having no document counts as success, so a caller that goes
// on to write must still test d->document itself.
Status document_check(GenOdaData* d) {
  if (!d->document) return 0;
  AttributeItem failed_flag = item_of(attr::failed, ty::i32);
  Status s = send(d->document, sel::get_attrs, failed_flag);
  if (failed(s)) return s;
  return item_int(failed_flag) ? st::reported : 0;
}

// Guarded methods call each other through send, so one failure can pass through here several
// times. When genoda_page fails inside genoda_init, the inner call logs the status and returns
// st::reported, and the outer call sees that value and adds no second entry.
Status report(Status s) {
  if (!failed(s)) return s;
  if (!status_is(s, st::reported)) xprrlog(0, s);
  return st::reported;
}

// An object without a pool, or whose pool has no owner, falls back to the context that is current
// at the call, so the answer can then depend on who is calling.
TaskContext* task_of(Object* self) {
  if (self->pool && self->pool->owner) return self->pool->owner;
  return host_current_context();
}

Object* server_of(GenOdaData* d) {
  return d->oda.base.session ? d->oda.base.session->server.object : nullptr;
}

bool byline_on() {
  int32_t on = 0;
  return !failed(xoptbgt("BYLINE", &on)) && on;
}

// The view points at the text yolgstr handed back and no copy is made here. Copy it before sending
// anything that might disturb the string manager, as page_settings does.
std::string_view handle_text(Object* strings, const void* handle) {
  if (!strings || !handle) return {};
  const char* text = nullptr;
  int32_t length = 0;
  // A length of zero or less has to stop here, because the cast to size_t below would turn -1 into
  // an enormous view.
  if (failed(yolv::yolgstr(strings, static_cast<StringHandle>(const_cast<void*>(handle)), &text, &length)) || !text ||
      length <= 0)
    return {};
  return {text, static_cast<size_t>(length)};
}

}  // namespace adapter

// Events the document writes: the same selector with the same items, no copy.
// Without a document there is nothing to write to.
YOL_METHOD(genoda_forward) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  if (!d->document) return 0;
  // A negative count becomes an empty span instead of a huge one after the cast. The document's
  // status goes back as it is, without the logging that genoda_forward_checked does.
  return send(d->document, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// `put_string` is guarded: nothing reaches a document that has failed.
YOL_METHOD(genoda_forward_checked) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  // The failure flag is read before the string is sent, so a failed document answers st::reported
  // and never sees the text. The null test further down is still needed, because document_check
  // also answers 0 when there is no document.
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  if (!d->document) return 0;
  return adapter::report(send(d->document, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0))));
}

namespace {

// Only the starting value: image_dpi is also a read-write attribute, so it can be replaced after
// creation.
constexpr int32_t kDefaultImageDpi = 300;

Status genoda_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  // The parent creates the object and leaves it in items[0], so the defaults can only be set after
  // this call. If the parent fails or leaves no object there, its status is returned and nothing
  // is written.
  Status s = call_fixed(self, context->parent, selector, count, items);
  if (failed(s) || count < 1 || !items[0].v.obj) return s;
  GenOdaData* d = genoda_data(items[0].v.obj);
  d->image_dpi = kDefaultImageDpi;
  d->gtitle = 1;
  d->gfootnote = 1;
  d->device_record = 1;
  d->startpage = 1;
  // The title_slots attribute is declared as a pointer field, so it hands out whatever address is
  // stored here. The address lies inside this very object and therefore has to be set for each new
  // one.
  d->title_slots_pointer = d->title_slots;
  return 0;
}

// Bound to has_after_notes, which write_titles sends with the number of notes that will follow the
// output. Answering 0 lets setup carry on; the notes themselves are written by genoda_end_output.
YOL_METHOD(genoda_answer_zero) {
  TraceGuard trace(self, context, selector);
  (void)count;
  (void)items;
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;

constexpr AttributeDeclaration field(int16_t id, size_t offset, uint16_t type, int32_t access = kRw) {
  return {id, static_cast<int32_t>(offset), access, type, 0, 0, 0};
}
// Every text attribute is declared with the same room, kAdapterTextRoom, so a member listed
// through this helper has to hold that much.
constexpr AttributeDeclaration text(int16_t id, size_t offset) {
  return {id, static_cast<int32_t>(offset), kRw, ty::text, kAdapterTextRoom, 0, 0};
}

#define AT(member) offsetof(GenOdaData, member)
// Each row ties an attribute id to a member's offset, so a row's type must match its member. The
// document pointer appears twice: adapter_document can be written, while document_object gives the
// same pointer read-only.
constexpr AttributeDeclaration kAttributes[] = {
    field(attr::by_view, AT(by_view), ty::object),
    field(attr::references_started, AT(references_started), ty::i32),
    text(attr::reference_name, AT(reference_name)),
    text(attr::entry_destination, AT(entry_destination)),
    field(attr::startpage_option, AT(startpage), ty::i32),
    field(attr::adapter_document, AT(document), ty::object),
    text(attr::metatext, AT(metatext)),
    text(attr::headtext, AT(headtext)),
    text(attr::language_text, AT(language_text)),
    text(attr::encoding_name, AT(encoding_name)),
    text(attr::record_separator, AT(record_separator)),
    text(attr::translation_table, AT(translation_table)),
    field(attr::no_charset, AT(no_charset_flags), ty::flag),
    field(attr::bodytitle, AT(bodytitle), ty::i32),
    field(attr::quvdate, AT(date_option), ty::i32),
    field(attr::gtitle, AT(gtitle), ty::i32),
    field(attr::gfootnote, AT(gfootnote), ty::i32),
    field(attr::newfile, AT(newfile), ty::i32),
    field(attr::page_globals, AT(page_globals), ty::pointer),
    field(attr::page_setting_1, AT(page_setting_1), ty::i32),
    field(attr::page_setting_2, AT(page_setting_2), ty::i32),
    field(attr::concrete_adapter_object, AT(concrete_adapter_object), ty::object),
    field(attr::first_pages_started, AT(first_pages_started), ty::i32),
    field(attr::init_counter, AT(init_counter), ty::i32),
    field(attr::adapter_page_number, AT(adapter_page_number), ty::i32),
    field(attr::page_pending, AT(page_pending), ty::i32),
    field(attr::first_page, AT(first_page), ty::i32),
    field(attr::owned_object, AT(owned_object), ty::object),
    field(attr::title_slots, AT(title_slots_pointer), ty::pointer),
    field(attr::title_slot_count, AT(title_slot_count), ty::i32),
    field(attr::document_object, AT(document), ty::object, kRo),
    field(attr::first_page_count, AT(first_page_count), ty::i32),
    text(attr::page_name, AT(page_name)),
    field(attr::device_record, AT(device_record), ty::i32),
    field(attr::image_dpi, AT(image_dpi), ty::i32),
    text(attr::anchor, AT(anchor)),
    text(attr::given_anchor, AT(given_anchor)),
    field(attr::reference_number, AT(reference_number), ty::i64),
    field(attr::toc_data, AT(toc_data), ty::i32),
};
#undef AT
// Adding or dropping a row stops the build until this number is changed too.
static_assert(std::size(kAttributes) == 39);

// One function may serve several selectors. The forwarders pass on the selector they were called
// with, and genoda_dirf tells directory_start from dirf by it. Entries marked declared have no
// function here, yet start_page and genoda_term send new_page to self, so a concrete adapter class
// has to supply it.
constexpr Method kMethods[] = {
    {sel::new_, genoda_new, Bind::class_method},
    {sel::presentation, genoda_presentation, Bind::instance},
    {sel::init, genoda_init, Bind::instance},
    {sel::setup, genoda_setup, Bind::instance},
    {sel::end_output, genoda_end_output, Bind::instance},
    {sel::end_run, genoda_end_run, Bind::instance},
    {sel::term, genoda_term, Bind::instance},
    {sel::delete_, genoda_delete, Bind::instance},
    {sel::page, genoda_page, Bind::instance},
    {sel::title, genoda_title, Bind::instance},
    {sel::new_title, genoda_new_title, Bind::instance},
    {sel::byline, genoda_byline, Bind::instance},
    {sel::system_titles, genoda_system_titles, Bind::instance},
    {sel::directory_start, genoda_dirf, Bind::instance},
    {sel::dirf, genoda_dirf, Bind::instance},
    {sel::has_after_notes, genoda_answer_zero, Bind::instance},
    {sel::set_anchor, genoda_set_anchor, Bind::instance},
    {sel::make_ref, genoda_make_ref, Bind::instance},
    {sel::put_string, genoda_forward_checked, Bind::instance},
    {sel::format_text, genoda_forward, Bind::instance},
    {sel::paragraph_start, genoda_forward, Bind::instance},
    {sel::paragraph_end, genoda_forward, Bind::instance},
    {sel::format_paragraph, genoda_forward, Bind::instance},
    {sel::image, genoda_forward, Bind::instance},
    {sel::break_line, genoda_forward, Bind::instance},
    {sel::line, genoda_forward, Bind::instance},
    {sel::layout_start, genoda_forward, Bind::instance},
    {sel::layout_end, genoda_forward, Bind::instance},
    {sel::region, genoda_forward, Bind::instance},
    {sel::gix_text, genoda_gix_text, Bind::instance},
    {sel::gix_image, genoda_gix_image, Bind::instance},
    {sel::gix_subelementlist, genoda_gix_subelementlist, Bind::instance},
    {sel::gix_line, genoda_gix_line, Bind::instance},
    {sel::new_body, nullptr, Bind::declared},
    {sel::add_object, nullptr, Bind::declared},
    {sel::end_object, nullptr, Bind::declared},
    {sel::renew, nullptr, Bind::declared},
    {sel::new_page, nullptr, Bind::declared},
    {sel::concrete_adapter_hook, nullptr, Bind::declared},
};
static_assert(std::size(kMethods) == 39);  // `new` and the 38 instance methods
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// The class is set up with YOL.ODA as its parent, which is what genoda_new, genoda_init,
// genoda_term and genoda_delete reach through context->parent. The instance size is that of
// GenOdaData, which the attribute offsets above are measured in.
Status genoda(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "ODA", "YOL.ODA", kModules, kAttributes, sizeof(GenOdaData), 0x801},
                     kMethods);
}
