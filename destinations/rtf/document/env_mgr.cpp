// RTF.ENV_MGR: the environment manager of an RTF document. Besides the
// text-output manager's work it hands out the font and colour indices of the
// file being written (get_index) and lets the font list go (free_font_list).
// The tables themselves are the document's (RtfTables): a file's font and
// colour tables start afresh with each file.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/document/rtf_environment.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

// Numbers the fonts and colours of one RTF file and writes each table entry when it is first
// needed. rtf_font_index and rtf_colour_index look in the document's RtfTables, take a new number
// from next_index on a miss, and write the entry if the document's store is open. The get_index
// method draws on the same counters but records and writes nothing. rtf_reset_tables must run
// between files so that numbering restarts.
struct RtfTables {
  std::map<std::string, int32_t> fonts;    // font-table text -> index
  std::map<uint32_t, int32_t> colours;     // 0xRRGGBB -> index
  // Counted up before use, so the first font gets 1 and 0 stays free to mean no font.
  int32_t font_counter = 0;
  // The fixed colours own the indices from 1 to their number. With sixteen of them, the first new
  // colour gets 17.
  int32_t colour_counter = size32(kRtfFixedColours.size());
};

namespace {
namespace indexkind {
constexpr int32_t font = 1, colour = 2;
}

// Made on first use and owned by the document. The reference is dead once rtf_reset_tables has
// run, so it must not be kept across files.
RtfTables& tables_of(RtfDocData* d) {
  if (!d->tables) d->tables = new RtfTables;
  return *d->tables;
}

int32_t next_index(RtfDocData* d, int32_t kind) {
  RtfTables& t = tables_of(d);
  if (kind == indexkind::font) return ++t.font_counter;
  if (kind == indexkind::colour) return ++t.colour_counter;
  return 0;
}

// Entries are written while the document has its file's members open.
bool writing(const RtfDocData* d) { return d->store && d->store->is_open(); }

Object* document_of(Object* manager) {
  AttributeItem it = item_of(attr::page_globals, ty::pointer);
  if (failed(send(manager, sel::get_attrs, it)) || !it.v.ptr) return nullptr;
  return static_cast<PageGlobals*>(it.v.ptr)->document;
}

Status mgr_get_index(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  // The first item gives the kind and the second takes the index. With fewer than two the call
  // succeeds and changes nothing.
  if (count < 2) return 0;
  Object* doc = document_of(self);
  const int32_t index = doc ? next_index(rtf_doc(doc), item_int(items[0])) : 0;
  items[1] = item_i32(items[1].id, index);
  return 0;
}

Status mgr_free_font_list(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  // Only the texts go; font_counter keeps its value. A font asked for again gets a new, higher
  // index and a new entry, never a number already used in this file.
  if (Object* doc = document_of(self); doc && rtf_doc(doc)->tables) rtf_doc(doc)->tables->fonts.clear();
  return 0;
}

constexpr Method kMethods[] = {
    {sel::get_index, mgr_get_index, Bind::instance},
    {sel::free_font_list, mgr_free_font_list, Bind::instance},
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The generic family names stand for the standard fonts.
std::string face_of(std::string_view first) {
  const std::string l = lower(first);
  if (l == "serif") return "Times";
  if (l == "sans-serif") return "Helvetica";
  if (l == "monospace") return "Courier";
  return rtf_clean_face(first);
}
}  // namespace

std::string rtf_font_text(std::string_view family) {
  // Without a comma the whole text is the face. For "Serif, Arial" the face is "Times", while the
  // family word is still chosen from the full list.
  const size_t comma = family.find(',');
  const std::string face = face_of(family.substr(0, comma));
  return std::string(rtf_family_word(family)) + "\\fcharset0 " + face;
}

Status rtf_font_index(Object* document, std::string_view text, int32_t* index) {
  RtfDocData* d = rtf_doc(document);
  RtfTables& t = tables_of(d);
  if (auto found = t.fonts.find(std::string(text)); found != t.fonts.end()) {
    *index = found->second;
    return 0;
  }
  const int32_t n = next_index(d, indexkind::font);
  t.fonts.emplace(std::string(text), n);
  *index = n;
  if (!writing(d)) return 0;
  RtfDocSink fonts(document, rtftarget::fonts);
  // The text follows the number directly, as in "{\f3" + text + ";}", so it has to begin with a
  // control word or its first characters would run into the number.
  Status s = fonts.put(rtf_format("{\\f%d", n) + std::string(text) + ";}", wflag::line_end);
  if (!failed(s)) s = fonts.flush();
  return s;
}

Status rtf_colour_index(Object* document, uint8_t red, uint8_t green, uint8_t blue, int32_t* index) {
  // A fixed colour is answered by its position plus one, without touching the tables or writing
  // anything.
  for (size_t k = 0; k < kRtfFixedColours.size(); ++k) {
    const RtfRgb& f = kRtfFixedColours[k];
    if (f.red == red && f.green == green && f.blue == blue) {
      *index = static_cast<int32_t>(k) + 1;
      return 0;
    }
  }
  RtfDocData* d = rtf_doc(document);
  RtfTables& t = tables_of(d);
  // One byte per channel, so different colours cannot share a key: 255, 128, 0 gives 0xFF8000.
  const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
  if (auto found = t.colours.find(key); found != t.colours.end()) {
    *index = found->second;
    return 0;
  }
  const int32_t n = next_index(d, indexkind::colour);
  t.colours.emplace(key, n);
  *index = n;
  if (!writing(d)) return 0;
  RtfDocSink colours(document, rtftarget::colors);
  Status s = colours.put(rtf_colour_entry({red, green, blue}), wflag::line_end);
  if (!failed(s)) s = colours.flush();
  return s;
}

void rtf_reset_tables(Object* document) {
  RtfDocData* d = rtf_doc(document);
  delete d->tables;
  d->tables = nullptr;
  // Environment records carry the generation they were filled for. The change makes rtf_env_record
  // fill them again instead of returning indices into the old tables.
  ++d->file_generation;
}

Status rtfenvm(ClassRequest* request) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "ENV_MGR", &parent);
  if (failed(s)) return s;
  // The parent's instance size is taken unchanged, because this class keeps its state on the
  // document and adds no data to the instance.
  return setup_class(request, {"RTF", "ENV_MGR", "GENIO.ENV_MGR", kModules, {}, parent->layout->instance_size, 0},
                     kMethods);
}
