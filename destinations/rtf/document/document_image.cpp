// RTF.DOCUMENT's pictures: an image file written into the body as an RTF
// picture, its bytes as lines of hexadecimal digits, read in pieces so that
// a picture of any size needs no buffer of its size. The picture's groups
// are always closed, so the file stays whole whatever fails.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/rtf/document/document.h"
#include "host/classes/methods.h"
#include "host/core/log.h"

namespace {
// Two digits stand for one byte, so rtf_hex_lines reads kHexLine / 2 = 64 bytes for a full line.
// Keep the value even.
constexpr size_t kHexLine = 128;     // hexadecimal digits a line
constexpr int32_t kPercent = 100;

// Only the device is folded to upper case, so the name must be passed in capitals. Trailing blanks
// of the device do not count: "png  " matches "PNG".
bool named(std::string_view device, std::string_view name) {
  while (!device.empty() && device.back() == ' ') device.remove_suffix(1);
  if (device.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(device[i])) != name[i]) return false;
  return true;
}

// What the file's first bytes say it is; the device name when they say nothing.
RtfPictureKind kind_of(std::string_view head, std::string_view device) {
  // The signature test answers emf when it recognises nothing, so emf here means "ask the device
  // name". A file with PNG bytes stays PNG even when the device says JPEG.
  if (const RtfPictureKind k = rtf_picture_signature(head); k != RtfPictureKind::emf) return k;
  if (named(device, "PNG")) return RtfPictureKind::png;
  if (named(device, "JPEG")) return RtfPictureKind::jpeg;
  return RtfPictureKind::emf;
}

// Each head opens three groups, which rtfdoc_picture closes with "}}}". A change to the braces
// here must be matched there.
std::string_view picture_head(RtfPictureKind kind) {
  switch (kind) {
    case RtfPictureKind::png: return "{{\\*\\shppict{\\pict\\pngblip";
    case RtfPictureKind::jpeg: return "{{\\*\\shppict{\\pict\\jpegblip";
    case RtfPictureKind::emf: break;
  }
  return "{{\\*\\shppict{\\pict\\emfblip";
}

char justification(const RtfDocData* d) {
  // Without a record, or with an empty slot, the picture is centred. The letter is lowered because
  // it completes the control word "\q", as in "\qc".
  const char j = d->record ? gen_slot_letter(d->record[envslot::horizontal]) : 0;
  return j ? static_cast<char>(std::tolower(static_cast<unsigned char>(j))) : 'c';
}

}  // namespace

RtfPictureKind rtf_picture_signature(std::string_view head) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length is tested before the bytes are, so a short or empty head is never read past its end
  // and falls through to emf.
  if (head.size() >= sizeof kPng && std::memcmp(head.data(), kPng, sizeof kPng) == 0) return RtfPictureKind::png;
  // Plain char may be signed, and then the byte 0xFF would compare as -1 and never match.
  const auto at = [head](size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return RtfPictureKind::jpeg;
  if (head.size() >= 10 && head.substr(6, 4) == "JFIF") return RtfPictureKind::jpeg;
  return RtfPictureKind::emf;
}

Status rtf_hex_lines(RtfDocSink& body, std::istream& in) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char bytes[kHexLine / 2];
  std::string line;
  Status s = 0;
  // A short last read fails the stream but still counts its bytes, so gcount decides, not the
  // stream's state. A file of 100 bytes gives a line of 128 digits and one of 72.
  while (!failed(s) && in.read(bytes, sizeof bytes).gcount() > 0) {
    line.clear();
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      line += kDigits[b >> 4];
      line += kDigits[b & 0xF];
    }
    s = body.put(line, wflag::line_end);
    if (!failed(s)) s = body.flush();
  }
  return s;
}

RtfScale rtf_picture_scale(int32_t columns, int32_t scale_x, int32_t scale_y) {
  const bool given = scale_x > 0 || scale_y > 0;
  if (columns <= 1 && !given) return {};
  // Whole-number division: three columns give 33. With scale_x 50 and scale_y 0 the result is
  // floor(16.5) = 16 across and 33 down, as a scale that is not positive counts as 100.
  const int32_t base = columns > 1 ? kPercent / columns : kPercent;
  if (!given) return {true, base, base};
  auto scaled = [base](int32_t percent) {
    return static_cast<int32_t>(std::floor(base * ((percent > 0 ? percent : kPercent) / 100.0)));
  };
  return {true, scaled(scale_x), scaled(scale_y)};
}

Status rtfdoc_picture(Object* self, std::string_view path, std::string_view device, int32_t scale_x, int32_t scale_y) {
  RtfDocData* d = rtf_doc(self);
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) {
    xpslog("%2zThe picture %s could not be read; it is left out.", std::string(path).c_str());
    return 0;
  }
  char head[8] = {};
  const auto got = static_cast<size_t>(in.read(head, sizeof head).gcount());
  // A file shorter than the head leaves the stream failed, and seekg would then do nothing. The
  // rewind lets rtf_hex_lines write the picture from its first byte.
  in.clear();
  in.seekg(0);
  RtfDocSink body(self, rtftarget::body);
  Status s = body.put("\\pard\\plain", wflag::convert);
  if (!failed(s)) s = body.put(std::string("\\q") + justification(d), 0);
  if (!failed(s)) s = body.put(picture_head(kind_of(std::string_view(head, got), device)), wflag::convert | wflag::line_end);
  if (!failed(s)) s = body.flush();
  if (failed(s)) return st::reported;  // nothing opened yet
  const RtfScale scale = rtf_picture_scale(d->globals ? d->globals->printer_columns : 0, scale_x, scale_y);
  if (scale.written) s = body.put(rtf_format("\\picscalex%d\\picscaley%d", scale.x, scale.y), wflag::line_end);
  if (!failed(s)) s = rtf_hex_lines(body, in);
  // The groups close whatever happened inside them.
  const Status closed = body.put("}}}", wflag::convert | wflag::line_end);
  if (!failed(closed)) body.put("{\\par}", wflag::convert);
  const Status flushed = body.flush();
  // An error from inside the picture takes precedence over one met while closing it.
  if (failed(s)) return s;
  return failed(closed) ? closed : flushed;
}

YOL_METHOD(rtfdoc_image) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (d->failed) return st::reported;
  Items in(count, items);
  const std::string_view kind = in.text(attr::kind);
  const std::string_view path = in.text(attr::name);
  if (kind.empty() || path.empty()) return 0;
  Status s = rtfdoc_picture(self, path, kind, in.i32(attr::layout_x, kPercent), in.i32(attr::layout_y, kPercent));
  if (!failed(s)) return 0;
  // From here on the document's other events that test this flag, such as rtfdoc_put_string and
  // rtfdoc_grseg, return at once. An unreadable file does not come here, since rtfdoc_picture
  // returns 0 for it.
  d->failed = 1;
  if (!status_is(s, st::reported)) xprrlog(0, s);
  return st::reported;
}
