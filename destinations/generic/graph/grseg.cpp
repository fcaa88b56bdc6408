// Replaying a stored graph segment into a generic document (`grseg`, 1786):
// find the entry, choose the device, load the graphics sub-libraries, trim
// titles and footnotes or scale and shift the drawing, and play it on the
// printer's drawing device or into an image file.
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/generic/graph/graph.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "gap/gap.h"
#include "host/core/ids.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/parsing/names.h"
#include "host/core/tasks.h"

namespace {
constexpr Status kReplayFailed = st::make(0x80000000u);
constexpr Status kEntryFailed = st::make(0x80008020u);
constexpr int32_t kCatalogEntryKind = 1866;
constexpr int32_t kCatalogOutputMode = 4;
constexpr int32_t kReplayFlag = 8;
constexpr int32_t kEditVector = 262265;
constexpr int32_t kEditorVector = 262277;
// The caller's buffer for the image name must hold this many bytes, the closing null included.
constexpr int32_t kNameRoom = 1024;
constexpr int32_t kExtensionRoom = 8;
constexpr const char kEasel[] = "YOL_EASEL";
constexpr const char kDeviceInfo[] = "YOL_DEVICE_INFO";

// The defaults describe a replay that changes nothing: scale 1, shift 0, no titles or footnotes
// removed, no printer. A printer value other than 0 selects the replay on the printer's device
// instead of an image file.
struct Request {
  std::string library, catalog = "GSEG", entry, device;
  std::string directory;
  int32_t first_mark = 0, mode = 0, output_kind = 0;
  int64_t printer = 0;
  double scale_x = 1, scale_y = 1, shift_x = 0, shift_y = 0;
  GraphWebOutput* web = nullptr;
  char* name_out = nullptr;
  char* extension_out = nullptr;

  // The comparison is exact, since the values that mean no change are the defaults themselves and
  // not results of arithmetic.
  bool edits() const { return scale_x != 1 || scale_y != 1 || shift_x != 0 || shift_y != 0; }
};

// Scales and shifts may arrive as doubles or as whole numbers; a missing item gives the fallback.
double double_item(const EventItems& in, int16_t id, double fallback) {
  const AttributeItem* it = in.find(id);
  if (!it) return fallback;
  if (it->type == ty::dbl) return it->v.d;
  return it->type == ty::i64 ? static_cast<double>(it->v.i64) : item_int(*it);
}

std::string upper(std::string_view t) {
  std::string s(t);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The items; false (with the message written) for a name that cannot be split.
bool read_request(const EventItems& in, Request* r) {
  r->library = std::string(in.text(attr::library));
  // An empty catalog item counts as missing, so GSEG stays.
  if (in.has(attr::grseg_catalog) && !in.text(attr::grseg_catalog).empty())
    r->catalog = std::string(in.text(attr::grseg_catalog));
  r->entry = std::string(in.text(attr::grseg_entry).substr(0, 8));
  // A graph name takes precedence over the separate items, and only the parts it has replace them.
  // WORK.CHARTS.SALES sets all three, CHARTS.SALES leaves the library as it was, and SALES sets
  // just the entry.
  if (const std::string_view name = in.text(attr::grseg_name); !name.empty()) {
    std::vector<std::string_view> parts;
    if (znamdiv(name, 3, &parts) != 0) {
      const std::string n(name);
      xpslog("%%1zThe graph name %s is not an entry, catalog.entry or library.catalog.entry name.", n.c_str());
      return false;
    }
    r->entry = std::string(parts.back().substr(0, 8));
    if (parts.size() >= 2) r->catalog = std::string(parts[parts.size() - 2]);
    if (parts.size() == 3) r->library = std::string(parts[0]);
  }
  r->device = std::string(in.text(attr::device));
  r->directory = std::string(in.text(attr::gpath_path));
  r->first_mark = in.i32(attr::grseg_first_mark, 0);
  // Bit 0 drops the titles and bit 1 the footnotes, so both flags together give 3, as
  // delete_titles_footnotes expects.
  r->mode = (in.flag(attr::grseg_no_titles) ? 1 : 0) | (in.flag(attr::grseg_no_footnotes) ? 2 : 0);
  r->output_kind = in.i32(attr::grseg_output_kind, 0);
  r->printer = in.i64(attr::printer_context, 0);
  r->scale_x = double_item(in, attr::grseg_scale_x, 1);
  r->scale_y = double_item(in, attr::grseg_scale_y, 1);
  r->shift_x = double_item(in, attr::grseg_shift_x, 0);
  r->shift_y = double_item(in, attr::grseg_shift_y, 0);
  r->web = static_cast<GraphWebOutput*>(in.ptr(attr::web_output));
  r->name_out = static_cast<char*>(in.ptr(attr::image_name));
  r->extension_out = static_cast<char*>(in.ptr(attr::image_extension));
  return true;
}

// Cuts the blank padding of a fixed-width field. For a field of blanks the search answers npos,
// npos + 1 wraps to 0, and the whole string is erased.
std::string field(const char* f, size_t n) {
  std::string s(f, n);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The image kind of a device entry's driver; 0 for a driver of another kind.
int32_t image_kind(const DeviceEntry& e) {
  // The format is compared in upper case, the driver name exactly as it is stored.
  const std::string driver = field(e.header.driver, 8), format = upper(field(e.header.format, 8));
  if (driver == "QUVGDGIF") return gseg::image_gif;
  if (driver == "QUVGDIMG" && format == "JFIF") return gseg::image_jpeg;
  if (driver == "QUVGDIMG" && format == "PNG") return gseg::image_png;
  return 0;
}

// Chooses the image device; a markup document takes "GIF" for a device that
// is not found. Fails with 214 #4 for other documents.
Status choose_device(DocumentData* d, const Request& r, GraphContext* ctx) {
  DeviceEntry* e = ggdvget(r.device);
  if (!e && upper(d->package.view()) == "MARKUP") e = ggdvget("GIF");
  if (!e) {
    xpmlog(214, 4, {r.device});
    return kReplayFailed;
  }
  // A device that exists but whose driver makes no image is no error: the kind is then sought from
  // the context's device, next from the GIF entry, and without such an entry it is simply
  // image_gif.
  int32_t kind = image_kind(*e);
  if (kind == 0) {
    // A driver of another kind: the context's own device, failing that "GIF".
    DeviceEntry* own = ggdvget(ctx->device);
    kind = own ? image_kind(*own) : 0;
    if (kind == 0) {
      DeviceEntry* gif = ggdvget("GIF");
      kind = gif ? image_kind(*gif) : gseg::image_gif;
    }
  }
  ctx->image_kind = kind;
  return 0;
}

// A kind other than PNG and JPEG gets gif. The three letters and the closing null fit the caller's
// extension buffer.
const char* extension_of(int32_t kind) {
  return kind == gseg::image_png ? "png" : kind == gseg::image_jpeg ? "jpg" : "gif";
}

// The image file: the entry name in lower case in the graph directory, with a
// number added while a file of that name is there.
void name_image(const Request& r, GraphContext* ctx) {
  namespace fs = std::filesystem;
  std::string base;
  for (char c : r.entry) base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const fs::path dir = r.directory.empty() ? fs::path(".") : fs::path(r.directory);
  const std::string ext = extension_of(ctx->image_kind);
  std::string name = base;
  std::error_code ec;
  // For entry SALES and kind GIF the names tried are sales.gif, sales1.gif, sales2.gif and so on,
  // with the number going no higher than 9999. The error code keeps a failing look at the
  // directory from throwing; the name at hand is then taken.
  for (int32_t n = 1; fs::exists(dir / (name + "." + ext), ec) && n < 10000; ++n) name = base + std::to_string(n);
  ctx->image_file = (dir / (name + "." + ext)).string();
  // The caller gets the name without directory and extension, cut to 1023 characters so that the
  // null fits.
  if (r.name_out) {
    const size_t len = std::min<size_t>(name.size(), kNameRoom - 1);
    std::memcpy(r.name_out, name.data(), len);
    r.name_out[len] = 0;
  }
  if (r.extension_out) {
    std::memcpy(r.extension_out, ext.c_str(), ext.size() + 1);
    static_assert(kExtensionRoom >= 4);
  }
}

// A named pointer of the task saved for the time of a printer replay.
struct SavedPointer {
  const char* name;
  int64_t value = 0;
  bool was_set = false;

  // Whether the name was set before is remembered apart from its value, because a stored 0 and a
  // missing name must be restored differently.
  void save_and_set(TaskContext* c, int64_t now) {
    const int32_t n = static_cast<int32_t>(std::strlen(name));
    was_set = !failed(xytngl(c, 1, name, n, &value));
    xytnsl(c, 1, name, n, now);
  }
  // A name that was not set before is removed again, so the task ends up with no entry it did not
  // have.
  void restore(TaskContext* c) const {
    const int32_t n = static_cast<int32_t>(std::strlen(name));
    if (was_set) xytnsl(c, 1, name, n, value);
    else xytnr(c, name, n);
  }
};

// Both modules are needed; the first that cannot be loaded ends the replay with its own log line.
Status install_editors() {
  if (failed(wiinstl(kEditVector, "QUVXGTR", 1))) {
    xpslog("%%1z Cannot load QUVXGTR");
    return kReplayFailed;
  }
  if (failed(wiinstl(kEditorVector, "QUVXGED", 1))) {
    xpslog("%%1z Cannot load QUVXGED");
    return kReplayFailed;
  }
  return 0;
}

// Only the first drawing element that is not deleted is looked at. It is marked when its first two
// point values are 0; if they are not, the search still ends and later elements stay unmarked.
void mark_first_drawing(GraphSegment* s) {
  for (GraphElement& e : s->elements) {
    if (e.kind != gseg::drawing || (e.flags & gseg::deleted)) continue;
    if (e.points.size() >= 2 && e.points[0] == 0 && e.points[1] == 0) gtrmark(s, &e, gseg::mark_changed);
    return;
  }
}

Status play(DocumentData* d, const Request& r, GraphContext* ctx, SubLibraryAnchor* anchor) {
  const bool printer = r.printer != 0;
  // The editing modules are loaded only for replays that need them; an image replay without
  // changes does without.
  if (printer || r.edits() || r.mode != 0 || r.first_mark) {
    Status s = install_editors();
    if (failed(s)) return s;
  }
  ggplini(ctx);
  ggsop(ctx);
  if (failed(read_grseg(anchor, r.library, r.catalog, r.entry))) return kReplayFailed;
  GraphSegment* seg = anchor->segment;
  // The removal of titles and footnotes receives the scale and shift itself, so scale_grseg
  // belongs to the other branch only; running both would hand the same change to the segment
  // twice.
  if (r.mode != 0) {
    delete_titles_footnotes(anchor->context, r.mode, r.scale_x, r.scale_y, r.shift_x, r.shift_y);
  } else if (r.edits()) {
    scale_grseg(seg, r.scale_x, r.scale_y, r.shift_x, r.shift_y);
  }
  if (r.first_mark) mark_first_drawing(seg);
  // The page's own drawing device is preferred to the printer passed in the items, which serves
  // when there is none. An image replay names its file here, which needs the image kind that
  // choose_device has set.
  if (printer) {
    ctx->device_out = d->globals && d->globals->drawing_device
                          ? static_cast<PrinterDevice*>(d->globals->drawing_device)
                          : reinterpret_cast<PrinterDevice*>(static_cast<intptr_t>(r.printer));
  } else {
    ctx->web = r.web;
    name_image(r, ctx);
  }
  Status s = ggplay(ctx);
  return failed(s) ? kReplayFailed : 0;
}

Status replay(DocumentData* d, const EventItems& in) {
  Request r;
  if (!read_request(in, &r)) return kReplayFailed;
  if (r.library.empty()) {
    char library[8];
    // The default library comes back as eight characters padded with blanks, so it is read by
    // length and then trimmed.
    xhldflb(library);
    r.library = std::string(library, 8);
    r.library.erase(r.library.find_last_not_of(' ') + 1);
  }
  // The library is checked before the graph context exists, so this return has nothing to free.
  if (host_library_path(r.library).empty()) {
    wrmksub({r.library});
    xprrlog(0, lib_st::no_library);
    return kEntryFailed;
  }
  GraphContext* ctx = nullptr;
  if (failed(ggznew(r.device, &ctx))) return kReplayFailed;
  // From here on failures are kept in the status instead of returned, so that each path reaches
  // the restoring and freeing at the end.
  ctx->flags |= kReplayFlag;
  if (r.output_kind == kCatalogEntryKind) ctx->output_mode = kCatalogOutputMode;
  Status s = r.printer ? 0 : choose_device(d, r, ctx);
  TaskContext* task = host_current_context();
  SavedPointer easel{kEasel}, info{kDeviceInfo};
  const bool swap = r.printer != 0 && task;
  if (!failed(s) && swap) {
    // This is the same choice of device as in play, so the task's named pointer and the context's
    // output device agree.
    void* device = d->globals && d->globals->drawing_device ? d->globals->drawing_device
                                                            : reinterpret_cast<void*>(static_cast<intptr_t>(r.printer));
    easel.save_and_set(task, static_cast<int64_t>(reinterpret_cast<intptr_t>(device)));
    info.save_and_set(task, d->globals ? static_cast<int64_t>(reinterpret_cast<intptr_t>(d->globals->device_info)) : 0);
  }
  SubLibraryAnchor* anchor = nullptr;
  if (!failed(s) && ggsload(ctx, 1) != 0) {
    xpmlog(580, 139);
    s = kReplayFailed;
  }
  if (!failed(s)) {
    // The anchor is taken over only after a successful load; before that it stays null and the
    // release at the end is skipped.
    anchor = ctx->anchor;
    if (!anchor || failed(ggadcat(ctx, r.library, r.catalog, 3))) {
      ggstop(nullptr, 0);
      xpmlog(580, 141, {r.library + "." + r.catalog});
      s = kReplayFailed;
    }
  }
  if (!failed(s)) s = play(d, r, ctx, anchor);
  // swap implies a printer, and for a printer the status was still 0 at the save, so the values
  // restored here have always been saved.
  if (swap) {
    info.restore(task);
    easel.restore(task);
  }
  // The segment goes first, since its anchor was reached through the context that is freed next.
  if (anchor) release_grseg(anchor);
  ggzfree(ctx);
  return s;
}
}  // namespace

Status read_grseg(SubLibraryAnchor* anchor, std::string_view library, std::string_view catalog,
                  std::string_view name) {
  if (!anchor) return kReplayFailed;
  // The former segment is freed before the read, so after a failed read the anchor has no segment
  // rather than an outdated one.
  release_grseg(anchor);
  auto* segment = new GraphSegment;
  Status s = host_grseg_read(library, catalog, name, segment);
  if (failed(s)) {
    // The anchor has not been given the segment yet, so it must be deleted here.
    delete segment;
    // An unreadable stream is logged with its own status; for other failures the message names the
    // full library.catalog.entry.
    if (status_is(s, st::stream_unreadable)) xprrlog(0, s);
    else xpmlog(280, 27, {std::string(library) + "." + std::string(catalog) + "." + std::string(name)});
    return s;
  }
  // The header is cleared before the name and the box bit are put in, because clearing it later
  // would wipe out both. A name shorter than 8 characters leaves zeros behind it.
  std::memset(anchor->header, 0, sizeof anchor->header);
  std::memcpy(anchor->header, segment->name.data(), std::min<size_t>(segment->name.size(), 8));
  if (segment->flags & gseg::keep_box) {
    anchor->header[17] |= 0x40;
    anchor->flags |= 0x80;
  }
  return ggbtbl(anchor, segment);
}

void release_grseg(SubLibraryAnchor* anchor) {
  if (!anchor || !anchor->segment) return;
  delete anchor->segment;
  // Clearing the pointer makes a repeated release harmless; read_grseg and the end of a replay
  // both rely on that.
  anchor->segment = nullptr;
}

Status gendoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  // A document that has already failed replays nothing and answers that the error was reported
  // before.
  if (d->failed) return st::reported;
  return replay(d, EventItems(count, items));
}
