// The PDF mark writer (pdf_marks.h).
#include "destinations/printer/pages/pdf_marks.h"

#include <cstdio>
#include <string_view>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/graphics/draw_device.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/graphics/printer_device.h"

namespace {
// Turns a mark record into pdfmark text and sends it to the drawing device. pdfmark_pieces walks
// the record's items with an explicit stack of nested lists, using Geometry for positions and
// pdf_string and pdf_name for text. pdf_spcl either sends those pieces one by one as pass-through
// text or, when the flags ask for it, hands over the record itself. pdf_dest_mark builds a small
// record and goes the same way.
constexpr int32_t kStackDepth = 10;
constexpr int32_t kMarksAsRecords = 0x4;  // the device writes PDF itself
constexpr std::string_view kView = "View";

std::string format(const char* f, double a, double b, double c, double d) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, f, a, b, c, d);
  return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

// Converts device units counted down from the top into points (72 to the inch) counted up from the
// bottom. Without globals, or with a resolution that is not positive, 72 is used, so that one unit
// is one point.
struct Geometry {
  double rx = 72, ry = 72;
  double left = 0, top = 0, body_height = 0, height = 0;
  explicit Geometry(const PageGlobals* g) {
    if (!g) return;
    rx = g->res_x > 0 ? g->res_x : 72;
    ry = g->res_y > 0 ? g->res_y : 72;
    left = g->margins[0];
    top = g->margins[1];
    body_height = g->printable_height;
    height = body_height + top + g->margins[3];
  }
  // Measured from the body's lower left corner. At 600 units per inch and a body height of 6000, a
  // box at (600, 600) sized 1200 by 300 gives [72.0 612.0 216.0 648.0].
  std::string body_rect(const PdfmarkItem& it) const {
    const double x = it.value.point.x, y = it.value.point.y, w = it.extra.size.width, h = it.extra.size.height;
    return format("[%.1f %.1f %.1f %.1f]", x * 72 / rx, (body_height - (y + h)) * 72 / ry, (x + w) * 72 / rx,
                  (body_height - y) * 72 / ry);
  }
  // Measured from the sheet's lower left corner, so the margins are added in. It has no brackets
  // of its own because it stands inside a view's list, whose brackets the walk writes.
  std::string page_rect(const PdfmarkItem& it) const {
    const double x = it.value.point.x, y = it.value.point.y, w = it.extra.size.width, h = it.extra.size.height;
    return format("%.1f %.1f %.1f %.1f", (x + left) * 72 / rx, (height - (y + top + h)) * 72 / ry,
                  (x + left + w) * 72 / rx, (height - (y + top)) * 72 / ry);
  }
  std::string point(const PdfmarkItem& it) const {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "%.1f %.1f %g", (it.value.point.x + left) * 72 / rx,
                                (height - (it.value.point.y + top)) * 72 / ry, it.extra.zoom);
    return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
  }
};

// A null pointer or a negative length reads as empty text.
std::string_view text_of(const PdfmarkItem& it) {
  return it.value.text ? std::string_view(it.value.text, static_cast<size_t>(std::max(it.extra.length, 0)))
                       : std::string_view{};
}

std::string colour(const PageGlobals* g, const PdfmarkItem& it) {
  // Stays black when there is no device to ask.
  uint16_t rgb[3] = {0, 0, 0};
  const auto* device = g ? static_cast<const PrinterDevice*>(g->drawing_device) : nullptr;
  if (device) yugdqcl(device, static_cast<int32_t>(it.value.colour), rgb);
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "[%.2f %.2f %.2f]", rgb[0] / 65535.0, rgb[1] / 65535.0,
                              rgb[2] / 65535.0);
  return std::string(buffer, static_cast<size_t>(n));
}

// One list being walked: position is the next item to read, array says that items are written
// without keys, and view selects the sheet-based form of rectangles.
struct Level {
  const PdfmarkItem* items;
  int32_t count;
  int32_t position;
  bool array;
  bool view;
};

// The text of one value; nested lists and array marks are the walk's.
std::string value_text(const PageGlobals* g, const Geometry& geo, const PdfmarkItem& it, bool in_view) {
  char buffer[64];
  switch (it.value_kind) {
    case markvalue::integer: return std::to_string(it.value.integer);
    case markvalue::real: {
      const int n = std::snprintf(buffer, sizeof buffer, "%g", it.value.real);
      return std::string(buffer, static_cast<size_t>(n));
    }
    case markvalue::string: return pdf_string(text_of(it));
    case markvalue::name: return pdf_name(text_of(it));
    case markvalue::raw: return std::string(text_of(it));
    case markvalue::rect: return in_view ? geo.page_rect(it) : geo.body_rect(it);
    case markvalue::colour: return colour(g, it);
    case markvalue::view: return geo.point(it);
    default: return {};
  }
}
}  // namespace

std::string pdf_string(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    // Made unsigned first: where char is signed, a byte above 0x7F would compare as negative and
    // print as a long octal number.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '(' || c == ')') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u > 0x7E) {
      char octal[8];
      // Three digits are written even for small values, so that a digit following in the text is
      // not read as part of the escape: byte 7 and then "1" become \0071.
      std::snprintf(octal, sizeof octal, "\\%03o", u);
      out += octal;
    } else {
      out += c;
    }
  }
  out += ')';
  return out;
}

std::string pdf_name(std::string_view text) {
  // PostScript reads no escapes in a name: a name of other bytes is made
  // from a string, which the program that reads the marks takes as it is.
  static constexpr std::string_view kDelimiters = "()<>[]{}/%#\\";
  // An empty name counts as not plain and comes out as "() cvn"; "Chapter 1" becomes "(Chapter 1)
  // cvn" because of its space.
  bool plain = !text.empty();
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E || kDelimiters.find(c) != std::string_view::npos) plain = false;
  }
  if (plain) return "/" + std::string(text);
  return pdf_string(text) + " cvn";
}

std::vector<std::string> pdfmark_pieces(const PageGlobals* g, const PdfmarkSpec& spec, Status* status) {
  *status = 0;
  const Geometry geo(g);
  std::vector<std::string> out = {"["};
  Level stack[kStackDepth];
  int32_t depth = 0;
  Level at{spec.items, spec.items ? spec.item_count : 0, 0, false, false};
  for (;;) {
    if (at.position >= at.count) {
      // The outermost list gets no closing bracket: the pdfmark operator itself takes everything
      // back to the opening one.
      if (depth == 0) break;
      at = stack[--depth];
      out.emplace_back("]");
      continue;
    }
    // The position moves on before the item is handled, so a level saved on the stack resumes
    // after its nested list and not at it again.
    const PdfmarkItem& it = at.items[at.position++];
    const std::string_view key(it.key ? it.key : "", it.key ? static_cast<size_t>(std::max(it.key_length, 0)) : 0);
    if (!at.array) out.push_back(pdf_name(key));
    if (it.value_kind == markvalue::list) {
      // Ten outer levels fit on the stack. An eleventh gives up the whole mark, since half of one
      // would leave its brackets unbalanced.
      if (depth == kStackDepth) {
        xebug("Value stack overflow in pdfmark code.");
        *status = st::reported;
        return {};
      }
      stack[depth++] = at;
      // The view flag is set afresh for each list from its own key, so a list nested inside a view
      // does not inherit it.
      at = Level{it.value.items, it.value.items ? it.extra.count : 0, 0, false, key == kView};
      out.emplace_back("[");
    } else if (it.value_kind == markvalue::array_start) {
      out.emplace_back("[");
      at.array = true;
    } else if (it.value_kind == markvalue::array_end) {
      out.emplace_back("]");
      at.array = false;
    } else if (it.value_kind >= 0 && it.value_kind <= markvalue::view) {
      out.push_back(value_text(g, geo, it, at.view));
    }
  }
  if (spec.subtype_length > 0 && spec.subtype)
    out.push_back("/Subtype " + pdf_name(std::string_view(spec.subtype, static_cast<size_t>(spec.subtype_length))));
  const char* kind = pdfmark_kind_name(spec.kind);
  out.push_back(std::string("/") + (kind ? kind : "") + " pdfmark");
  return out;
}

Status pdf_spcl(PageGlobals* g, const PdfmarkSpec& spec) {
  auto* device = g ? static_cast<PrinterDevice*>(g->drawing_device) : nullptr;
  if (!device) return st::bad_item;
  if (g->flags & kMarksAsRecords)
    return yugtext(device, kMarkPosition, kMarkPosition, reinterpret_cast<const char*>(&spec), -1);
  Status s = 0;
  // The whole mark is built before anything is written, so a mark nested too deeply leaves no
  // output behind.
  const std::vector<std::string> pieces = pdfmark_pieces(g, spec, &s);
  if (failed(s)) return s;
  for (const std::string& p : pieces) {
    // The negated length tells the device that this is pass-through text, not text to draw. A
    // failure stops the loop, but the pieces before it have already gone out.
    s = yugtext(device, 0, 0, p.data(), -size32(p.size()));
    if (failed(s)) return s;
  }
  return 0;
}

Status pdf_dest_mark(PageGlobals* g, std::string_view name, int32_t x, int32_t y) {
  // The record only points at these locals and at the caller's name, which all have to stay alive
  // until pdf_spcl returns.
  PdfmarkItem point;
  point.key = "XYZ", point.key_length = 3, point.value_kind = markvalue::view;
  point.value.point = {x, y};
  point.extra.zoom = 0;
  PdfmarkItem marks[2];
  marks[0].key = "Dest", marks[0].key_length = 4, marks[0].value_kind = markvalue::name;
  marks[0].value.text = name.data(), marks[0].extra.length = size32(name.size());
  marks[1].key = kView.data(), marks[1].key_length = size32(kView.size()),
  marks[1].value_kind = markvalue::list;
  marks[1].value.items = &point;
  marks[1].extra.count = 1;
  PdfmarkSpec spec;
  spec.kind = markkind::dest;
  spec.items = marks;
  spec.item_count = 2;
  return pdf_spcl(g, spec);
}
