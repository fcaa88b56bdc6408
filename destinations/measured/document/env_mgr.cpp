// MEASURED.ENV_MGR: numbers the document's colours and fonts (get_index),
// gives each font its font-table entry (get_font), and the numbering the
// measured environment asks for: a colour or font is announced to the tagset
// the first time the document uses it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "host/core/encodings.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"

namespace {
namespace indexkind {
// The kinds that the first item of get_index may carry; any other kind is answered with 0.
constexpr int32_t font = 1, colour = 2;
}
constexpr size_t kHexPiece = 128;

// Null when the manager has no page globals; get_index then answers 0 and leaves the counters
// alone.
MeasuredDocData* doc_of(Object* manager) {
  const EnvMgrData* m = envmgr_data(manager);
  return m->globals ? meas_doc(m->globals->document) : nullptr;
}

// The one place where numbers are drawn. get_index and the two lookups below share these counters,
// so a number given out by one is not given again by another.
int32_t next_index(MeasuredDocData* d, int32_t kind) {
  if (kind == indexkind::font) return ++d->last_font;
  if (kind == indexkind::colour) return ++d->last_colour;
  return 0;
}

// Item 0 is the kind, and item 1 receives the number under its own id. Each valid request draws a
// new number: nothing is looked up or announced, unlike in meas_colour_index and meas_font_index.
Status mgr_get_index(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || !items) return st::bad_item;
  MeasuredDocData* d = doc_of(self);
  items[1] = item_i32(items[1].id, d ? next_index(d, item_int(items[0])) : 0);
  return 0;
}

// The font object gets its entry text (577) once the parent made it.
Status mgr_get_font(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)));
  // Without a font object or a style list there is nothing to label, and the parent's status goes
  // back as it is.
  if (failed(s) || count < 2 || !items[1].v.obj || items[0].type != ty::list || !items[0].p.items) return s;
  const AttributeItem& family = items[0].p.items[envslot::font_family];
  const std::string entry = meas_font_entry(family.type == ty::text ? family.text_view() : std::string_view());
  send(items[1].v.obj, sel::set_attrs, item_text(attr::text, entry));
  return s;
}

constexpr Method kMethods[] = {
    {sel::get_index, mgr_get_index, Bind::instance},
    {sel::get_font, mgr_get_font, Bind::instance},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first family of a list, the generic names standing for the standard
// faces; nothing that would end the entry or its group.
std::string face_of(std::string_view family) {
  const std::string first = lower(family.substr(0, family.find(',')));
  // This test must come before the one for "serif", which "sans-serif" also contains; otherwise
  // such a family would become Times.
  if (first.find("sans-serif") != std::string::npos) return "Arial";
  if (first.find("monospace") != std::string::npos) return "Courier";
  if (first.find("serif") != std::string::npos) return "Times";
  // The name is passed on in its given case; the lower-case copy serves only the comparisons.
  return rtf_clean_face(family.substr(0, family.find(',')));
}
}  // namespace

// The text also serves as the key in meas_font_index, so lists that share their first family, such
// as "Georgia, serif" and "Georgia, Times", share one font number.
std::string meas_font_entry(std::string_view family) {
  int32_t language = 0, charset = 0, code_page = 1252;
  // The defaults are set again because the failed call may already have changed them.
  if (failed(wztxgmsc(0, &language, &charset, &code_page))) {
    charset = 0;
    code_page = 1252;
  }
  const std::string face = face_of(family);
  const std::string_view keyword = rtf_family_word(face);
  // The face is cut to 100 characters. With two numbers of up to 11 characters and the fixed text,
  // that makes at most 136, leaving 23 for the keyword before snprintf cuts the end.
  char text[160];
  if (charset != 0)
    std::snprintf(text, sizeof text, "%.*s\\fcharset%d\\cpg%d %.*s", static_cast<int>(keyword.size()), keyword.data(),
                  charset, code_page, static_cast<int>(std::min<size_t>(face.size(), 100)), face.data());
  else
    std::snprintf(text, sizeof text, "%.*s\\fcharset0 %.*s", static_cast<int>(keyword.size()), keyword.data(),
                  static_cast<int>(std::min<size_t>(face.size(), 100)), face.data());
  return text;
}

int32_t meas_colour_index(MeasuredDocData* d, uint8_t red, uint8_t green, uint8_t blue) {
  MeasTables& t = meas_tables(d);
  const uint32_t key = meas_rgb_key(red, green, blue);
  if (auto found = t.colours.find(key); found != t.colours.end()) return found->second;
  // The state holds the colour only while "addcolor" runs, so it must be filled before the event
  // and zeroed after it.
  if (d->state) {
    d->state->mode = measmode::colour;
    d->state->red = red;
    d->state->green = green;
    d->state->blue = blue;
  }
  meas_fire(d->document, "addcolor", Fire::start);
  if (d->state) d->state->mode = d->state->red = d->state->green = d->state->blue = 0;
  // Drawn after the event, which carries only the three components. A font's number is drawn
  // before its event, because font_index is part of what that event hands over.
  const int32_t index = next_index(d, indexkind::colour);
  t.colours.emplace(key, index);
  return index;
}

int32_t meas_font_index(MeasuredDocData* d, const std::string& entry) {
  MeasTables& t = meas_tables(d);
  if (auto found = t.fonts.find(entry); found != t.fonts.end()) return found->second;
  const int32_t index = next_index(d, indexkind::font);
  // Stored before "addfont" fires, so a request for the same entry during the event finds the
  // number instead of announcing the font twice.
  t.fonts.emplace(entry, index);
  if (d->state) {
    d->state->mode = measmode::font;
    d->state->font_index = index;
  }
  meas_fire(d->document, "addfont", Fire::start, item_text(attr::text, entry));
  if (d->state) d->state->mode = d->state->font_index = 0;
  return index;
}

std::string meas_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned char so that the shift gives 0 to 15; a negative value would index outside
  // the digits. The byte 0x89 becomes "89".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// On success the stream is returned closed but not deleted, and it passes to the caller. On
// failure it is deleted here.
Object* meas_hex_stream(std::string_view bytes) {
  Object* stream = nullptr;
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  if (failed(host_new_inst("yol", "stream_memory", &stream, &task)) || !stream) return nullptr;
  AttributeItem letter = item_of(attr::access_letter, ty::byte);
  letter.v.b = 'O';
  Status s = send(stream, sel::open, letter);
  const std::string hex = meas_hex(bytes);
  // A failed open or write ends the loop. An input of 100 bytes gives 200 characters, written as
  // pieces of 128 and 72.
  for (size_t at = 0; at < hex.size() && !failed(s); at += kHexPiece) {
    const std::string_view piece = std::string_view(hex).substr(at, kHexPiece);
    s = send(stream, sel::write, item_ptr(attr::bytes, const_cast<char*>(piece.data())),
             item_i32(attr::stream_length, size32(piece.size())));
  }
  // Sent after a failure too, and before the delete; its own status does not affect the result.
  send(stream, sel::close);
  if (!failed(s)) return stream;
  send(stream, sel::delete_);
  return nullptr;
}

// Unlike measenv, this passes no instance size or offset, since the methods keep their data in the
// document and not in the manager.
Status measenvm(ClassRequest* request) { return meas_over(request, "genio", "ENV_MGR", kMethods); }
