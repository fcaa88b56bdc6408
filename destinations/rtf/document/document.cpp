// RTF.DOCUMENT: the class, creation (the page globals in twips and the
// graphics target), deletion, its attributes, and the writers' sink.
#include "destinations/rtf/document/document.h"
#include "host/classes/methods.h"

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_setup.h"

#include "destinations/rtf/classes.h"
#include "destinations/rtf/tables/row_cells.h"
#include "host/graphics/graphics_control.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kRtfMeasure = 1048576;  // the page globals measure for RTF
constexpr int32_t kTwips = 1440;          // device units per inch
constexpr int32_t kDefaultFontPad = 2;
constexpr std::string_view kImageTypes = "png,emf,jpg";
constexpr char kTargetDevice[8] = {'Q', 'U', 'V', 'E', 'M', 'F', ' ', ' '};
constexpr size_t kLandscapeLength = 9;  // the orientation option's value for landscape

bool blank_device(const char* name) { return name[0] == '\0' || name[0] == ' '; }
bool named(const char* device, const char* name) { return std::memcmp(device, name, 8) == 0; }

// The graphs of an RTF document are drawn by the EMF device unless the task
// named a target or draws PNG or JPEG; delete gives the target back.
void choose_graph_device(RtfDocData* d) {
  GraphicsControlBlock* g = gzcomget();
  if (!g || !blank_device(g->target_device)) return;
  if (!named(g->device, "PNG     ") && !named(g->device, "JPEG    "))
    std::memcpy(g->target_device, kTargetDevice, sizeof kTargetDevice);
  d->device_mark |= 1;
}

bool landscape_option() {
  char* value = nullptr;
  int32_t length = 0;
  if (failed(xyrcgef("ORIENTATION", &value, &length))) return false;
  xyrfree(value);
  return static_cast<size_t>(length) == kLandscapeLength;
}

RtfCreation creation_of(Items in) {
  RtfCreation c;
  c.fontpad = in.i32(attr::fontpad, kDefaultFontPad);
  c.columns = in.i32(attr::printer_columns);
  c.host = in.i32(attr::printer_host);
  c.quv = in.i32(attr::quv);
  c.fontscale = in.i32(attr::fontscale);
  c.contents = in.i32(attr::contents_flag);
  c.dest_name = in.text(attr::dest_name);
  c.entry_destination = in.text(attr::entry_destination);
  return c;
}

Status configure(Object* doc, Items in) {
  RtfDocData* d = rtf_doc(doc);
  d->landscape = landscape_option() ? 1 : 0;
  Status s = 0;
  for (int16_t id : {attr::printer_title, attr::base, attr::author, attr::operator_name})
    if (in.has(id) && failed(s = send(doc, sel::set_attrs, item_text(id, in.text(id))))) return s;
  if (AttributeItem* strings = in.find(attr::string_manager); strings && strings->type == ty::object)
    d->strings = strings->v.obj;
  if (in.i32(attr::printer_host)) d->page_mode = 2;
  if (in.i32(attr::quv)) d->page_mode = 1;
  delete d->creation;
  d->creation = new RtfCreation(creation_of(in));
  if (failed(s = rtfdoc_make_globals(doc))) return s;
  choose_graph_device(d);
  return send(doc, sel::set_attrs, item_text(attr::image_types, kImageTypes));
}

}  // namespace

// The globals of the document: RTF measures in twips.
Status rtfdoc_make_globals(Object* doc) {
  RtfDocData* d = rtf_doc(doc);
  const RtfCreation& c = *d->creation;
  std::vector<AttributeItem> make = {item_i32(attr::option_mask, kRtfMeasure), item_i32(attr::device_record, 1),
                                     item_i32(attr::resolution, kTwips), item_i32(attr::page_globals_kept, c.fontpad),
                                     item_text(attr::dest_name, c.dest_name),
                                     item_text(attr::entry_destination, c.entry_destination)};
  for (auto [id, value] : {std::pair{attr::printer_columns, c.columns}, std::pair{attr::printer_host, c.host},
                           std::pair{attr::quv, c.quv}, std::pair{attr::fontscale, c.fontscale}})
    if (value != 0) make.push_back(item_i32(id, value));
  // Contents asked for: the adapter writes a contents page at the file's start.
  if (c.contents != 0) make.push_back(item_flag(attr::contents_flag, 1));
  PageGlobals* old = d->globals;
  d->globals = nullptr;
  const Status s = send(doc, sel::create_global, std::span(make));
  if (failed(s) || !d->globals) {
    d->globals = old;
    return failed(s) ? s : st::reported;
  }
  // A measuring record is shared by its name and counts its users: made
  // again, it may be the same record, one use more.
  if (old) term_global(old);
  return 0;
}

namespace {
YOL_METHOD(doc_new) {
  (void)selector;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* doc = items[0].v.obj;
  TraceGuard trace(doc, context, sel::new_);
  // The adapter hands the open request's options on behind a continuation
  // item: the information texts and the contents switch are among them.
  std::vector<AttributeItem> all;
  gen_each_item(count, items, [&](AttributeItem& it) { all.push_back(it); });
  s = configure(doc, Items(size32(all.size()), all.data()));
  if (!failed(s)) return s;
  // A document that could not be made whole is not handed out.
  trace.cancel();
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  return s;
}

YOL_METHOD(doc_delete) {
  (void)count, (void)items;
  {
    TraceGuard trace(self, context, selector);
    RtfDocData* d = rtf_doc(self);
    if (d->device_mark & 1) {
      if (GraphicsControlBlock* g = gzcomget()) std::memset(g->target_device, ' ', sizeof g->target_device);
      d->device_mark &= ~1;
    }
    // The stream goes first (the parent closes it): a file not completed
    // leaves no target behind.
    if (d->open) send(self, sel::close);
    delete d->store;
    delete d->file;
    delete d->charset;
    delete d->row;
    d->row = nullptr;
    delete d->link;
    d->link = nullptr;
    delete d->refused;
    delete d->creation;
    d->creation = nullptr;
    rtf_reset_tables(self);
    d->refused = nullptr;
    d->store = nullptr;
    d->file = nullptr;
    d->charset = nullptr;
    for (textout::OwnedText* t : {&d->link_base, &d->author, &d->operator_name, &d->title})
      textout::owned_free(self->pool, t);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status int_field(int32_t* field, int32_t selector, AttributeItem& it) {
  if (selector == sel::set_attrs) *field = item_int(it);
  else answer_i32(it, *field);
  it.status = 0;
  return 0;
}

YOL_METHOD(doc_attribute) {
  (void)context, (void)count;
  RtfDocData* d = rtf_doc(self);
  AttributeItem& it = items[0];
  switch (it.id) {
    case attr::doc_start_skip: return int_field(&d->skip_start, selector, it);
    case attr::landscape: return int_field(&d->landscape, selector, it);
    case attr::base: return textout::owned_access(self, &d->link_base, selector, items);
    case attr::author: return textout::owned_access(self, &d->author, selector, items);
    case attr::operator_name: return textout::owned_access(self, &d->operator_name, selector, items);
    case attr::printer_title: return textout::owned_access(self, &d->title, selector, items);
    default: return st::attr_not_set;
  }
}

constexpr int32_t kRw = attraccess::read_write;
constexpr AttributeDeclaration kAttributes[] = {
    {attr::base, -1, kRw, ty::text, 0, 0, 0},
    {attr::author, -1, kRw, ty::text, 0, 0, 0},
    {attr::operator_name, -1, kRw, ty::text, 0, 0, 0},
    {attr::printer_title, -1, kRw, ty::text, 0, 0, 0},
    {attr::doc_start_skip, -1, kRw, ty::i32, 0, 0, 0},
    {attr::landscape, -1, kRw, ty::i32, 0, 0, 0},
};
static_assert(std::size(kAttributes) == 6);

constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::renew, rtfdoc_renew, Bind::instance},
    {sel::open, rtfdoc_open, Bind::instance},
    {sel::close, rtfdoc_close, Bind::instance},
    {sel::flush_buf, rtfdoc_flush_buf, Bind::instance},
    {sel::doc_start, rtfdoc_doc_start, Bind::instance},
    {sel::doc_end, rtfdoc_doc_end, Bind::instance},
    {sel::break_line, rtfdoc_break_line, Bind::instance},
    {sel::paragraph, rtfdoc_paragraph, Bind::instance},
    {sel::format_text, rtfdoc_format_text, Bind::instance},
    {sel::paragraph_start, rtfdoc_paragraph_start, Bind::instance},
    {sel::caption_start, rtfdoc_caption_start, Bind::instance},
    {sel::href, rtfdoc_href, Bind::instance},
    {sel::table_start, rtfdoc_table_start, Bind::instance},
    {sel::image, rtfdoc_image, Bind::instance},
    {sel::put_pre_post_style_items, rtfdoc_pre_post, Bind::instance},
    {sel::grseg, rtfdoc_grseg, Bind::instance},
    {sel::get_special_chars, rtfdoc_no_specials, Bind::instance},
    {sel::get_split, rtfdoc_get_mark, Bind::instance},
    {sel::get_space, rtfdoc_get_mark, Bind::instance},
    {sel::doc_is_open, rtfdoc_doc_is_open, Bind::instance},
    {sel::format_function, rtfdoc_format_function, Bind::instance},
    {sel::put_string, rtfdoc_put_string, Bind::instance},
    {sel::delete_, doc_delete, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, doc_attribute);
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

RtfDocSink::RtfDocSink(Object* document, int32_t target) : doc_(document), target_(target) {}

Status RtfDocSink::put(std::string_view text, int32_t flags) {
  GenioDocData* g = genio_doc(doc_);
  RtfDocData* d = rtf_doc(doc_);
  if (d->target != target_) {
    // Text of another target is still buffered: it goes where it belongs first.
    Status s = flush();
    if (failed(s)) return s;
  }
  d->target = target_;
  g->flush_argument = target_;
  if (genio_put_plain(g, text.data(), static_cast<int64_t>(text.size()), flags)) return 0;
  // Through the document's write interface, which logs a failure once.
  const PutEntry entries[] = {{text.data(), static_cast<int64_t>(text.size()), flags, 0}, {nullptr, 0, -1, 0}};
  Status s = g->iface.putit(g->iface.state, nullptr, entries);
  return failed(s) ? st::reported : 0;
}

std::string RtfDocSink::link_base() { return std::string(textout::owned_view(rtf_doc(doc_)->link_base)); }

// A line end is the document's terminator after the piece, whichever way
// the piece goes (the buffer or the write interface).
bool RtfDocSink::joins_lines(std::string_view* end) {
  *end = textout::owned_view(genio_doc(doc_)->terminator);
  return true;
}

Status RtfDocSink::flush() {
  AttributeItem target = item_i32(0, rtf_doc(doc_)->target);
  Status s = send(doc_, sel::flush_buf, std::span(&target, 1));
  rtf_doc(doc_)->target = target_;
  if (!failed(s)) return 0;
  if (!status_is(s, st::reported)) xprrlog(0, s);
  return st::reported;
}

Status rtfdoc(ClassRequest* request) {
  return setup_class(request,
                     {"RTF", "DOCUMENT", "GENIO.DOCUMENT", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(RtfDocData)), 0x803},
                     kTable);
}
