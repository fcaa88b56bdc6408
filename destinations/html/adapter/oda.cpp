// HTML.ODA: the class, new (with its saved-style list), delete (closing the
// files it still holds), the attribute interface with the device accessor,
// file-name splitting with the default-name rule, the notices to the results
// window and the closing of documents.
#include "destinations/html/adapter/oda.h"
#include "host/classes/methods.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <vector>

#include "destinations/generic/include/adapter/capped_text.h"
#include "destinations/html/document/document.h"
#include "destinations/html/classes.h"
#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/services/results.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/file_notice.h"
#include "yol/include/yol_services.h"

namespace {
// Mask that results_window tests in the session block's options; while the bit is clear, both
// announce functions return before they build a record.
constexpr uint32_t kResultsWindow = 0x100;
constexpr std::string_view kDefaultBase = "quvhtm";
// Twenty characters; the counter functions pass sizeof minus one as the length, so the terminating
// null is not part of the name.
constexpr char kCounterName[] = "__HTML_DEFAULT_NAMES";

// One row ties an attribute id to its slot in the object's texts array, so oda_attribute serves
// every owned text with one loop. A new text attribute needs a row here, a declaration in
// kAttributes and an accessor row in kMethods.
struct TextAttribute {
  int16_t id;
  OdaText slot;
};
constexpr TextAttribute kTexts[] = {
    {attr::anchor, OdaText::anchor},          {attr::given_anchor, OdaText::pending_anchor},
    {attr::code_file, OdaText::code_file},    {attr::code_url, OdaText::code_url},
    {attr::body_base, OdaText::body_base},    {attr::body_extension, OdaText::body_extension},
    {attr::body_url_base, OdaText::body_url_base}, {attr::body_url_extension, OdaText::body_url_ext},
    {attr::stylesheet_file, OdaText::sheet_file},  {attr::stylesheet_ref, OdaText::sheet_url},
    {attr::archive, OdaText::archive},        {attr::codebase, OdaText::codebase},
    {attr::path_path, OdaText::path},         {attr::path_url, OdaText::path_url},
    {attr::gpath_path, OdaText::gpath},       {attr::gpath_url, OdaText::gpath_url},
    {attr::folder_text, OdaText::folder_text},
};

// A class method, since no instance exists yet: the parent's new makes the object and leaves it in
// items[0]. The trace guard can start only after that, because it needs the object.
YOL_METHOD(oda_new) {
  (void)selector;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* o = items[0].v.obj;
  TraceGuard trace(o, context, sel::new_);
  HtmlOdaData* h = html_oda(o);
  h->body_counter = -1;
  AttributeItem make[] = {item_text(attr::class_package, "collection"), item_text(attr::class_name, "list"),
                          item_obj_out(attr::result_object), item_ptr(attr::task_context, host_current_context())};
  // The list must exist before the object is handed out, as styles are saved in it later. The
  // result comes back in make[2], the item that was built as the output slot.
  s = send(xobinit(host_current_context()), sel::new_inst, std::span(make));
  if (!failed(s)) {
    h->saved_styles = make[2].v.obj;
    return s;
  }
  // Undoing a half-made object: the guard is cancelled first because it refers to the object about
  // to go. The parent's delete is called directly, not oda_delete, and items[0] is cleared so that
  // the caller is not left with a pointer to the deleted object.
  trace.cancel();
  call_fixed(o, context->parent, sel::delete_, 0, nullptr);
  items[0].v.obj = nullptr;
  return s;
}

// Every style saved while a document could still refer to it goes, then the list.
void drop_saved_styles(HtmlOdaData* h) {
  if (!h->saved_styles) return;
  // The list is told to send delete to its members, so this has to come before the list itself is
  // deleted. Clearing the pointer afterwards makes a second call return at the test above.
  send(h->saved_styles, sel::apply, item_i32(attr::apply_selector, sel::delete_));
  host_delete(h->saved_styles);
  h->saved_styles = nullptr;
}

// Each file is closed and deleted even when another failed; the first failure is the answer.
YOL_METHOD(oda_delete) {
  Status first = 0;
  {
    // The inner block ends the trace guard before the parent's delete, after which self may no
    // longer be used. Everything that needs the object's fields or its pool therefore belongs
    // inside the block.
    TraceGuard trace(self, context, selector);
    (void)count, (void)items;
    HtmlOdaData* h = html_oda(self);
    // Keeps the first failure only: if closing the pages file fails and deleting the style fails
    // too, the answer is the status from the pages file.
    const auto keep = [&first](Status s) {
      if (failed(s) && !failed(first)) first = s;
    };
    // Views still open go before the files: they close their tables in the body.
    keep(send(self, sel::deleting, item_i32(attr::reader_items, -1), item_obj(attr::adapter_object, self),
              item_i32(attr::positional, 4)));
    // Contents and pages are closed before the body. The number is the file kind passed to
    // oda_close_document, where 1, the body, skips the list epilogue. The table holds the
    // addresses of the fields, so the loop can clear each one once its document is deleted, and a
    // document is deleted even when closing it failed.
    const std::pair<Object**, int32_t> documents[] = {{&h->contents, 2}, {&h->pages, 3}, {&h->body, 1}};
    for (const auto& [document, kind] : documents) {
      if (!*document) continue;
      keep(oda_close_document(*document, kind));
      keep(host_delete(*document));
      *document = nullptr;
    }
    h->document = nullptr;  // the generic level's document was the body
    drop_saved_styles(h);
    if (h->style) keep(host_delete(h->style));
    // The generic level may hold the same pointer as h->style. The comparison needs the old value,
    // so it comes before h->style is cleared, and it leaves no deleted pointer behind for the
    // parent's delete. A different interface object is left alone. The string manager below
    // follows the same pattern.
    if (h->oda.interface_object == h->style) h->oda.interface_object = nullptr;
    h->style = nullptr;
    if (h->string_manager) keep(host_delete(h->string_manager));
    if (h->oda.string_manager == h->string_manager) h->oda.string_manager = nullptr;
    h->string_manager = nullptr;
    // The texts were allocated from the object's own pool by oda_set_text, so they are released
    // while self still exists.
    for (textout::OwnedText& t : h->texts) textout::owned_free(self->pool, &t);
  }
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // A failure from the clean-up above wins over the parent's status, but the parent's delete has
  // run in either case.
  return failed(first) ? first : s;
}

// 771: at most 30 characters; unset, the host's device option gives it (kept
// once read; an option that cannot be read gives none).
YOL_METHOD(oda_device) {
  (void)context, (void)count;
  HtmlOdaData* h = html_oda(self);
  return capped_text_access({h->device, kDeviceMax, &h->device_length}, {option::device, true, true}, selector,
                            items[0]);
}

// A write takes the item's value as an integer; a read rebuilds the item under its own id, so that
// its type is set along with its value.
Status int_attribute(int32_t* field, AttributeItem& it, bool write) {
  if (write) *field = item_int(it);
  else it = item_i32(it.id, *field);
  return 0;
}

// The shared accessor for all attributes of this class except the device name. It handles items[0]
// only, and any selector other than set_attrs counts as a read. Text ids are looked up in kTexts
// first; the switch handles objects, 64-bit values and integers, and an id found in neither place
// answers attr_not_set.
YOL_METHOD(oda_attribute) {
  (void)context, (void)count;
  HtmlOdaData* h = html_oda(self);
  AttributeItem& it = items[0];
  const bool write = selector == sel::set_attrs;
  for (const TextAttribute& t : kTexts)
    if (t.id == it.id) return textout::owned_access(self, &h->texts[static_cast<int32_t>(t.slot)], selector, items);
  switch (it.id) {
    case attr::contents_flag:
    case attr::pages_document:
    case attr::document_object:
      // The three documents are replaced only by the adapter's own code, so a write is refused
      // here, in agreement with their read-only rows in kAttributes.
      if (write) return st::attr_not_set;
      // For document_object the answer is the body, which is null while there is none.
      // view_document asks for this attribute, so this choice decides which file the generic views
      // write into.
      it = item_obj(it.id, it.id == attr::contents_flag ? h->contents
                           : it.id == attr::pages_document ? h->pages
                                                           : h->body);
      break;
    case attr::attribute_list:
    case attr::parameter_list: {
      // Both lists share this code through a reference to the chosen field. The 64-bit value is
      // stored as it comes; nothing it may refer to is copied or freed here.
      int64_t& field = it.id == attr::parameter_list ? h->parameter_list : h->attribute_list;
      if (write) field = it.v.i64;
      else it = item_of(it.id, ty::v64), it.v.i64 = field;
      break;
    }
    case attr::path_kind: return int_attribute(&h->path_kind, it, write);
    case attr::gpath_kind: return int_attribute(&h->gpath_kind, it, write);
    case attr::page_has_output: return int_attribute(&h->page_has_output, it, write);
    case attr::style_flag: return int_attribute(&h->style_sheet, it, write);
    default: return st::attr_not_set;
  }
  it.status = 0;
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
// Declares the type and access of each attribute. Every id here also has an accessor row in
// kMethods, and the two tables have to be kept in step, as do the types and the cases in
// oda_attribute.
const AttributeDeclaration kAttributes[] = {
    {attr::contents_flag, -1, kRo, ty::object, 0, 0, 0},   {attr::pages_document, -1, kRo, ty::object, 0, 0, 0},
    {attr::device, -1, kRw, ty::text, 0, 0, 0},            {attr::anchor, -1, kRw, ty::text, 0, 0, 0},
    {attr::given_anchor, -1, kRw, ty::text, 0, 0, 0},    {attr::code_file, -1, kRw, ty::text, 0, 0, 0},
    {attr::code_url, -1, kRw, ty::text, 0, 0, 0},          {attr::body_base, -1, kRw, ty::text, 0, 0, 0},
    {attr::body_extension, -1, kRw, ty::text, 0, 0, 0},    {attr::body_url_base, -1, kRw, ty::text, 0, 0, 0},
    {attr::body_url_extension, -1, kRw, ty::text, 0, 0, 0}, {attr::stylesheet_file, -1, kRw, ty::text, 0, 0, 0},
    {attr::stylesheet_ref, -1, kRw, ty::text, 0, 0, 0},    {attr::archive, -1, kRw, ty::text, 0, 0, 0},
    {attr::codebase, -1, kRw, ty::text, 0, 0, 0},          {attr::attribute_list, -1, kRw, ty::v64, 0, 0, 0},
    {attr::parameter_list, -1, kRw, ty::v64, 0, 0, 0},     {attr::path_path, -1, kRw, ty::text, 0, 0, 0},
    {attr::path_kind, -1, kRw, ty::i32, 0, 0, 0},          {attr::path_url, -1, kRw, ty::text, 0, 0, 0},
    {attr::gpath_path, -1, kRw, ty::text, 0, 0, 0},        {attr::gpath_kind, -1, kRw, ty::i32, 0, 0, 0},
    {attr::gpath_url, -1, kRw, ty::text, 0, 0, 0},         {attr::page_has_output, -1, kRw, ty::i32, 0, 0, 0},
    {attr::folder_text, -1, kRw, ty::text, 0, 0, 0},       {attr::style_flag, -1, kRw, ty::i32, 0, 0, 0},
    {attr::document_object, -1, kRo, ty::object, 0, 0, 0},
};

// Instance rows are keyed by selector, accessor rows by attribute id. The device name has an
// accessor of its own because its length is capped and its value can come from a host option.
constexpr Method kMethods[] = {
    {sel::new_, oda_new, Bind::class_method},
    {sel::bygroup, htmoda_bygroup, Bind::instance},
    {sel::update, genoda_bygroup_notice, Bind::instance},
    {sel::end_run, htmoda_end_run, Bind::instance},
    {sel::add_output, htmoda_add_output, Bind::instance},
    {sel::init, htmoda_init, Bind::instance},
    {sel::new_body, htmoda_new_body, Bind::instance},
    {sel::set_anchor, htmoda_set_anchor, Bind::instance},
    {sel::presentation, htmoda_presentation, Bind::instance},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::title, htmoda_title, Bind::instance},
    {sel::byline, htmoda_byline, Bind::instance},
    {sel::make_ref, htmoda_make_ref, Bind::instance},
    {sel::full_href, htmoda_full_href, Bind::instance},
    {sel::dirf, htmoda_end_dir, Bind::instance},
    {sel::set_onload, htmoda_set_onload, Bind::instance},
    {sel::get_onload, htmoda_get_onload, Bind::instance},
    {sel::setup, htmoda_setup, Bind::instance},
    {sel::make_dir, htmoda_make_dir, Bind::instance},
    {sel::add_object, htmoda_add_object, Bind::instance},
    {sel::end_object, htmoda_end_object, Bind::instance},
    {sel::new_page, htmoda_new_page, Bind::instance},
    {sel::new_title, htmoda_new_title, Bind::instance},
    {sel::system_titles, htmoda_system_titles, Bind::instance},
    {sel::end_output, htmoda_end_output, Bind::instance},
    {sel::directory_start, htmoda_directory_start, Bind::instance},
    {sel::term, htmoda_term, Bind::instance},
    {attr::device, oda_device, Bind::accessor},
    {attr::contents_flag, oda_attribute, Bind::accessor},
    {attr::pages_document, oda_attribute, Bind::accessor},
    {attr::anchor, oda_attribute, Bind::accessor},
    {attr::given_anchor, oda_attribute, Bind::accessor},
    {attr::code_file, oda_attribute, Bind::accessor},
    {attr::code_url, oda_attribute, Bind::accessor},
    {attr::body_base, oda_attribute, Bind::accessor},
    {attr::body_extension, oda_attribute, Bind::accessor},
    {attr::body_url_base, oda_attribute, Bind::accessor},
    {attr::body_url_extension, oda_attribute, Bind::accessor},
    {attr::stylesheet_file, oda_attribute, Bind::accessor},
    {attr::stylesheet_ref, oda_attribute, Bind::accessor},
    {attr::archive, oda_attribute, Bind::accessor},
    {attr::codebase, oda_attribute, Bind::accessor},
    {attr::attribute_list, oda_attribute, Bind::accessor},
    {attr::parameter_list, oda_attribute, Bind::accessor},
    {attr::path_path, oda_attribute, Bind::accessor},
    {attr::path_kind, oda_attribute, Bind::accessor},
    {attr::path_url, oda_attribute, Bind::accessor},
    {attr::gpath_path, oda_attribute, Bind::accessor},
    {attr::gpath_kind, oda_attribute, Bind::accessor},
    {attr::gpath_url, oda_attribute, Bind::accessor},
    {attr::page_has_output, oda_attribute, Bind::accessor},
    {attr::folder_text, oda_attribute, Bind::accessor},
    {attr::style_flag, oda_attribute, Bind::accessor},
    {attr::document_object, oda_attribute, Bind::accessor},
};
const char* const kModules[] = {"QUVHTM  "};

// Both counter functions go through here, so reads and writes meet in the same context. It is the
// session block's context when there is one, which lets tasks with the same session context share
// one numbering; otherwise it is the current task's.
TaskContext* counter_context() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b && b->context ? b->context : host_current_context();
}
}  // namespace

// The adapter's body and the generic level's document must name the same object, so they are set
// together. The earlier body is neither closed nor deleted here; that is up to the caller.
void oda_set_body(HtmlOdaData* h, Object* body) {
  h->body = body;
  h->document = body;
}

// The view points into the slot's own storage, so it must not be kept across a later set of the
// same text or the adapter's delete.
std::string_view oda_text(const HtmlOdaData* h, OdaText t) {
  return textout::owned_view(h->texts[static_cast<int32_t>(t)]);
}

// The pool has to be the object's own, because oda_delete frees the slots to that pool.
Status oda_set_text(Object* self, OdaText t, std::string_view text) {
  return textout::owned_set(self->pool, &html_oda(self)->texts[static_cast<int32_t>(t)], text);
}

// Sends a copy, so whatever the call does to the item stays out of the caller's. An attribute the
// receiver does not know counts as success; other failures are returned.
Status oda_pass_on(Object* self, const AttributeItem& item) {
  AttributeItem copy = item;
  Status s = send(self, sel::set_attrs, copy);
  return status_is(s, st::attr_not_set) ? 0 : s;
}

// A counter that cannot be read, for instance because it was not set yet, counts as 0, which
// oda_break_name takes to mean that no default name has been used.
int64_t oda_default_name_counter() {
  int64_t value = 0;
  if (failed(xytngl(counter_context(), 1, kCounterName, static_cast<int32_t>(sizeof kCounterName - 1), &value)))
    return 0;
  return value;
}

void oda_set_default_name_counter(int64_t value) {
  xytnsl(counter_context(), 1, kCounterName, static_cast<int32_t>(sizeof kCounterName - 1), value);
}

// Splits a name into base, number and extension, with -1 for no number, then decides whether the
// base is the default one. For a default name it also moves the session's counter, so calling it
// twice on the same name can give two different numbers.
Status oda_break_name(int32_t mode, std::string_view name, NameParts* out) {
  int64_t number = -1;
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  int32_t prefix_length = 0, suffix_length = 0;
  Status s = yolv::yolext(mode, name.data(), size32(name.size()), &number, &prefix, &prefix_length,
                          &suffix, &suffix_length);
  if (failed(s)) return s;
  // A missing part comes back as a null pointer, which must not reach assign; it becomes an empty
  // string instead.
  out->base.assign(prefix ? prefix : "", prefix ? static_cast<size_t>(prefix_length) : 0);
  out->extension.assign(suffix ? suffix : "", suffix ? static_cast<size_t>(suffix_length) : 0);
  out->number = number;
  const std::string& b = out->base;
  const bool ends = b.size() >= kDefaultBase.size() && b.compare(b.size() - kDefaultBase.size(), kDefaultBase.size(),
                                                                 kDefaultBase) == 0;
  bool named_default = false;
  if (ends && b.size() > 5) {
    if (b.size() == kDefaultBase.size()) {
      named_default = true;
    } else {
      // The default base counts only as a whole word. In "out/quvhtm", ten characters long, the
      // character at 10 - 6 - 1 = 3 is the slash, so the name is a default one; in "myquvhtm" it
      // is a "y", so it is not. The cast is needed because isalnum is undefined for negative
      // values.
      const auto c = static_cast<unsigned char>(b[b.size() - kDefaultBase.size() - 1]);
      named_default = !(std::isalnum(c) || c == '_');
    }
  }
  out->default_name = named_default;
  if (!named_default) return 0;
  // Unnumbered default names take their number from the counter. With the counter at 0 the first
  // name stays unnumbered and the counter becomes 1; the second name gets 1 and the third gets 2.
  const int64_t counter = oda_default_name_counter();
  if (out->number < 0) {
    if (counter > 0) out->number = counter;
    oda_set_default_name_counter(counter + 1);
  } else {
    oda_set_default_name_counter(out->number);
  }
  return 0;
}

namespace {
bool results_window() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b && (b->options & kResultsWindow);
}

// Returns an empty string both when the call fails and when the attribute has no value, so callers
// need only test for empty. The text is copied out of the item.
std::string doc_text(Object* document, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(document, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}
}  // namespace

void oda_announce(Object* document, int32_t kind, int32_t sub_kind) {
  if (!document || !results_window()) return;
  // A closing notice prefers the file's label and falls back to its name when the label is empty;
  // other notices use the name at once.
  std::string name = sub_kind == htmlnotice::closed ? doc_text(document, attr::file_label) : std::string();
  if (name.empty()) name = doc_text(document, attr::file_name);
  AttributeItem name_kind = item_of(attr::file_kind, ty::i32);
  send(document, sel::get_attrs, name_kind);
  const auto record = html_file_notice_build(kind, item_int(name_kind), name, doc_text(document, attr::url));
  Status s = xamsend(htmlnotice::message_class, htmlnotice::message_kind, sub_kind, record.data(),
                     size32(record.size()));
  // A notice that cannot be sent is logged and goes no further, so trouble with the results window
  // does not fail the output itself.
  if (failed(s)) xprrlog(0, s);
}

void oda_announce_line(std::string_view text) {
  if (!results_window()) return;
  const auto record = html_line_notice_build(text);
  Status s = xamsend(htmlnotice::message_class, htmlnotice::message_kind, htmlnotice::text_line, record.data(),
                     size32(record.size()));
  if (failed(s)) xprrlog(0, s);
}

// Ends and closes a document. One that is not open, or cannot say whether it is, counts as done
// and gives 0, so oda_delete can call this for files closed earlier. Kinds other than 1 first get
// their lists balanced and a closing rule, unless their epilogue is turned off.
Status oda_close_document(Object* document, int32_t kind) {
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  if (failed(send(document, sel::get_attrs, open)) || !item_int(open)) return 0;
  Status s = 0;
  if (kind != 1) {
    AttributeItem matter[] = {item_of(attr::epilogue_off, ty::i32), item_of(attr::prologue_off, ty::i32)};
    send(document, sel::get_attrs, std::span(matter));
    if (!item_int(matter[0])) {
      // Every list level still open is ended, so the file's lists balance
      // however deep the last entry was.
      const int32_t& depth = html_doc(document)->list_depth;
      // depth refers to the document's live counter, so the loop below relies on each list_end to
      // lower it: at depth 3 it sends three. A failed send ends the loop as well.
      if (depth == 0 && item_int(matter[1])) {
        s = send(document, sel::env_start, item_text(attr::style, "Contents"), item_i32(attr::element_kind, sel::list_start));
        if (!failed(s)) s = send(document, sel::list_end);
      }
      while (!failed(s) && depth > 0) s = send(document, sel::list_end);
      if (!failed(s)) s = send(document, sel::put_style_item, item_i32(0, attr::rule_style));
      if (failed(s)) return s;
    }
  }
  // The end of the document is itself written to the file, so it must precede the close. The
  // closed notice goes out only when both succeeded.
  if (failed(s = send(document, sel::doc_end)) || failed(s = send(document, sel::close))) return s;
  oda_announce(document, kind, htmlnotice::closed);
  return 0;
}

// The name is used to label files for later writers, so it must not be empty: a failed call, an
// unset attribute and an empty text all give "HTML".
std::string oda_label(Object* self) {
  AttributeItem it = item_of(attr::dest_name_last, ty::text);
  if (failed(send(self, sel::get_attrs, it)) || it.status != 0 || it.text_view().empty()) return "HTML";
  return std::string(it.text_view());
}

// 0 stands for no known kind: a null document, a failed call or an unset attribute.
int32_t oda_file_kind(Object* document) {
  AttributeItem kind = item_of(attr::file_kind, ty::i32);
  if (!document || failed(send(document, sel::get_attrs, kind)) || kind.status != 0) return 0;
  return item_int(kind);
}

// A failure with the status "reported" has already been told to the user, and logging it here
// would show it twice.
void oda_log_failure(Status s) {
  if (failed(s) && !status_is(s, st::reported)) xprrlog(0, s);
}

Status oda_new_document(Object* self, std::span<AttributeItem> items, Object** out) {
  *out = nullptr;
  // The files the document opens are known by the destination's name to a
  // later writer of the same file.
  FileWriterLabel writer(oda_label(self));
  // The caller's items are appended after these four, so the result slot stays at make[2] however
  // many there are. They are copies: anything the call writes into them does not reach the
  // caller's span.
  std::vector<AttributeItem> make = {item_text(attr::class_package, "HTML"), item_text(attr::class_name, "document"),
                                     item_obj_out(attr::result_object),
                                     item_ptr(attr::task_context, host_current_context())};
  make.insert(make.end(), items.begin(), items.end());
  Status s = send(xobinit(host_current_context()), sel::new_inst, std::span(make));
  if (!failed(s)) *out = make[2].v.obj;
  return s;
}

Status htmoda(ClassRequest* request) {
  return setup_class(request, {"HTML", "ODA", "GENDOC.ODA", kModules, kAttributes, int32_t(sizeof(HtmlOdaData)), 0x801},
                     kMethods);
}
