// Decoding the results-window messages: where each kind keeps its words and
// texts is yol/include/results_message.h, the writers' own definition. Every
// text is copied into a string of the call context before the fire and freed
// after it; an event whose texts cannot all be had is not fired.
#include "remote/monitor_decode.h"

#include <string_view>
#include <vector>

#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"
#include "yol/include/results_message.h"

namespace yolxc {
namespace {
using resmsg::Reader;
using yolx::Text;

// Wide copies of the message's texts, freed when the fire is done.
class WideTexts {
 public:
  // The context is kept because both allocating and freeing go through its string services, so it
  // must outlive this object.
  explicit WideTexts(CallContext* context) : context_(context) {}
  ~WideTexts() {
    // Frees what add() recorded; the literal handed out after a failed allocation is never in
    // made_, so it is not passed to free_string.
    for (char32_t* t : made_) context_->strings->free_string(context_, 0, t);
  }
  // Returns a zero-terminated copy that stays valid until this object is destroyed. After a
  // failure the caller still gets a usable empty text, but must ask ok() before firing.
  Text add(std::string_view text) {
    std::u32string wide = wide_text(text);
    char32_t* out = nullptr;
    // A successful status with a null pointer counts as a failure too, since the copy below writes
    // through out.
    if (failed(context_->strings->alloc_string(context_, 0, static_cast<int64_t>(wide.size()), &out)) || !out) {
      ok_ = false;
      return U"";
    }
    wide.copy(out, wide.size());
    // u32string::copy writes no terminator. For a text of 3 characters the zero goes to out[3],
    // one past the count passed to alloc_string, so this relies on that call leaving room for it.
    out[wide.size()] = 0;
    made_.push_back(out);
    return out;
  }
  bool ok() const { return ok_; }

 private:
  CallContext* context_;
  std::vector<char32_t*> made_;
  // Never set back to true: one failed copy suppresses the event even if later copies succeed.
  bool ok_ = true;
};

// Null when the interface was not obtained; xam_monitor starts listening even then, so each fire
// tests the table first.
const yolx::FileEventsMethods* file_table(const MonitorRun& run) {
  return run.file_events ? static_cast<const yolx::FileEventsMethods*>(run.file_events->methods) : nullptr;
}
const yolx::EventsMethods* events_table(const MonitorRun& run) {
  return run.events ? static_cast<const yolx::EventsMethods*>(run.events->methods) : nullptr;
}

// The file of a destination family: its dest and sub-type.
struct Family {
  // Compared with the message kind after the binary flag has been cleared, so entries carry the
  // plain kind.
  int64_t kind;
  const char* dest;
  const char* sub;
};
// The three printer kinds share one destination and one record layout; the sub-type alone tells
// clients which it was.
constexpr Family kPrinters[] = {{resmsg::postscript, "PRINTER", "PS"}, {resmsg::pdf, "PRINTER", "PDF"},
                                {resmsg::pcl, "PRINTER", "PCL"}};
// Plain XML carries a single blank as its sub-type, unlike HTML and RTF, which pass an empty one.
constexpr Family kMarkups[] = {{resmsg::xml, "XML", " "}, {resmsg::csv, "XML", "CSV"}, {resmsg::er, "XML", "ER"},
                               {resmsg::wml, "XML", "WML"}};

// The result points into the constant table and so stays valid; null means the kind is not in that
// family.
template <size_t N>
const Family* family_of(const Family (&list)[N], int64_t kind) {
  for (const Family& f : list)
    if (f.kind == kind) return &f;
  return nullptr;
}

// The parts of one file or anchor message, as its layout places them.
struct FileParts {
  // Each layout fills just some of these members. The others keep zero or empty, which is why
  // every reader starts from a fresh FileParts.
  int32_t stream = 0;
  std::string_view path, url;
  int64_t flags = 0, dir = 0;
  std::string_view ref, label;
};

// Stops at the first part that cannot be read and may leave p partly filled, so callers must give
// up on false.
bool read_text_file(const Reader& r, FileParts* p) {
  return r.i32(resmsg::file::stream, &p->stream) && r.text_at(resmsg::file::texts, resmsg::file::path_at, &p->path) &&
         r.text_at(resmsg::file::texts, resmsg::file::url_at, &p->url);
}
bool read_text_anchor(const Reader& r, FileParts* p) {
  return r.i64(resmsg::anchor_rec::flags, &p->flags) && r.i64(resmsg::anchor_rec::dir, &p->dir) &&
         r.text_at(resmsg::anchor_rec::texts, resmsg::anchor_rec::ref_at, &p->ref) &&
         r.text_at(resmsg::anchor_rec::texts, resmsg::anchor_rec::label_at, &p->label);
}

class Decoder {
 public:
  // The run is held by reference because html() changes its mode for later messages. The header is
  // copied with the binary flag cleared, so a flagged kind decodes exactly like the plain one.
  Decoder(MonitorRun& run, const ResultsHeader& h, const uint8_t* record, int32_t length)
      : run_(run), h_{h.cls, h.kind & ~resmsg::binary_flag, h.sub_kind}, r_(record, length), texts_(run.context) {}

  // False when the message does not hold what its kind says.
  bool decode() {
    // True means handled or deliberately skipped, including when no client table exists or a copy
    // failed. False is kept for unreadable messages, because it makes monitor_decode write its
    // trace line.
    switch (h_.kind) {
      case resmsg::directory:
        return directory();
      case resmsg::output:
        // Sub-kinds other than opened count as handled without the record being read.
        return h_.sub_kind != resmsg::opened || output();
      case resmsg::html:
        return html();
      case resmsg::rtf:
        return rtf();
      default:
        break;
    }
    if (const Family* f = family_of(kPrinters, h_.kind)) return printer(*f);
    if (const Family* f = family_of(kMarkups, h_.kind)) return markup(*f);
    return true;  // other kinds (LaTeX, document stores ...) are not ours
  }

 private:
  bool directory() {
    int64_t id = 0, parent = 0;
    // Both sub-kinds need the id, so it is read before they part; any other sub-kind must hold it
    // too or the message is reported.
    if (!r_.i64(resmsg::dir::id, &id)) return false;
    if (h_.sub_kind == resmsg::opened) {
      std::string_view name, label;
      if (!r_.i64(resmsg::dir::parent, &parent) || !r_.text_at(resmsg::dir::texts, resmsg::dir::name_at, &name) ||
          !r_.text_at(resmsg::dir::texts, resmsg::dir::label_at, &label))
        return false;
      Text n = texts_.add(name), l = texts_.add(label);
      if (run_.file_mode) {
        if (auto* t = file_table(run_); t && texts_.ok())
          t->directory_begin(run_.file_events, run_.context, low(id), low(parent), n, l);
      } else {
        Text type = texts_.add("tba..");
        if (auto* t = events_table(run_); t && texts_.ok())
          t->directory(run_.events, run_.context, 1, low(id), low(parent), n, type);
      }
    } else if (h_.sub_kind == resmsg::closed) {
      // Closing passes an id and no texts, so there is no copy whose success must be checked.
      if (run_.file_mode) {
        if (auto* t = file_table(run_)) t->directory_end(run_.file_events, run_.context, low(id));
      } else if (auto* t = events_table(run_)) {
        t->directory_close(run_.events, run_.context, 1, low(id));
      }
    }
    return true;
  }

  bool output() {
    int64_t dir = 0;
    std::string_view name, label, view, templ;
    // All four texts must be readable in either mode, although each mode passes on just one of
    // view and template.
    if (!r_.i64(resmsg::out::dir, &dir) || !r_.text_at(resmsg::out::texts, resmsg::out::name_at, &name) ||
        !r_.text_at(resmsg::out::texts, resmsg::out::label_at, &label) ||
        !r_.text_at(resmsg::out::texts, resmsg::out::view_at, &view) ||
        !r_.text_at(resmsg::out::texts, resmsg::out::template_at, &templ))
      return false;
    Text n = texts_.add(name), l = texts_.add(label);
    // File events get the view as a number from element_type, for example 1 for "table_view", plus
    // the template. The other interface gets the view name itself.
    if (run_.file_mode) {
      Text tm = texts_.add(templ);
      if (auto* t = file_table(run_); t && texts_.ok())
        t->output_element(run_.file_events, run_.context, low(dir), n, l, element_type(view), tm);
    } else {
      Text v = texts_.add(view);
      if (auto* t = events_table(run_); t && texts_.ok()) t->output(run_.events, run_.context, 1, low(dir), n, l, v);
    }
    return true;
  }

  bool html() {
    FileParts p;
    switch (h_.sub_kind) {
      case resmsg::file_open:
      case resmsg::file_close: {
        if (!read_text_file(r_, &p)) return false;
        const bool open = h_.sub_kind == resmsg::file_open;
        // Only an open sets the mode, and it lasts across messages. An open with an empty path
        // switches to the events interface, and the anchors, lines and close that follow go there
        // until an open with a path switches back. The close must not recompute it, or it could
        // reach a different interface than its open.
        if (open) run_.file_mode = !p.path.empty();
        if (run_.file_mode) return fire_file(open, "HTML", "", p);
        Text path = texts_.add(p.path), url = texts_.add(p.url);
        if (auto* t = events_table(run_); t && texts_.ok())
          (open ? t->html_file_open : t->html_file_close)(run_.events, run_.context, 0, path, url);
        return true;
      }
      case resmsg::anchor:
        if (!read_text_anchor(r_, &p)) return false;
        // The file route goes through fire_anchor, which drops anchors without the anchor flag;
        // the route below does not test the flags.
        if (run_.file_mode) return fire_anchor("HTML", "", p);
        {
          Text ref = texts_.add(p.ref), label = texts_.add(p.label);
          if (auto* t = events_table(run_); t && texts_.ok())
            t->html_anchor(run_.events, run_.context, 0, 1, low(p.dir), ref, label);
        }
        return true;
      case resmsg::mark:
      case resmsg::text_line: {
        // Tested before the text is read, so in file mode a line with an unreadable text is
        // skipped without a trace.
        if (run_.file_mode) return true;  // lines go to clients of the events interface only
        std::string_view text;
        if (!r_.text_at(resmsg::line::texts, resmsg::line::text_at, &text)) return false;
        Text t = texts_.add(text);
        if (auto* e = events_table(run_); e && texts_.ok())
          (h_.sub_kind == resmsg::mark ? e->html_mark : e->html_text)(run_.events, run_.context, t);
        return true;
      }
      default:
        return true;
    }
  }

  // RTF events go to the file interface whatever file_mode says, and leave the mode unchanged. The
  // record has its own offsets, hence no use of the shared text readers.
  bool rtf() {
    FileParts p;
    if (h_.sub_kind == resmsg::file_open || h_.sub_kind == resmsg::file_close) {
      if (!r_.i32(resmsg::rtf_file::stream, &p.stream) || !r_.text(resmsg::rtf_file::path, &p.path)) return false;
      return fire_file(h_.sub_kind == resmsg::file_open, "RTF", "", p);
    }
    if (h_.sub_kind != resmsg::anchor) return true;
    if (!r_.i64(resmsg::rtf_anchor::flags, &p.flags) || !r_.i64(resmsg::rtf_anchor::dir, &p.dir) ||
        !r_.text_at(resmsg::rtf_anchor::texts, resmsg::rtf_anchor::ref_at, &p.ref) ||
        !r_.text_at(resmsg::rtf_anchor::texts, resmsg::rtf_anchor::label_at, &p.label))
      return false;
    return fire_anchor("RTF", "", p);
  }

  // Serves all printer kinds, as they differ only in the names from the table. Like RTF it ignores
  // file_mode.
  bool printer(const Family& f) {
    FileParts p;
    if (h_.sub_kind == resmsg::file_open || h_.sub_kind == resmsg::file_close) {
      if (!r_.i32(resmsg::print_file::stream, &p.stream) || !r_.text(resmsg::print_file::path, &p.path)) return false;
      return fire_file(h_.sub_kind == resmsg::file_open, f.dest, f.sub, p);
    }
    if (h_.sub_kind != resmsg::anchor) return true;
    if (!r_.i64(resmsg::print_anchor::flags, &p.flags) || !r_.i64(resmsg::print_anchor::dir, &p.dir) ||
        !r_.text(resmsg::print_anchor::texts, &p.ref) ||
        !r_.text_at(resmsg::print_anchor::texts, resmsg::print_anchor::label_at, &p.label))
      return false;
    return fire_anchor(f.dest, f.sub, p);
  }

  // Shares the HTML record layouts. The url is not passed on, yet a file message whose url cannot
  // be read is still rejected.
  bool markup(const Family& f) {
    FileParts p;
    if (h_.sub_kind == resmsg::file_open || h_.sub_kind == resmsg::file_close) {
      if (!read_text_file(r_, &p)) return false;
      return fire_file(h_.sub_kind == resmsg::file_open, f.dest, f.sub, p);
    }
    if (h_.sub_kind != resmsg::anchor) return true;
    if (!read_text_anchor(r_, &p)) return false;
    return fire_anchor(f.dest, f.sub, p);
  }

  // All copies are made before the table is called, so a failed allocation leaves the event
  // unfired instead of sending an empty path.
  bool fire_file(bool open, const char* dest, const char* sub, const FileParts& p) {
    Text d = texts_.add(dest), s = texts_.add(sub), path = texts_.add(p.path);
    if (auto* t = file_table(run_); t && texts_.ok())
      (open ? t->file_open : t->file_close)(run_.file_events, run_.context, d, s, stream_type(p.stream), path);
    return true;
  }

  bool fire_anchor(const char* dest, const char* sub, const FileParts& p) {
    // An unflagged anchor is a normal message that yields no event, hence true.
    if (!(p.flags & resmsg::anchor_flag)) return true;
    Text d = texts_.add(dest), s = texts_.add(sub), ref = texts_.add(p.ref), label = texts_.add(p.label);
    if (auto* t = file_table(run_); t && texts_.ok())
      t->anchor_element(run_.file_events, run_.context, d, s, low(p.dir), ref, label);
    return true;
  }

  // Keeps the low 32 bits of a 64-bit id: 0x100000005 becomes 5. Ids that differ only in the upper
  // half look the same to clients.
  static int32_t low(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

  MonitorRun& run_;
  const ResultsHeader h_;
  Reader r_;
  // Freed with the decoder, which monitor_decode keeps until after the fire.
  WideTexts texts_;
};
}  // namespace

// Decodes UTF-8, taking any byte that does not start a complete sequence as a character of its own
// value. It therefore never fails, and the result never has more characters than the input has
// bytes.
std::u32string wide_text(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte: 0xC3 shifted right by 5 is 6, so 2 bytes.
    // Continuation bytes and 0xF8 upwards give 0.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // The length is checked first so that a sequence cut off at the end is not read past it.
    bool good = n > 0 && i + static_cast<size_t>(n) <= s.size();
    for (int k = 1; good && k < n; ++k) {
      const auto f = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      good = (f & 0xC0) == 0x80;
      // Each following byte adds six bits: 0xC3 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
      c = (c << 6) | (f & 0x3F);
    }
    out += good ? c : char32_t{b};
    // After a bad sequence just one byte is consumed, so a valid character directly behind it is
    // still decoded.
    i += good ? static_cast<size_t>(n) : 1;
  }
  return out;
}

// The match is exact and case-sensitive. Two names, grseg_view and graph_view, share type 7.
int16_t element_type(std::string_view view) {
  struct Named {
    std::string_view name;
    int16_t type;
  };
  static constexpr Named kTypes[] = {{"table_view", 1}, {"tree_view", 2},  {"batch_view", 3}, {"report_view", 4},
                                     {"print_view", 5}, {"freq_view", 6},  {"grseg_view", 7}, {"graph_view", 7},
                                     {"rep_view", 8}};
  for (const Named& n : kTypes)
    if (n.name == view) return n.type;
  return 0;
}

int16_t stream_type(int32_t code) {
  switch (code) {
    case resmsg::by_path:
      return 1;
    case resmsg::by_fileref:
      return 2;
    case resmsg::by_catalog:
      return 3;
    default:
      return 0;
  }
}

void monitor_decode(MonitorRun& run, const ResultsHeader& header, const uint8_t* record, int32_t length) {
  // Messages of another class, or a run without a context, are dropped silently; the context is
  // needed for both the text copies and the trace.
  if (header.cls != resmsg::message_class || !run.context) return;
  Decoder d(run, header, record, length);
  // The trace shows the header's kind as received, with the binary flag still in it.
  if (!d.decode())
    voiTraceKIVCtxt(run.context, U"NEK LOGIC YOL results message kind=%d sub-kind=%d skipped: it does not hold its texts",
                    static_cast<int32_t>(header.kind), static_cast<int32_t>(header.sub_kind));
}
}  // namespace yolxc
