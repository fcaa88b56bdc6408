// RTF.ODA's open request: the RTF options are kept here, the file's stem and
// extension split from its name, the anchor made the bookmark name; the
// parent opens or renews the document; then the new-file mode is checked
// against what the request named (messages 233 and 423), and a request that
// names no file where none was ever named fails with message 192.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "destinations/rtf/adapter/oda.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kNotWritten = 192;
constexpr int32_t kNeedsPath = 233;
constexpr int32_t kNotAccepted = 423;
constexpr uint32_t kStatusMask = 0x803FFFFFu;
// The style an RTF destination uses when the request names none.
constexpr std::string_view kRtfStyle = "Styles.Rtf";

struct Walk {
  bool new_file_request = false;
  bool file_given_now = false;
  std::string_view anchor;
  std::vector<AttributeItem> paths;
};

bool is_reported(Status s) {
  return (static_cast<uint32_t>(s) & kStatusMask) == (static_cast<uint32_t>(st::reported) & kStatusMask);
}

// The request fails and closes the destination: logged once, message 192.
Status refuse(Status s) {
  if (failed(s) && !is_reported(s)) xprrlog(0, s);
  xpmlog(kTable, kNotWritten);
  return st::reported;
}

int32_t path_kind_of(int16_t id) {
  return id == attr::path_path ? attr::file_path : id == attr::path_fileref ? attr::file_fileref : attr::file_catalog;
}

Status set_text(Object* self, RtfOdaText slot, std::string_view text) {
  return textout::owned_set(self->pool, &rtf_oda(self)->texts[static_cast<int32_t>(slot)], text);
}

// A file named by path or two-level name gives the stem and extension.
Status split_name(Object* self, int16_t id, std::string_view name) {
  int64_t number = -1;
  const char* stem = nullptr;
  const char* extension = nullptr;
  int32_t stem_length = 0, extension_length = 0;
  const int32_t mode = id == attr::file_path ? 0 : 3;
  Status s = yolv::yolext(mode, name.data(), size32(name.size()), &number, &stem, &stem_length,
                          &extension, &extension_length);
  if (failed(s)) return s;
  s = set_text(self, RtfOdaText::stem, std::string_view(stem, size_t(stem_length)));
  if (!failed(s)) s = set_text(self, RtfOdaText::extension, std::string_view(extension, size_t(extension_length)));
  return s;
}

Status walk(Object* self, RtfOdaData* d, Items in, Walk& w) {
  for (AttributeItem& it : in) {
    Status s = 0;
    switch (it.id) {
      case attr::continuation:
        if (it.type == ty::list && it.p.items != in.begin())
          s = walk(self, d, Items(it.v.counted.len, it.p.items), w);
        break;
      case attr::outline: d->setting_a = item_int(it); break;
      case attr::lstpipe: d->setting_b = item_int(it); break;
      case attr::keepn: d->setting_c = item_int(it); break;
      case attr::datapanel: d->data_panel = item_int(it); break;
      case attr::fontscale: d->setting_d = item_int(it); break;
      case attr::headery: d->header_distance = item_int(it); break;
      case attr::footery: d->footer_distance = item_int(it); break;
      case attr::prepage: s = set_text(self, RtfOdaText::prepage, it.text_view()); break;
      case attr::headerrulestyle: s = set_text(self, RtfOdaText::table_a, it.text_view()); break;
      case attr::footerrulestyle: s = set_text(self, RtfOdaText::table_b, it.text_view()); break;
      case attr::sectiondata: s = set_text(self, RtfOdaText::section, it.text_view()); break;
      case attr::trowdata: s = set_text(self, RtfOdaText::second, it.text_view()); break;
      case attr::anchor: w.anchor = it.text_view(); break;
      case attr::newfile: w.new_file_request = true; break;
      case attr::file_fileref:
      case attr::file_path:
      case attr::file_catalog:
        d->file_option = it.id;
        w.file_given_now = true;
        if (it.id != attr::file_fileref && !it.text_view().empty()) s = split_name(self, it.id, it.text_view());
        break;
      case attr::path_path:
      case attr::path_fileref:
      case attr::path_catalog:
        w.paths.push_back(item_text(attr::path_path, it.text_view()));
        w.paths.push_back(item_i32(attr::path_kind, path_kind_of(it.id)));
        break;
      default: break;
    }
    if (failed(s)) return s;
  }
  return 0;
}

// The anchor names the bookmarks: at most 40 characters, and a trailing
// number is the counter the next bookmark counts on from.
void take_anchor(RtfOdaData* d, std::string_view anchor) {
  if (d->bad_anchor || anchor.empty()) return;
  const size_t n = std::min<size_t>(anchor.size(), kRtfBookmarkMax);
  std::memcpy(d->bookmark, anchor.data(), n);
  d->bookmark_length = d->bookmark_prefix = static_cast<int32_t>(n);
  d->bookmark_counter = 0;
  int64_t number = -1;
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  int32_t prefix_length = 0, suffix_length = 0;
  if (failed(yolv::yolext(2, d->bookmark, static_cast<int32_t>(n), &number, &prefix, &prefix_length, &suffix,
                          &suffix_length)))
    return;
  if (number >= 0) {
    d->bookmark_prefix = prefix_length;
    d->bookmark_counter = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
  }
}

// The new-file mode against what the request named; the document renews at
// once when mode 0 is asked for on a closed file.
Status check_modes(RtfOdaData* d, const Walk& w) {
  Status s = 0;
  int32_t file_open = 0;
  if (d->document) {
    AttributeItem got[] = {item_of(attr::interface_ptr, ty::pointer), item_of(attr::open_flag, ty::i32)};
    s = send(d->document, sel::get_attrs, std::span(got));
    if (failed(s)) return s;
    d->buffer = static_cast<WriteInterface*>(got[0].v.ptr);
    file_open = item_int(got[1]);
  }
  const RtfOpenDecision r = rtf_open_decision({d->newfile, d->previous_mode, d->file_option, w.new_file_request,
                                               d->document != nullptr, d->data_panel});
  d->files.set_mode(r.mode);
  if (d->document && w.new_file_request &&
      d->files.presented(file_open != 0, w.file_given_now) == RtfFileAction::renew)
    s = rtfoda_next_file(d);
  if (r.fileref_refused) xpmlog(kTable, kNeedsPath);
  if (r.mode_refused) xpmlog(kTable, kNotAccepted, {"NEWFILE="});
  if (r.panel_refused) xpmlog(kTable, kNotAccepted, {"DATAPANEL="});
  d->newfile = d->previous_mode = r.mode;
  d->data_panel = r.data_panel;
  return s;
}

Status present(Object* self, ClassRecord* context, RtfOdaData* d, int32_t count, AttributeItem* items) {
  Walk w;
  Status s = walk(self, d, Items(count, items), w);
  if (failed(s)) return s;
  if (!w.paths.empty() && failed(s = send(self, sel::set_attrs, std::span(w.paths)))) return s;
  if (d->file_option == 0) return check_modes(d, w);
  s = genoda_present_own_style(self, context->parent, std::span(items, static_cast<size_t>(count)), kRtfStyle);
  if (failed(s)) return s;
  take_anchor(d, w.anchor);
  return check_modes(d, w);
}
}  // namespace

Status rtfoda_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (count <= 0 || !items) {
    if (d->file_option == 0) return d->document ? 0 : refuse(0);
    return check_modes(d, Walk{});
  }
  Status s = present(self, context, d, count, items);
  if (!d->document || is_reported(s)) return refuse(s);
  return s;
}
