// RTF.ODA: the class, new, delete (the open file completed first), the
// attributes and the device accessor.
#include "destinations/rtf/adapter/oda.h"
#include "host/classes/methods.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/adapter/capped_text.h"
#include "destinations/rtf/classes.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"

namespace {
// Registers the adapter class under GENDOC.ODA and handles its life and its attributes. New runs
// the parent level first and then sets up this level's data; delete completes an open document and
// frees this level before the parent goes. Reads and writes of most attributes share one accessor,
// which tries the text table and then a switch.
constexpr std::string_view kBookmark = "IDX";

struct TextAttribute {
  int16_t id;
  RtfOdaText slot;
};
// Six of the eight owned texts can be reached as attributes; section and second have no row. A new
// row also needs its declaration in kAttributes and its accessor in kMethods.
constexpr TextAttribute kTexts[] = {
    {attr::path_path, RtfOdaText::path},        {attr::body_base, RtfOdaText::stem},
    {attr::body_extension, RtfOdaText::extension}, {attr::prepage, RtfOdaText::prepage},
    {attr::headerrulestyle, RtfOdaText::table_a}, {attr::footerrulestyle, RtfOdaText::table_b},
};

YOL_METHOD(oda_new) {
  (void)selector;
  // The parent's new puts the created object into items[0], so this level's data can be found only
  // after it has succeeded.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  RtfOdaData* d = rtf_oda(items[0].v.obj);
  // The default member values matter: at a file's start, init and setup ask for no renew until
  // written() is called.
  d->files = RtfFileSwitch{};
  // The name has no terminating null; bookmark_length says where it ends. Length and prefix both
  // start at 3, so the name is plain IDX until rtf_bookmark_advance puts a counter after the
  // prefix.
  std::memcpy(d->bookmark, kBookmark.data(), kBookmark.size());
  d->bookmark_length = d->bookmark_prefix = size32(kBookmark.size());
  return s;
}

// The open file is completed before the parent level goes, and the parent
// level goes whatever the document answers.
YOL_METHOD(oda_delete) {
  Status s = 0;
  {
    TraceGuard trace(self, context, selector);
    (void)count, (void)items;
    RtfOdaData* d = rtf_oda(self);
    if (d->document) {
      // The document's own open flag decides here, not RtfFileSwitch: in one-file mode term()
      // never ends the file, so it may still be open. If the query fails, the file is not ended
      // and that status is returned.
      AttributeItem open = item_of(attr::open_flag, ty::i32);
      s = send(d->document, sel::get_attrs, open);
      if (!failed(s) && item_int(open)) rtfoda_end_file(d);
    }
    // The whole array is freed, including the slots without an attribute, while self->pool can
    // still be reached.
    for (textout::OwnedText& t : d->texts) textout::owned_free(self->pool, &t);
    delete d->contents;
    d->contents = nullptr;
  }
  Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(s) ? s : parent;
}

// 771: at most 30 characters; unset, the host's device option gives it.
YOL_METHOD(oda_device) {
  (void)context, (void)count;
  RtfOdaData* d = rtf_oda(self);
  return capped_text_access({d->device, kRtfDeviceMax, &d->device_length}, {option::device, true, false}, selector,
                            items[0]);
}

Status int_field(int32_t* field, AttributeItem& it, bool write) {
  if (write) *field = item_int(it);
  else it = item_i32(it.id, *field);
  it.status = 0;
  return 0;
}

YOL_METHOD(oda_attribute) {
  (void)context, (void)count;
  RtfOdaData* d = rtf_oda(self);
  AttributeItem& it = items[0];
  const bool write = selector == sel::set_attrs;
  // Text attributes return from here with the status of owned_access; the switch below handles
  // integers, one object and one pointer.
  for (const TextAttribute& t : kTexts)
    if (t.id == it.id) return textout::owned_access(self, &d->texts[static_cast<int32_t>(t.slot)], selector, items);
  switch (it.id) {
    case attr::datapanel: return int_field(&d->data_panel, it, write);
    case attr::keep_with: return int_field(&d->setting_c, it, write);
    case attr::path_kind: return int_field(&d->path_kind, it, write);
    case attr::headery: return int_field(&d->header_distance, it, write);
    case attr::footery: return int_field(&d->footer_distance, it, write);
    case attr::contents_flag:
      // An item that is not of object type clears the association instead of failing.
      if (write) d->associated = it.type == ty::object ? it.v.obj : nullptr;
      else it = item_obj(it.id, d->associated);
      break;
    case attr::interface_ptr:
      if (write) d->buffer = static_cast<WriteInterface*>(it.v.ptr);
      else it = item_ptr(it.id, d->buffer);
      break;
    // Returns before the status reset below, so an unknown id leaves the item untouched.
    default: return st::attr_not_set;
  }
  it.status = 0;
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
const AttributeDeclaration kAttributes[] = {
    {attr::datapanel, -1, kRw, ty::i32, 0, 0, 0},       {attr::keep_with, -1, kRw, ty::i32, 0, 0, 0},
    {attr::path_path, -1, kRw, ty::text, 0, 0, 0},      {attr::path_kind, -1, kRw, ty::i32, 0, 0, 0},
    {attr::device, -1, kRw, ty::text, 0, 0, 0},         {attr::prepage, -1, kRw, ty::text, 0, 0, 0},
    {attr::headery, -1, kRw, ty::i32, 0, 0, 0},         {attr::footery, -1, kRw, ty::i32, 0, 0, 0},
    {attr::headerrulestyle, -1, kRw, ty::text, 0, 0, 0}, {attr::footerrulestyle, -1, kRw, ty::text, 0, 0, 0},
    {attr::body_base, -1, kRw, ty::text, 0, 0, 0},      {attr::body_extension, -1, kRw, ty::text, 0, 0, 0},
    {attr::contents_flag, -1, kRw, ty::object, 0, 0, 0}, {attr::interface_ptr, -1, kRw, ty::pointer, 0, 0, 0},
};
// Each of the 14 ids also has an accessor row in kMethods: device has its own, the other 13 use
// oda_attribute.
static_assert(std::size(kAttributes) == 14);

// init and term share rtfoda_init, which branches on the selector: term may end the file before
// the parent is called, init calls the parent first.
constexpr Method kMethods[] = {
    {sel::new_, oda_new, Bind::class_method},
    {sel::delete_, oda_delete, Bind::instance},
    {sel::init, rtfoda_init, Bind::instance},
    {sel::term, rtfoda_init, Bind::instance},
    {sel::renew, rtfoda_renew, Bind::instance},
    {sel::directory_start, rtfoda_directory_start, Bind::instance},
    {sel::setup, rtfoda_setup, Bind::instance},
    {sel::presentation, rtfoda_presentation, Bind::instance},
    {sel::new_body, rtfoda_new_body, Bind::instance},
    {sel::make_dir, rtfoda_make_dir, Bind::instance},
    {sel::make_tocentry, rtfoda_make_tocentry, Bind::instance},
    {sel::add_object, rtfoda_add_object, Bind::instance},
    {sel::end_object, rtfoda_end_object, Bind::instance},
    {sel::get_anchor, rtfoda_get_anchor, Bind::instance},
    {sel::new_page, rtfoda_new_page, Bind::instance},
    {sel::body_title, rtfoda_body_title, Bind::instance},
    {sel::vspace, rtfoda_vspace, Bind::instance},
    {sel::byline, rtfoda_byline, Bind::instance},
    {sel::new_title, rtfoda_new_title, Bind::instance},
    {sel::put_style_item, rtfoda_put_style_item, Bind::instance},
    {sel::make_prepage, rtfoda_make_prepage, Bind::instance},
    {attr::device, oda_device, Bind::accessor},
    {attr::datapanel, oda_attribute, Bind::accessor},
    {attr::keep_with, oda_attribute, Bind::accessor},
    {attr::path_path, oda_attribute, Bind::accessor},
    {attr::path_kind, oda_attribute, Bind::accessor},
    {attr::prepage, oda_attribute, Bind::accessor},
    {attr::headery, oda_attribute, Bind::accessor},
    {attr::footery, oda_attribute, Bind::accessor},
    {attr::headerrulestyle, oda_attribute, Bind::accessor},
    {attr::footerrulestyle, oda_attribute, Bind::accessor},
    {attr::body_base, oda_attribute, Bind::accessor},
    {attr::body_extension, oda_attribute, Bind::accessor},
    {attr::contents_flag, oda_attribute, Bind::accessor},
    {attr::interface_ptr, oda_attribute, Bind::accessor},
};
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

Status rtfoda_next_file(RtfOdaData* d) {
  if (!d->document) return 0;
  return send(d->document, sel::renew, item_i32(attr::stride, 1));
}

Status rtfoda_end_file(RtfOdaData* d) {
  if (!d->document) return 0;
  // close is sent whatever doc_end answers; if doc_end fails and close succeeds, the caller still
  // gets the doc_end error.
  Status s = send(d->document, sel::doc_end);
  Status c = send(d->document, sel::close);
  return failed(s) ? s : c;
}

// The size passed is that of RtfOdaData, which includes the parent's GenOdaData, so a field added
// to the struct is counted without a change here.
Status rtfoda(ClassRequest* request) {
  return setup_class(request,
                     {"RTF", "ODA", "GENDOC.ODA", kModules, kAttributes, int32_t(sizeof(RtfOdaData)), 0x801},
                     kMethods);
}
