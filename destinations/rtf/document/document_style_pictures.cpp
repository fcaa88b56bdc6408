// RTF.DOCUMENT's style pictures: the pre-image or post-image of the current
// style, a PNG or JPEG file, written centred on a line of its own. A name
// given as a catalog entry is left out; a file that cannot be read, or is no
// PNG or JPEG, is reported once and left out every time.
#include <cctype>
#include <fstream>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/rtf/document/document.h"
#include "host/core/log.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kNotAPicture = 502;

bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() <= word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

std::string_view slot_text(const AttributeItem* slot) {
  return slot && slot->type == ty::text ? slot->text_view() : std::string_view{};
}

// Refuses a name once per document: the message, then silence.
bool refused_before(RtfDocData* d, std::string_view name) {
  if (!d->refused) d->refused = new std::set<std::string>;
  return !d->refused->insert(std::string(name)).second;
}

Status write_picture(Object* self, std::istream& in, RtfPictureKind kind) {
  RtfDocSink body(self, rtftarget::body);
  Status s = body.put("{\\line}{\\qc", wflag::convert | wflag::line_end);
  if (!failed(s))
    s = body.put(kind == RtfPictureKind::png ? "{\\*\\shppict{\\pict\\pngblip" : "{\\*\\shppict{\\pict\\jpegblip",
                 wflag::line_end);
  if (!failed(s)) s = body.flush();
  if (failed(s)) return s;
  s = rtf_hex_lines(body, in);
  const Status closed = body.put("}}", wflag::line_end);
  if (!failed(closed)) body.put("\\line\\par}", wflag::convert | wflag::line_end);
  const Status flushed = body.flush();
  if (failed(s)) return s;
  return failed(closed) ? closed : flushed;
}
}  // namespace

// The current style's pre-image (a nonzero item) or post-image.
Status rtfdoc_pre_post(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  const bool pre = count > 0 && item_int(items[0]) != 0;
  return rtfdoc_style_picture(self, rtf_doc(self)->record, pre);
}

Status rtfdoc_style_picture(Object* self, AttributeItem* record, bool pre) {
  RtfDocData* d = rtf_doc(self);
  if (!record) return 0;
  const std::string_view name = slot_text(gen_slot_item(record, pre ? attr::preimage : attr::postimage));
  if (name.empty() || starts_with_word(name, "ENTRY:") || starts_with_word(name, "FILEREF:")) return 0;
  if (d->refused && d->refused->count(std::string(name))) return 0;
  std::ifstream in{std::string(name), std::ios::binary};
  char head[16] = {};
  const auto got = in ? static_cast<size_t>(in.read(head, sizeof head).gcount()) : 0;
  const RtfPictureKind kind = rtf_picture_signature(std::string_view(head, got));
  if (!in.good() && got == 0) {
    if (!refused_before(d, name)) xpslog("%2zThe picture %s could not be read; it is left out.", std::string(name).c_str());
    return 0;
  }
  if (kind == RtfPictureKind::emf) {
    if (!refused_before(d, name)) xpmlog(kTable, kNotAPicture, {std::string(name)});
    return 0;
  }
  in.clear();
  in.seekg(0);
  return write_picture(self, in, kind);
}
