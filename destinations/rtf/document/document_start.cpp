// RTF.DOCUMENT's start and end: doc_start writes the fixed colours, the
// information group and the page set-up; doc_end closes the members' groups
// and joins them into the file; the results window hears when the file opens
// and when it is complete.
#include <cstring>
#include <ctime>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/document/rtf_head.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/results.h"
#include "yol/include/control_blocks.h"
#include "yol/include/results_message.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kNoticeClass = 8;
constexpr int32_t kNoticeKind = 64;  // an RTF file
constexpr int32_t kInch = 1440;
constexpr int32_t kLineEnd = wflag::line_end;

bool has_server() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b && b->server.object;
}

std::string file_label(const RtfDocData* d) {
  if (d->fileref[0] == '\0') return std::string(textout::owned_view(d->file_name));
  std::string ref(d->fileref, sizeof d->fileref);
  while (!ref.empty() && ref.back() == ' ') ref.pop_back();
  return ref;
}

bool fixed_texts() {
  int64_t value = 0;
  return !failed(xyrngef(option::generic, &value)) && value != 0;
}

std::tm now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// The sixteen colours every colour table starts with. A failing write stops
// the table; the document start goes on.
void fixed_colours(Object* self) {
  RtfDocSink colours(self, rtftarget::colors);
  for (const RtfRgb& c : kRtfFixedColours)
    if (failed(colours.put(rtf_colour_entry(c), kLineEnd))) return;
  colours.flush();
}

Status page_start(Object* self, RtfDocData* d, RtfDocSink& body) {
  RtfInfo info{textout::owned_view(d->title), textout::owned_view(d->author), textout::owned_view(d->operator_name),
               fixed_texts(), {}};
  if (!info.fixed_text) info.created = now();
  Status s = rtf_info_group(body, *d->charset, info);
  if (!failed(s)) s = body.put(rtf_page_setup(rtf_page_of(d->globals)), 0);
  if (!failed(s)) s = body.flush();
  int64_t first = 0;
  char* value = nullptr;
  int32_t length = 0;
  if (!failed(s) && !failed(xyrcgef("PAGENO", &value, &length))) {
    first = std::atoll(std::string(value, size_t(length)).c_str());
    xyrfree(value);
  }
  if (!failed(s) && first > 1) {
    s = body.put(rtf_page_number_start(static_cast<int32_t>(first)), 0);
    if (!failed(s)) s = body.flush();
  }
  (void)self;
  return s;
}

// A writer of the joined members straight into the stream.
class StreamSink : public RtfSink {
 public:
  explicit StreamSink(Object* doc) : doc_(doc) {}
  Status put(std::string_view text, int32_t) override {
    AttributeItem w[] = {item_ptr(attr::bytes, const_cast<char*>(text.data())),
                         item_i64(attr::stream_length, static_cast<int64_t>(text.size()))};
    return send(doc_, sel::write, std::span(w));
  }

 private:
  Object* doc_;
};
}  // namespace

RtfPage rtf_page_of(const PageGlobals* g) {
  // Letter paper with margins of an inch, when the document has no globals.
  constexpr RtfPage kDefaultPage = {12240 - 2 * kInch, 15840 - 2 * kInch, kInch, kInch, kInch, kInch};
  if (!g || g->printable_width <= 0 || g->printable_height <= 0) return kDefaultPage;
  // Each margin is the style's part and the device's unprintable offset.
  auto margin = [g](int32_t side) { return g->margins[side] + g->offsets[side]; };
  return {g->printable_width, g->printable_height, margin(0), margin(2), margin(1), margin(3)};
}

std::vector<uint8_t> rtf_notice_record(int32_t file_kind, std::string_view name) {
  // The places listeners read (resmsg::rtf_file): 32-bit total and counted
  // length, the stream code at 0x20 and the name at 0x30.
  const auto length = size32(name.size());
  std::vector<uint8_t> record(static_cast<size_t>(length + kRtfNoticeOverhead), 0);
  const int32_t total = length + kRtfNoticeOverhead;
  const int32_t counted = length + 1;
  std::memcpy(record.data() + resmsg::rtf_file::total, &total, 4);
  std::memcpy(record.data() + resmsg::rtf_file::counted, &counted, 4);
  std::memcpy(record.data() + resmsg::rtf_file::stream, &file_kind, 4);
  if (length) std::memcpy(record.data() + resmsg::rtf_file::path, name.data(), name.size());
  return record;
}

Status rtfdoc_announce(Object* doc, int32_t sub_kind) {
  if (!has_server()) return 0;
  RtfDocData* d = rtf_doc(doc);
  const auto record = rtf_notice_record(d->file_kind, textout::owned_view(d->file_label).empty()
                                                          ? textout::owned_view(d->file_name)
                                                          : textout::owned_view(d->file_label));
  Status s = xamsend(kNoticeClass, kNoticeKind, sub_kind, record.data(), size32(record.size()));
  if (failed(s)) xprrlog(0, s);
  return s;
}

YOL_METHOD(rtfdoc_doc_start) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (d->skip_start) {
    d->skip_start = 0;
    return 0;
  }
  if (!d->store || !d->charset) return 0;
  xpmlog(580, 191, {file_label(d)});
  RtfDocSink body(self, rtftarget::body);
  if (!failed(body.flush())) fixed_colours(self);
  Status s = send_to(self, context->parent, sel::doc_start, rtf_items(count, items));
  if (failed(s)) return s;
  if (failed(s = page_start(self, d, body))) return s;
  return rtfdoc_announce(self, rtf_notice::opened);
}

YOL_METHOD(rtfdoc_doc_end) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (!d->store || !d->store->is_open()) return 0;
  RtfDocSink body(self, rtftarget::body);
  Status s = body.put("}", wflag::convert | kLineEnd);
  if (!failed(s)) s = body.flush();
  StreamSink file(self);
  if (!failed(s)) s = d->store->join(file);
  d->store->close();
  if (failed(s)) return s;
  d->complete = 1;
  return send_to(self, context->parent, sel::doc_end, rtf_items(count, items));
}
