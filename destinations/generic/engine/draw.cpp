// put_line: draws a laid-out line piece by piece (text, raw device text,
// images, leaders) on the drawing device; put_rect fills a rectangle.
#include <cmath>
#include <new>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/graphics/draw_device.h"
#include "host/core/ids.h"
#include "host/graphics/image_module.h"
#include "host/core/log.h"
#include "host/graphics/printer_device.h"

namespace {
// Puts one laid-out line on the drawing device by walking it piece by piece, with widths taken
// from the measuring device and scaled. put_line sets up a Drawer and calls pieces, which passes
// text and images on and keeps the running position. At a leader, pieces calls leaders, which runs
// pieces again: once without drawing to learn the widths, then once for each repeated unit.
// Shifts, indents and leader state travel through the page globals, so put_line clears the pending
// shifts and the leader end first.
PrinterDevice* measuring(PageGlobals* g) { return static_cast<PrinterDevice*>(g->measuring_device); }
PrinterDevice* drawing(PageGlobals* g) { return static_cast<PrinterDevice*>(g->drawing_device); }

// none is the normal pass over the line, measure walks the rest of it without drawing, and unit
// draws one leader unit and stops at its end.
enum class Leader { none = 0, measure = 1, unit = 2 };

struct Drawer {
  PageGlobals* g;
  AttributeItem* record;
  FontData* font = nullptr;
  int32_t colour = 0;
  int32_t y = 0;
  int32_t leader_margin = 0;

  Status colour_on_device() { return g->colour_mode == 2 ? 0 : set_color(g, colour); }

  Status text(const char* t, int32_t n, int32_t flags, int32_t* x);
  Status raw(const char* t, int32_t n, int32_t x);
  Status image(ImageRecord* image, int32_t* x);
  Status tile(const ImageRecord* image, int32_t width, int32_t height, int32_t x);
  Status draw_one(int32_t left, int32_t top, int32_t width, int32_t height);
  Status pieces(const char* from, const char* end, int32_t* x, Leader mode);
  Status leaders(const char* after, const char* end, int32_t* x);
};

// Moves x by the width of the piece; with leader_state 1 nothing else happens. Raw text leaves
// before the measuring and so takes no width.
Status Drawer::text(const char* t, int32_t n, int32_t flags, int32_t* x) {
  DeviceFont* f = get_spcl_font(g, font, flags);
  if (!f) return st::bad_item;
  Status s = g->leader_state == 1 ? 0 : yugfont(drawing(g), f);
  if (failed(s)) return s;
  if (flags & piece::raw) return raw(t, n, *x);
  int32_t a = 0, d = 0, w = 0;
  s = yugdtxs(measuring(g), f, t, n, &a, &d, &w);
  if (failed(s)) {
    xprrlog(1, s);
    return st::reported;
  }
  // Adding 0.5 before cutting the fraction rounds to the nearest unit: width 7 at scale 1.5 gives
  // 10.5, then 11.
  const int32_t width = to_units(std::trunc(w * g->scale_x + 0.5));
  const int32_t up = to_units(std::trunc(a * g->scale_y + 0.5));
  const int32_t down = to_units(std::trunc(d * g->scale_y + 0.5));
  if (g->leader_state != 1) {
    s = yugtext(drawing(g), *x, y, t, n);
    if (failed(s)) return s;
    widen_extent(g, *x, y - up, *x + width, y + down);
  }
  *x += width;
  return 0;
}

// Raw device text: its environment references are released (the text leaves
// the engine here), the bytes go to the device as they are.
Status Drawer::raw(const char* t, int32_t n, int32_t x) {
  // The measuring pass must not release the references, since the same text is still to be drawn.
  if (g->leader_state == 1) return 0;
  envScan(t, n, g->pool, envscan::release);
  g->raw_text.length = 0;
  if (failed(append_gen_string(nullptr, g->pool, &g->raw_text, t, n, kNoSplit, genflag::verbatim | genflag::formatted)))
    return st::reported;
  return yugtext(drawing(g), x, y, g->raw_text.text, -g->raw_text.length);
}

Status Drawer::draw_one(int32_t left, int32_t top, int32_t width, int32_t height) {
  ImageCall call;
  call.x = left;
  call.y = top;
  Status s = quvzimg(g->images, imgop::position, &call);
  if (failed(s)) return s;
  call.box[0] = left;
  call.box[1] = top;
  call.box[2] = left + width;
  call.box[3] = top + height;
  call.background = g->default_colours[1];
  s = quvzimg(g->images, imgop::draw, &call);
  if (failed(s)) return s;
  widen_extent(g, left, top, left + width, top + height);
  return quvzimg(g->images, imgop::end, &call);
}

// Lays copies row by row from the top left corner of the clip rectangle, which cuts those that
// overhang. Width and height must be at least 1 or the loops would not advance; image sees to
// that.
Status Drawer::tile(const ImageRecord*, int32_t width, int32_t height, int32_t) {
  const MinipageRecord* m = current_minipage(g);
  int32_t r[4] = {m->left, m->top, m->left + m->width, m->top + m->height};
  if (g->tile_set) {
    // Even entries count from the left edge, odd ones from the top: a minipage at 100, 50 with 10,
    // 20, 60, 80 gives 110, 70, 160, 130.
    for (int32_t k = 0; k < 4; ++k) r[k] = (k % 2 == 0 ? m->left : m->top) + g->tile[k];
  }
  Status s = host_clip_to(drawing(g), r);
  if (failed(s)) return s;
  for (int32_t top = r[1]; !failed(s) && top < r[3]; top += height) {
    for (int32_t left = r[0]; !failed(s) && left < r[2]; left += width) {
      // A copy with a negative start is drawn at 0 under an origin moved by that amount; the
      // origin returns to 0, 0 before the next copy.
      if (left < 0 || top < 0) {
        s = yugorgn(drawing(g), left < 0 ? left : 0, top < 0 ? top : 0);
        if (!failed(s)) s = draw_one(left < 0 ? 0 : left, top < 0 ? 0 : top, width, height);
        if (!failed(s)) s = yugorgn(drawing(g), 0, 0);
      } else {
        s = draw_one(left, top, width, height);
      }
    }
  }
  // The clip is lifted even after a failed copy, because it would cut later drawing.
  Status c = host_clip_to(drawing(g), nullptr);
  return failed(s) ? s : c;
}

Status Drawer::image(ImageRecord* image, int32_t* x) {
  if (!g->images) {
    g->images = new (std::nothrow) ImageLibrary;
    if (!g->images) return st::reported;
    g->images->device = drawing(g);
  }
  ImageCall call;
  call.source = image->source ? image->source : "";
  Status s = quvzimg(g->images, imgop::prepare, &call);
  if (failed(s)) return s;
  // A monochrome or gray device draws the image so.
  if (g->colour_mode == 2 || g->colour_mode == 3) {
    s = quvzimg(g->images, g->colour_mode == 2 ? imgop::monochrome : imgop::gray, &call);
    if (failed(s)) return s;
  }
  int32_t w = image->width, h = image->height;
  if (image->has_natural_size) image_size(g, image, &w, &h);
  call.width = w;
  call.height = h;
  if (!g->image_scaling || failed(quvzimg(g->images, imgop::scale_fast, &call))) {
    s = quvzimg(g->images, imgop::scale, &call);
    if (failed(s)) return s;
  }
  if (g->leader_state != 1) {
    // Scale mode 5 tiles; otherwise the image stands on the baseline, so y 500 and height 80 put
    // its top at 420.
    s = image->scale_mode == 5 ? tile(image, w > 0 ? w : 1, h > 0 ? h : 1, *x) : draw_one(*x, y - h, w, h);
    if (failed(s)) return s;
  }
  *x += w;
  return 0;
}

Status Drawer::leaders(const char* after, const char* end, int32_t* x) {
  g->leader_state = 1;
  int32_t probe = *x;
  Status s = pieces(after, end, &probe, Leader::measure);
  g->leader_state = 0;
  if (failed(s)) return s;
  const int32_t d = g->leader_unit_end - *x;
  // A unit that does not move the position forward would repeat for ever.
  if (d <= 0) return st::reported;
  const int64_t unit_end = g->leader_unit_end;
  // Copies start at multiples of the unit width, so leaders with equal units line up between
  // lines. With x 100 and unit end 130, d is 30 and the first copy starts at 150.
  int64_t at = unit_end >= 0 ? (unit_end + d - 1) / d * d : -((-unit_end) / d) * d;
  const MinipageRecord* m = current_minipage(g);
  const int32_t limit = g->leader_limit > 0 ? g->leader_limit : m->width;  // a table cell bounds its own
  // Room is kept for the text after the unit: left 0, limit 1000, unit end 130, line end 210 and
  // no margin give 920.
  const int64_t right = static_cast<int64_t>(m->left) + limit + unit_end - g->leader_line_end - leader_margin;
  g->leader_state = 2;
  // With those numbers copies go to 150 up to 810, and the loop stops at 840 because 840 + 90
  // passes 920. The calling pass then draws one more copy at 840 and jumps to 920.
  while (at + 3LL * d <= right) {
    int32_t unit_x = static_cast<int32_t>(at);
    s = pieces(after, end, &unit_x, Leader::unit);
    if (failed(s)) break;
    at += d;
  }
  g->leader_state = 0;
  *x = static_cast<int32_t>(at);
  g->leader_line_end = static_cast<int32_t>(right);  // where the text after the unit goes
  return s;
}

Status Drawer::pieces(const char* p, const char* end, int32_t* x, Leader mode) {
  while (p && p < end) {
    int32_t n = 0, hard = 0, flags = 0;
    const char* t = nullptr;
    ImageRecord* img = nullptr;
    p = get_piece(g, p, end, &n, &hard, &flags, &t, &img);
    *x += g->pending_x;
    y += g->pending_y;
    g->pending_x = g->pending_y = 0;
    Status s = n > 0 ? text(t, n, flags, x) : 0;
    if (!failed(s) && img) s = image(img, x);
    if (failed(s)) return s;
    if (font) *x += font->blank_width * hard;
    // The position is remembered as the start of following lines until a line break clears it.
    if (flags & piece::indent_here) g->draw_indent = *x;
    if (flags & piece::line_break) g->draw_indent = 0;
    if ((flags & piece::environment) && g->last_record) {
      set_style_(g, g->last_record, &font, &colour, nullptr);
      if (mode == Leader::none && failed(s = colour_on_device())) return s;
    }
    if (flags & piece::leader_end) {
      if (mode == Leader::measure) g->leader_unit_end = *x;
      if (mode == Leader::unit) return 0;
      if (mode == Leader::none && g->leader_state == 0 && g->leader_line_end) *x = g->leader_line_end;
    }
    // Only the normal pass starts leaders, so a leader inside a unit or the measured rest does not
    // nest.
    if ((flags & piece::leaders) && mode == Leader::none) {
      s = leaders(p, end, x);
      if (failed(s)) return s;
    }
  }
  if (mode == Leader::measure) g->leader_line_end = *x;
  return 0;
}
}  // namespace

Status put_line(PageGlobals* g, const char* text, int32_t length, int32_t x, int32_t y, AttributeItem* record) {
  g->pending_x = g->pending_y = 0;
  Drawer d{g, record};
  d.colour = g->default_colours[0];
  set_style_(g, record, &d.font, &d.colour, nullptr);
  if (AttributeItem* margin = record ? gen_slot_item(record, attr::margin_right) : nullptr) {
    const int32_t v = pg_slot_units(g, *margin, true);
    d.leader_margin = v > 0 ? v : 0;
  }
  Status s = d.colour_on_device();
  if (failed(s)) return s;
  const MinipageRecord* m = current_minipage(g);
  // draw_indent already includes the minipage's left edge, so it replaces x instead of being added
  // to it.
  int32_t at = g->draw_indent != 0 ? g->draw_indent : x + m->left;
  d.y = y + m->top;
  // Zero marks that no leader has run, so a stray leader_end piece does not move the position.
  g->leader_line_end = 0;
  s = d.pieces(text, text + (length > 0 ? length : 0), &at, Leader::none);
  g->leader_line_end = 0;
  return s;
}

Status put_rect(PageGlobals* g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
  if (width < 1 || height < 1) return 0;
  const MinipageRecord* m = current_minipage(g);
  const int32_t left = x + m->left, top = y + m->top;
  const int32_t c = colour >= 0 ? colour : g->default_colours[0];
  int32_t fill = 1;
  if (g->colour_mode == 2) {
    // In colour mode 2 the colour itself is the fill value; otherwise it is set on the device and
    // the fill is 1.
    fill = c;
  } else {
    Status s = set_color(g, c);
    if (failed(s)) return s;
  }
  Status s = yugrect(drawing(g), left, top, width, height, fill);
  widen_extent(g, left, top, left + width, top + height);
  return s;
}
