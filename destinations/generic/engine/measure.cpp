// measure_line: the extent of a stretch of a formatted string, piece by piece,
// and the size rule of images in the flow.
#include <cmath>

#include "destinations/generic/include/engine/line_engine.h"
#include "host/graphics/font_width_table.h"
#include "host/graphics/image_module.h"
#include "host/core/log.h"
#include "host/graphics/printer_device.h"

// Measures a stretch of formatted text without drawing it, taking the same pieces that the drawing
// pass takes. measure_line walks the pieces and lets add_text and add_image raise the ascent and
// depth and add up the width, while measure_plain treats its text as one piece. The style, pending
// shifts and indent are shared through the page globals. Results go through to_units, which cuts
// fractions toward zero and holds values, NaN included, within plus or minus kMaxUnits.
int32_t to_units(double value) {
  if (std::isnan(value) || value >= 2147483647.0) return kMaxUnits;
  if (value <= -2147483647.0) return -kMaxUnits;
  return static_cast<int32_t>(value);
}

// The minipage's extent only grows here; nothing shrinks it.
void widen_extent(PageGlobals* g, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  MinipageRecord* m = current_minipage(g);
  if (left < m->min_x) m->min_x = left;
  if (right > m->max_x) m->max_x = right;
  if (top < m->min_y) m->min_y = top;
  if (bottom > m->max_y) m->max_y = bottom;
}

// A dimension of -1 is open and is worked out from the other one in the natural proportions. Modes
// 1 and 2 start with both dimensions, 3 with the width, 4 with the height; other modes leave both
// open.
void image_size(PageGlobals* g, const ImageRecord* image, int32_t* width, int32_t* height) {
  const MinipageRecord* m = current_minipage(g);
  auto box = [&](bool across) -> int32_t {
    if (g->image_box_set) {
      const int32_t v = g->image_box[across ? 0 : 1];
      // A zero in the box leaves that dimension open.
      return v == 0 ? -1 : v;
    }
    if (g->no_default_image_box) return 0;
    return across ? m->width : m->height;
  };
  const int32_t mode = image->scale_mode;
  int32_t h = -1, w = -1;
  if (mode == 1 || mode == 2 || mode == 4) h = image->requested_height ? image->requested_height : box(false);
  if (mode == 1 || mode == 2 || mode == 3) w = image->requested_width ? image->requested_width : box(true);
  const double nw = image->natural_width > 0 ? image->natural_width : 1;
  const double nh = image->natural_height > 0 ? image->natural_height : 1;
  // Mode 2 fits the image inside both dimensions by opening the looser one: 200 by 100 in a 100 by
  // 100 box compares 0.5 with 1, opens the height and ends as 100 by 50.
  if (mode == 2 && w > 0 && h > 0) {
    if (w / nw < h / nh) h = -1;
    else if (w / nw > h / nh) w = -1;
  }
  if (w < 0 && h < 0) {
    // With both open, the natural height is converted by the vertical resolution and the width
    // follows in proportion.
    h = to_units(image->natural_height * static_cast<double>(g->res_y) / kStandardUnitsPerInch);
    w = to_units(nw * h / nh);
  } else if (h < 0) {
    h = to_units(nh * w / nw);
  } else if (w < 0) {
    w = to_units(nw * h / nh);
  }
  *width = w;
  *height = h;
}

namespace {
PrinterDevice* measuring(PageGlobals* g) { return static_cast<PrinterDevice*>(g->measuring_device); }

// Asks the image library to scale an image: fast first when allowed.
Status scale_image(PageGlobals* g, int32_t width, int32_t height) {
  // Without an image library there is nothing to scale, which counts as success.
  if (!g->images) return 0;
  ImageCall call;
  call.width = width;
  call.height = height;
  if (g->image_scaling && !failed(quvzimg(g->images, imgop::scale_fast, &call))) return 0;
  return quvzimg(g->images, imgop::scale, &call);
}

// An image without a natural size and scale mode 0 is fitted into the minipage.
Status fit_image(PageGlobals* g, ImageRecord* image) {
  // Only shrinks, width first and then height, keeping the proportions: 800 by 400 in a minipage
  // 400 wide with 150 available becomes 400 by 200, then 300 by 150.
  const MinipageRecord* m = current_minipage(g);
  int32_t w = image->width, h = image->height;
  if (w > m->width && w > 0) {
    h = to_units(static_cast<double>(h) * m->width / w);
    w = m->width;
  }
  if (h > m->available && h > 0) {
    w = to_units(static_cast<double>(w) * m->available / h);
    h = m->available;
  }
  Status s = scale_image(g, w, h);
  if (failed(s)) return s;
  // The fitted size is stored in the record, where the drawing pass reads it; a failed scaling
  // leaves the record unchanged.
  image->width = w;
  image->height = h;
  return 0;
}

struct Measure {
  PageGlobals* g;
  FontData* font;
  LineExtent* out;
  int32_t* caller;
};

Status add_text(Measure& m, const char* text, int32_t length, int32_t flags) {
  PageGlobals* g = m.g;
  int32_t a = 0, d = 0, w = 0;
  DeviceFont* f = get_spcl_font(g, m.font, flags);
  // The font's width table measures a text of its characters as the device
  // would, without a device call for each text.
  const FontWidthTable* table = f ? host_font_width_table(measuring(g), f) : nullptr;
  const Status s = !f                                       ? st::bad_item
                   : table && table->extent(text, length, &a, &d, &w) ? 0
                                                            : yugdtxs(measuring(g), f, text, length, &a, &d, &w);
  if (failed(s)) {
    xprrlog(1, s);
    return st::reported;
  }
  const int32_t up = to_units(std::trunc(a * g->scale_y + 0.5)) - g->pending_y;
  const int32_t down = to_units(std::trunc(d * g->scale_y + 0.5)) - g->pending_y;
  if (up > m.out->ascent) m.out->ascent = up;
  if (down > m.out->depth) m.out->depth = down;
  // Rounding is done on the running width: 10 plus 7 at scale 1.5 is 20.5, which becomes 21.
  m.out->width = to_units(std::trunc(m.out->width + w * g->scale_x + 0.5));
  return 0;
}

Status add_image(Measure& m, ImageRecord* image) {
  if (m.caller) *m.caller |= lineflag::image;
  if (!image->has_natural_size && image->scale_mode == 0) {
    Status s = fit_image(m.g, image);
    if (failed(s)) return s;
  }
  int32_t w = image->width, h = image->height;
  if (image->has_natural_size) image_size(m.g, image, &w, &h);
  m.out->width += w;
  // An image stands on the baseline, so it adds to the ascent and not to the depth.
  if (h - m.g->pending_y > m.out->ascent) m.out->ascent = h - m.g->pending_y;
  return 0;
}
}  // namespace

Status measure_line(PageGlobals* g, const char* text, int32_t length, AttributeItem* record, LineExtent* out,
                    int32_t* caller_flags) {
  *out = {0, 0, g->measure_indent};
  // A shift left over from an earlier line must not count in this one.
  g->pending_x = g->pending_y = 0;
  FontData* font = nullptr;
  set_style_(g, record, &font, nullptr, nullptr);
  Measure m{g, font, out, caller_flags};
  const char* end = text + (length > 0 ? length : 0);
  for (const char* p = text; p && p < end;) {
    int32_t n = 0, hard = 0, flags = 0;
    const char* piece_text = nullptr;
    ImageRecord* image = nullptr;
    p = get_piece(g, p, end, &n, &hard, &flags, &piece_text, &image);
    // Later pieces override earlier ones, so the last set or clear in the line decides the bit.
    if (caller_flags && (flags & piece::set_bit2)) *caller_flags |= lineflag::bit2;
    if (caller_flags && (flags & piece::clear_bit2)) *caller_flags &= ~lineflag::bit2;
    // Raw device text takes no room, just as it does not move the position when drawn.
    if (n > 0 && !(flags & piece::raw)) {
      if (caller_flags) *caller_flags |= lineflag::text;
      Status s = add_text(m, piece_text, n, flags);
      if (failed(s)) return s;
    }
    if (image) {
      Status s = add_image(m, image);
      if (failed(s)) return s;
    }
    if (hard && m.font) out->width += m.font->blank_width * hard;
    out->width += g->pending_x;
    g->pending_x = 0;
    // The width so far becomes the starting width of later measurements until a line break resets
    // it.
    if (flags & piece::indent_here) g->measure_indent = out->width;
    if (flags & piece::line_break) g->measure_indent = 0;
    // A record without a font of its own leaves the current font in force.
    if ((flags & piece::environment) && g->last_record)
      if (FontData* f = record_font(g->last_record)) m.font = f;
    if (caller_flags && (flags & piece::report_0x10)) *caller_flags |= lineflag::report_0x10;
  }
  return 0;
}

// Does not look for pieces, so the text must hold no escape commands. An empty text still reports
// the current indent as its width.
Status measure_plain(PageGlobals* g, const char* text, int32_t length, AttributeItem* record, LineExtent* out,
                     int32_t* caller_flags) {
  *out = {0, 0, g->measure_indent};
  g->pending_x = g->pending_y = 0;
  if (length <= 0) return 0;
  FontData* font = nullptr;
  set_style_(g, record, &font, nullptr, nullptr);
  if (caller_flags) *caller_flags |= lineflag::text;
  Measure m{g, font, out, caller_flags};
  return add_text(m, text, length, 0);
}

bool plain_measure_context(PageGlobals* g, AttributeItem* record, PlainMeasureContext* out) {
  // The font and device font measure_plain takes (set_style_, no variant).
  FontData* font = record_font(record);
  // Without a font in the record, the default font is used if one has been made.
  if (!font) font = static_cast<FontData*>(g->default_font);
  const FontWidthTable* table = font && font->handle ? host_font_width_table(measuring(g), font->handle) : nullptr;
  // Without a width table there is no context to offer, and out is left untouched.
  if (!table) return false;
  *out = PlainMeasureContext{table->serial, font->ascent,  font->descent, g->measure_indent,
                             g->scale_x,    g->scale_y,    false};
  // A digit's ink counts only where it reaches beyond the font's own height
  // and depth, which every line has at least.
  auto within = [&] {
    // Rounds as add_text does, so both compare the same units: 9 at scale 1.5 gives 13.5, then 14,
    // which a font ascent of 14 still covers.
    return to_units(std::trunc(table->digits_above * g->scale_y + 0.5)) <= font->ascent &&
           to_units(std::trunc(table->digits_below * g->scale_y + 0.5)) <= font->descent;
  };
  // Digits are alike when they all advance equally and their ink either matches or stays within
  // the font's ascent and descent, where differences cannot change the line's height.
  out->digits_alike = table->digits_advance_alike && (table->digits_ink_alike || within());
  return true;
}
