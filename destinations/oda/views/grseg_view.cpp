// YOL.GRSEG_VIEW: the root view of graphics output stored as a graph segment.
// Its data object names the segment by library, catalog and entry; the view
// makes sure the graphics sub-libraries are there, registers the catalog,
// reads the entry's first record and hands the rest to the destination's
// `format_row`.
#include "destinations/oda/include/grseg_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/oda/quvoda.h"
#include "gap/gap.h"
#include "host/core/assert.h"
#include "host/stores/files.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
// Returned for each graphics library failure in grseg_setup, so a caller sees a single status; log
// messages 139 and 141 tell a failed load from a failed catalog registration.
constexpr Status kGraphicsFailed = st::make(0x80000000u);
constexpr int32_t kCatalogMode = 3;

// Null until yolgsgv has set the class up; grseg_view_data needs it as the context that locates
// this class's part of a view.
ClassRecord* g_grseg_class = nullptr;

GrsegViewData* data(Object* self, const ClassRecord* context) { return data_of<GrsegViewData>(self, context); }

// A text scalar into its field, cut to the field.
void keep_text(const AttributeItem& it, char* field) {
  // One byte more than the copy limit is cleared, so the field ends in a NUL even when the text
  // fills it. A scalar that is missing or not text leaves an empty string, not an error.
  std::memset(field, 0, kGrsegNameRoom + 1);
  if (it.type != ty::text || !it.p.text) return;
  const std::string_view t = it.text_view();
  std::memcpy(field, t.data(), std::min<size_t>(t.size(), kGrsegNameRoom));
}

// A name as the graphics library takes it: up to the first NUL, at most 8
// characters, trailing blanks removed.
std::string short_name(const char* field) {
  // "WORK    " gives "WORK". In an all-blank field find_last_not_of answers npos, and npos + 1
  // wraps to 0, so the whole string is erased.
  std::string s(field, strnlen(field, 8));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

Status read_scalars(GrsegViewData* d) {
  Object* data_object = d->view.interface_copy.data;
  Object* manager = d->view.interface_copy.string_manager;
  if (!data_object) return st::bad_item;
  // Name i travels in items[2 * i] and its value comes back in items[2 * i + 1], so the entry is
  // read from items[5] and BORDER from items[7]. A new name needs a larger array and loop bound as
  // well.
  const char* const names[] = {"libname", "memname", "entry", "BORDER"};
  AttributeItem items[8];
  for (int32_t i = 0; i < 4; ++i) {
    AttributeItem name = item_of(attr::scalar_name, ty::handle);
    const int32_t n = static_cast<int32_t>(std::strlen(names[i]));
    name.v.ptr = manager ? yolv::yolstxt(manager, names[i], n) : yolv::yoltxt(names[i], n);
    items[2 * i] = name;
    items[2 * i + 1] = item_of(attr::scalar_value, i < 3 ? ty::text : ty::i32);
  }
  Status s = send(data_object, sel::scalar_get, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  keep_text(items[1], d->libname);
  keep_text(items[3], d->memname);
  keep_text(items[5], d->entry);
  // A BORDER answer that is not an integer counts as 0.
  d->border = items[7].type == ty::i32 || items[7].type == ty::i64 ? item_int(items[7]) : 0;
  return 0;
}

Status grseg_setup(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GrsegViewData* d = data(self, context);
  d->header = d->header_buffer;
  Status s = read_scalars(d);
  if (failed(s)) return s;
  GraphContext* graphics = nullptr;
  if (failed(ggznew("", &graphics))) return kGraphicsFailed;
  // The load is skipped when ggxget already answers something. On failure the context made just
  // above has to be freed here, as no later step will do it.
  if (!ggxget(nullptr) && ggsload(graphics, 1) != 0) {
    ggzfree(graphics);
    xpmlog(580, 139);
    return kGraphicsFailed;
  }
  const std::string library = short_name(d->libname), catalog = d->memname;
  if (failed(ggadcat(graphics, library, catalog, kCatalogMode))) {
    ggstop(nullptr, 0);
    ggzfree(graphics);
    xpmlog(580, 141, {library + "." + catalog});
    return kGraphicsFailed;
  }
  ggzfree(graphics);
  // The catalog stays registered for a view that does not render, but its header is not read and
  // format_row is not sent.
  if (d->no_render) return 0;
  // Sent as a message, not called directly, so a class below this one can supply its own way to
  // read the header.
  s = send(self, sel::get_grseg_info);
  if (failed(s)) return s;
  send(self, sel::format_row);
  return 0;
}

Status grseg_info(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GrsegViewData* d = data(self, context);
  // The selector can arrive without set-up having run, so the header pointer is given its buffer
  // here too.
  if (!d->header) d->header = d->header_buffer;
  FileNameBlock block = file_name_block(short_name(d->libname), d->memname, short_name(d->entry), "GRSEG", file_read);
  HostFile* f = nullptr;
  Status s = xhoopen(&block, &f);
  if (failed(s)) {
    // A segment that cannot be opened is logged and answered with 0, so set-up still goes on to
    // format_row with the header as it was.
    xprrlog(0, s);
    return 0;
  }
  uint8_t record[kGrsegHeaderSize];
  int32_t length = 0, id = 0;
  s = xhoread(f, record, kGrsegHeaderSize, &length, &id);
  // End of file is told apart from a failure: an empty entry logs nothing and leaves the header as
  // it was.
  if (failed(s) || status_is(s, st::end_of_file)) {
    if (failed(s)) xprrlog(0, s);
  } else {
    // Cleared first so that a record shorter than the header leaves zeros, not old bytes, behind
    // it.
    std::memset(d->header, 0, kGrsegHeaderSize);
    std::memcpy(d->header, record, static_cast<size_t>(length));
  }
  xhoclos(f);
  return 0;
}

// format_row is declared without code; a concrete class has to bind it for the message in set-up
// to do anything.
constexpr Method kMethods[] = {
    {sel::setup, grseg_setup, Bind::instance},
    {sel::format_row, nullptr, Bind::declared},
    {sel::get_grseg_info, grseg_info, Bind::instance},
};
const char* const kModules[] = {"QUVODA  "};
}  // namespace

GrsegViewData* grseg_view_data(Object* view) {
  YOL_ASSERT(view && g_grseg_class);
  return data_of<GrsegViewData>(view, g_grseg_class);
}

Status yolgsgv(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "GRSEG_VIEW", "YOL.VIEW", kModules, {}, sizeof(GrsegViewData), 3}, kMethods);
  // Kept only on success, so the assertion in grseg_view_data still catches use after a failed
  // class set-up.
  if (!failed(s)) g_grseg_class = request->result;
  return s;
}
