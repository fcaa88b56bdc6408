// PDF and PostScript devices on cairo (host/graphics/cairo_device.h).
#include "host/graphics/cairo_device.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <vector>

#include "host/graphics/draw_device.h"
#include "host/stores/filerefs.h"
#include "host/graphics/font_device.h"
#include "host/graphics/image_module.h"
#include "host/graphics/pcl_raster.h"
#include "host/graphics/pdf_catalog.h"
#include "host/graphics/pdfmark.h"
#include "host/graphics/printer_device.h"
#include "host/graphics/work_file.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

struct FileBackEnd {
  int32_t kind = filekind::pdf;
  std::string target, temporary;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double resolution = 300;
  int32_t margins[4] = {0, 0, 0, 0};  // left, top, right, bottom in device units
  int32_t page[2] = {0, 0};           // page width and height in device units
  int32_t origin[2] = {0, 0};
  int32_t colour = 0;
  const DeviceFont* font = nullptr;
  int32_t pen[2] = {0, 0};
  bool drawn = false;  // the current page has something on it
  int32_t pages = 0;   // pages ended
  bool failed = false;
  WorkFile pieces;  // PostScript pass-through text: page number, piece
  std::FILE* pcl = nullptr;  // the PCL job, written page by page
  std::string pcl_pass_through;  // the current page's pass-through bytes
  double paper_mm[2] = {0, 0};
  bool any_pieces = false;
  std::map<std::pair<std::string, int>, cairo_font_face_t*> faces;
  std::map<std::string, cairo_surface_t*> pictures;
  // Outline entries still owed children: the entry's id and how many.
  std::vector<std::pair<int, int32_t>> outline_open;
  std::vector<std::string> page_dests;  // the named destinations of the current page, written at its end
  std::string page_mode;  // how a viewer opens the file ("UseOutlines"), added to the catalog at the end
};

FileBackEnd* of(const PrinterDevice* device) {
  return device ? static_cast<FileBackEnd*>(device->back_end) : nullptr;
}

double x_of(const FileBackEnd* b, int32_t x) { return static_cast<double>(b->origin[0]) + x; }
double y_of(const FileBackEnd* b, int32_t y) { return static_cast<double>(b->origin[1]) + y; }

void set_rgb(cairo_t* cr, int32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Checks the surface after a drawing call; a failure is kept for the close.
Status checked(FileBackEnd* b) {
  b->drawn = true;
  if (cairo_status(b->cr) != CAIRO_STATUS_SUCCESS) b->failed = true;
  return b->failed ? gdev::write_failed : 0;
}

Status begin(PrinterDevice* device, FileBackEnd** out) {
  *out = of(device);
  if (!*out || !(*out)->cr) return st::bad_item;
  return (*out)->failed ? gdev::write_failed : 0;
}

// User space: device units, the origin at the body's top-left.
void base_matrix(FileBackEnd* b) {
  cairo_identity_matrix(b->cr);
  // A PCL page is drawn at the device's resolution: one unit a pixel.
  const double scale = b->kind == filekind::pcl ? 1.0 : 72.0 / b->resolution;
  cairo_scale(b->cr, scale, scale);
  cairo_translate(b->cr, b->margins[0], b->margins[1]);
}

Status file_orgn(PrinterDevice* device, int32_t x, int32_t y) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  b->origin[0] = x;
  b->origin[1] = y;
  return 0;
}

Status file_eras(PrinterDevice* device) {
  FileBackEnd* b = nullptr;
  return begin(device, &b);
}

// A white sheet on the PCL device's surface.
void pcl_clear(FileBackEnd* b) {
  cairo_save(b->cr);
  cairo_identity_matrix(b->cr);
  cairo_reset_clip(b->cr);
  cairo_set_source_rgb(b->cr, 1, 1, 1);
  cairo_paint(b->cr);
  cairo_restore(b->cr);
}

// The drawn page into the PCL job, then a white sheet for the next.
Status pcl_emit_page(FileBackEnd* b) {
  cairo_surface_flush(b->surface);
  PclPage page;
  page.pixels = cairo_image_surface_get_data(b->surface);
  page.width = cairo_image_surface_get_width(b->surface);
  page.height = cairo_image_surface_get_height(b->surface);
  page.stride = cairo_image_surface_get_stride(b->surface);
  page.resolution = static_cast<int32_t>(std::lround(b->resolution));
  page.width_mm = b->paper_mm[0];
  page.height_mm = b->paper_mm[1];
  page.pass_through = b->pcl_pass_through;
  const std::string bytes = pcl_page(page);
  b->pcl_pass_through.clear();
  if (!page.pixels || std::fwrite(bytes.data(), 1, bytes.size(), b->pcl) != bytes.size()) {
    b->failed = true;
    return gdev::write_failed;
  }
  pcl_clear(b);
  return 0;
}

void write_dests(FileBackEnd* b);

Status file_flsh(PrinterDevice* device) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (b->kind == filekind::pcl) {
    if (Status s = pcl_emit_page(b); failed(s)) return s;
  } else {
    write_dests(b);
    cairo_show_page(b->cr);
  }
  ++b->pages;
  const Status s = checked(b);
  b->drawn = false;  // the next page is empty until something is drawn on it
  return s;
}

Status file_back(PrinterDevice* device, int32_t colour) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  cairo_save(b->cr);
  cairo_reset_clip(b->cr);
  set_rgb(b->cr, colour);
  cairo_rectangle(b->cr, -b->margins[0], -b->margins[1], b->page[0], b->page[1]);
  cairo_fill(b->cr);
  cairo_restore(b->cr);
  return checked(b);
}

Status file_sclr(PrinterDevice* device, int32_t colour) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (colour < 0 || colour > 0xFFFFFF) return st::bad_item;
  b->colour = colour;
  return 0;
}

Status file_mode(PrinterDevice* device, int32_t) {
  FileBackEnd* b = nullptr;
  return begin(device, &b);
}

Status file_styl(PrinterDevice* device, const int32_t style[4]) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (!style) return st::bad_item;
  cairo_set_line_width(b->cr, style[0] > 0 ? style[0] : 1);
  const double dash[2] = {static_cast<double>(style[1]), static_cast<double>(style[2] > 0 ? style[2] : style[1])};
  cairo_set_dash(b->cr, dash, style[1] > 0 ? 2 : 0, 0);
  return 0;
}

Status file_clip(PrinterDevice* device, const int16_t* r, int32_t count) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (count < 0 || (count > 0 && !r)) return st::bad_item;
  cairo_reset_clip(b->cr);
  if (count == 0) return 0;
  for (int32_t k = 0; k < count; ++k, r += 4)
    cairo_rectangle(b->cr, x_of(b, r[0]), y_of(b, r[1]), r[2] - r[0], r[3] - r[1]);
  cairo_clip(b->cr);
  return 0;
}

Status file_font(PrinterDevice* device, const DeviceFont* font) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  b->font = font;
  return 0;
}

Status stroke(FileBackEnd* b) {
  set_rgb(b->cr, b->colour);
  cairo_stroke(b->cr);
  return checked(b);
}

Status file_dot(PrinterDevice* device, int32_t x, int32_t y) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  set_rgb(b->cr, b->colour);
  cairo_rectangle(b->cr, x_of(b, x), y_of(b, y), 1, 1);
  cairo_fill(b->cr);
  return checked(b);
}

Status file_move(PrinterDevice* device, int32_t x, int32_t y) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  b->pen[0] = x;
  b->pen[1] = y;
  return 0;
}

Status file_line(PrinterDevice* device, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  cairo_move_to(b->cr, x_of(b, x1), y_of(b, y1));
  cairo_line_to(b->cr, x_of(b, x2), y_of(b, y2));
  b->pen[0] = x2;
  b->pen[1] = y2;
  return stroke(b);
}

Status file_draw(PrinterDevice* device, int32_t x, int32_t y) {
  FileBackEnd* b = of(device);
  return b ? file_line(device, b->pen[0], b->pen[1], x, y) : st::bad_item;
}

Status file_rect(PrinterDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  cairo_rectangle(b->cr, x_of(b, x), y_of(b, y), width, height);
  if (fill == 0) return stroke(b);
  set_rgb(b->cr, b->colour);
  cairo_fill(b->cr);
  return checked(b);
}

// The elliptic arc of the box from `from` to `to` (tenths of degrees,
// counter-clockwise from three o'clock, y upward as on paper).
void ellipse_arc(FileBackEnd* b, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to) {
  if (w <= 0 || h <= 0) return;
  cairo_save(b->cr);
  cairo_translate(b->cr, x_of(b, x) + w / 2.0, y_of(b, y) + h / 2.0);
  cairo_scale(b->cr, w / 2.0, h / 2.0);
  cairo_arc_negative(b->cr, 0, 0, 1, -from * kPi / 1800, -to * kPi / 1800);
  cairo_restore(b->cr);
}

Status file_arc(PrinterDevice* device, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to,
                int32_t) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  cairo_new_path(b->cr);
  ellipse_arc(b, x, y, w, h, from, to);
  return stroke(b);
}

Status file_pie(PrinterDevice* device, int32_t x, int32_t y, int32_t w, int32_t h, int32_t from, int32_t to) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  cairo_move_to(b->cr, x_of(b, x) + w / 2.0, y_of(b, y) + h / 2.0);
  ellipse_arc(b, x, y, w, h, from, to);
  cairo_close_path(b->cr);
  set_rgb(b->cr, b->colour);
  cairo_fill(b->cr);
  return checked(b);
}

// cairo's face for a font file, unhinted (kept until the device closes:
// the surface embeds the faces it used when it finishes).
cairo_font_face_t* face_of(FileBackEnd* b, const GlyphRun& run) {
  const auto key = std::make_pair(run.file, run.index);
  auto it = b->faces.find(key);
  if (it != b->faces.end()) return it->second;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(run.file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, run.index);
  FcPatternAddBool(pattern, FC_HINTING, FcFalse);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  b->faces[key] = face;
  return face;
}

Status pass_through(FileBackEnd* b, const char* text, int32_t length) {
  if (b->kind == filekind::pcl) {  // raw device text goes into the job as it stands
    b->pcl_pass_through.append(text, static_cast<size_t>(length));
    return 0;
  }
  if (b->kind != filekind::postscript) return 0;  // PDF takes marks as records
  if (!b->pieces.is_open() && failed(b->pieces.open())) return b->failed = true, gdev::write_failed;
  const int32_t page = b->pages;
  if (failed(b->pieces.write(&page, sizeof page)) || failed(b->pieces.write_piece(std::string(text, length))))
    return b->failed = true, gdev::write_failed;
  b->any_pieces = true;
  return 0;
}

Status put_mark(FileBackEnd* b, const PdfmarkSpec* mark);

Status file_text(PrinterDevice* device, int32_t x, int32_t y, const char* text, int32_t length) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (x == kMarkPosition && y == kMarkPosition && length == -1)
    return text ? put_mark(b, reinterpret_cast<const PdfmarkSpec*>(text)) : st::bad_item;
  if (length != 0 && !text) return st::bad_item;
  if (length < 0) return pass_through(b, text, -length);
  if (!b->font) return st::bad_item;
  GlyphRun run;
  if (Status s = host_font_glyphs(b->font, text, length, &run); failed(s)) return s;
  if (run.file.empty() || run.glyphs.empty()) return 0;  // the test font draws nothing
  cairo_font_face_t* face = face_of(b, run);
  if (!face) return fontst::bad_font;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(run.glyphs.size());
  for (const GlyphRun::Glyph& g : run.glyphs) glyphs.push_back({g.index, x_of(b, x) + g.x, y_of(b, y)});
  cairo_set_font_face(b->cr, face);
  cairo_set_font_size(b->cr, run.em);
  set_rgb(b->cr, b->colour);
  cairo_show_glyphs(b->cr, glyphs.data(), static_cast<int>(glyphs.size()));
  return checked(b);
}

// cairo's picture of an image file in a tone, read once per device (the
// surface keeps what it drew until it finishes).
cairo_surface_t* picture_of(FileBackEnd* b, const std::string& file, int32_t tone) {
  const std::string key = std::to_string(tone) + ":" + file;
  auto it = b->pictures.find(key);
  if (it != b->pictures.end()) return it->second;
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (failed(host_image_pixels(file, &w, &h, &pixels))) return nullptr;
  host_image_tone(&pixels, tone);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return nullptr;
  }
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, &pixels[static_cast<size_t>(y) * w], sizeof(uint32_t) * w);
  cairo_surface_mark_dirty(picture);
  b->pictures[key] = picture;
  return picture;
}

Status file_wime(DeviceImage* image, int32_t a, int32_t bb, PrinterDevice* device, int32_t c, int32_t d, int32_t e,
                 int32_t f, int32_t) {
  FileBackEnd* b = nullptr;
  if (Status s = begin(device, &b); failed(s)) return s;
  if (!image || image->natural_width <= 0 || image->natural_height <= 0) return st::bad_item;
  cairo_surface_t* picture = picture_of(b, image->file, image->tone);
  if (!picture) return imgst::unreadable;
  const double width = image->width > 0 ? image->width : image->natural_width;
  const double height = image->height > 0 ? image->height : image->natural_height;
  cairo_save(b->cr);
  cairo_rectangle(b->cr, x_of(b, c + a), y_of(b, d + bb), e, f);
  cairo_clip(b->cr);
  cairo_translate(b->cr, x_of(b, c), y_of(b, d));
  cairo_scale(b->cr, width / image->natural_width, height / image->natural_height);
  cairo_set_source_surface(b->cr, picture, 0, 0);
  cairo_paint(b->cr);
  cairo_restore(b->cr);
  return checked(b);
}

// --- PDF marks -------------------------------------------------------------

std::string text_of(const PdfmarkItem& item) {
  return item.value.text && item.extra.length > 0 ? std::string(item.value.text, item.extra.length) : std::string();
}

bool key_is(const PdfmarkItem& item, const char* key) {
  return item.key && std::string_view(item.key, item.key_length) == key;
}

const PdfmarkItem* find(const PdfmarkSpec* mark, const char* key) {
  for (int32_t k = 0; k < mark->item_count; ++k)
    if (key_is(mark->items[k], key)) return &mark->items[k];
  return nullptr;
}

// A text as a quoted value of cairo's tag attributes.
std::string quoted(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') q += '\\';
    q += c;
  }
  return q + "'";
}

// A tag with nothing inside: a destination, or a link by its rectangle.
Status empty_tag(FileBackEnd* b, const char* tag, const std::string& attributes) {
  cairo_tag_begin(b->cr, tag, attributes.c_str());
  cairo_tag_end(b->cr, tag);
  return checked(b);
}

constexpr char kLinkStructure[] = "Span";

// A link: its target (URI, destination in this file, another file) and its
// rectangle on the current page.
Status link_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  const PdfmarkItem* rect = find(mark, "Rect");
  std::string attributes;
  if (const PdfmarkItem* uri = find(mark, "URI")) attributes = "uri=" + quoted(text_of(*uri));
  else if (const PdfmarkItem* dest = find(mark, "Dest")) attributes = "dest=" + quoted(text_of(*dest));
  else if (const PdfmarkItem* file = find(mark, "File")) attributes = "file=" + quoted(text_of(*file));
  else return 0;
  if (rect && rect->value_kind == markvalue::rect) {
    // The PDF library takes a link's rectangle in points from the page's
    // top-left corner, whatever the drawing matrix: the mark's device units
    // from the body's corner are turned into that here.
    const double unit = 72.0 / b->resolution;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, " rect=[%.2f %.2f %.2f %.2f]", (rect->value.point.x + b->margins[0]) * unit,
                  (rect->value.point.y + b->margins[1]) * unit, rect->extra.size.width * unit,
                  rect->extra.size.height * unit);
    attributes += buffer;
  }
  // A link outside any structure element leaves cairo 1.16 referring to a
  // structure tree it never writes (a damaged file); in a span of its own it
  // is written whole.
  cairo_tag_begin(b->cr, kLinkStructure, "");
  const Status s = empty_tag(b, CAIRO_TAG_LINK, attributes);
  cairo_tag_end(b->cr, kLinkStructure);
  return failed(s) ? s : checked(b);
}

// A point of a mark's view (device units from the body's top-left) in
// points from the page's top-left, as cairo's destinations take it.
std::string view_position(const FileBackEnd* b, const PdfmarkItem& view, const char* x_key, const char* y_key) {
  const PdfmarkItem* point = &view;
  if (view.value_kind == markvalue::list && view.extra.count > 0 && view.value.items) point = view.value.items;
  if (point->value_kind != markvalue::view) return {};
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s%.2f%s%.2f", x_key, (point->value.point.x + b->margins[0]) * 72.0 / b->resolution,
                y_key, (point->value.point.y + b->margins[1]) * 72.0 / b->resolution);
  return buffer;
}

Status dest_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  const PdfmarkItem* name = find(mark, "Dest");
  if (!name) return 0;
  std::string attributes = "name=" + quoted(text_of(*name));
  if (const PdfmarkItem* view = find(mark, "View")) attributes += view_position(b, *view, " x=", " y=");
  b->page_dests.push_back(std::move(attributes));
  return 0;
}

// A page's named destinations go into the file when the page ends: the PDF
// library forgets what a page was given before a fill that covers the whole
// page (it takes that for a fresh start), and a page's background comes
// after the destination of the first thing on it. Their places are the
// page's, whatever is drawn after them.
void write_dests(FileBackEnd* b) {
  if (b->kind != filekind::pdf) return;
  for (const std::string& attributes : b->page_dests) {
    cairo_save(b->cr);
    cairo_reset_clip(b->cr);
    empty_tag(b, CAIRO_TAG_DEST, attributes);
    cairo_restore(b->cr);
  }
  b->page_dests.clear();
}

// An outline entry. An entry with a count has that many entries after it as
// its children (the order the marks come in); an entry goes to its page at
// the place of its view, or to a named destination.
Status outline_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  const PdfmarkItem* title = find(mark, "Title");
  if (!title) return 0;
  std::string link;
  const PdfmarkItem* page = find(mark, "Page");
  if (const PdfmarkItem* dest = find(mark, "Dest")) {
    link = "dest=" + quoted(text_of(*dest));
  } else {
    const int32_t number = page && page->value_kind == markvalue::integer ? page->value.integer : b->pages + 1;
    link = "page=" + std::to_string(std::max(1, number));
    if (const PdfmarkItem* view = find(mark, "View")) {
      if (std::string pos = view_position(b, *view, " pos=[", " "); !pos.empty()) link += pos + "]";
    }
  }
  while (!b->outline_open.empty() && b->outline_open.back().second <= 0) b->outline_open.pop_back();
  int parent = CAIRO_PDF_OUTLINE_ROOT;
  if (!b->outline_open.empty()) {
    parent = b->outline_open.back().first;
    --b->outline_open.back().second;
  }
  // A positive count is an entry shown open (the file gives its child count),
  // a negative one an entry shown closed.
  const PdfmarkItem* count = find(mark, "Count");
  const bool open = count && count->value_kind == markvalue::integer && count->value.integer > 0;
  const std::string name = text_of(*title);
  const int id = cairo_pdf_surface_add_outline(b->surface, parent, name.c_str(), link.c_str(),
                                               open ? CAIRO_PDF_OUTLINE_FLAG_OPEN
                                                    : static_cast<cairo_pdf_outline_flags_t>(0));
  if (count && count->value_kind == markvalue::integer && count->value.integer != 0)
    b->outline_open.emplace_back(id, std::abs(count->value.integer));
  // The outline belongs to the document, not to a page: it does not make
  // the page after the last one drawn.
  if (cairo_status(b->cr) != CAIRO_STATUS_SUCCESS) b->failed = true;
  return b->failed ? gdev::write_failed : 0;
}

Status info_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  static const std::pair<const char*, cairo_pdf_metadata_t> kFields[] = {
      {"Title", CAIRO_PDF_METADATA_TITLE},
      {"Author", CAIRO_PDF_METADATA_AUTHOR},
      {"Subject", CAIRO_PDF_METADATA_SUBJECT},
      {"Keywords", CAIRO_PDF_METADATA_KEYWORDS},
  };
  for (const auto& [key, field] : kFields)
    if (const PdfmarkItem* item = find(mark, key)) cairo_pdf_surface_set_metadata(b->surface, field, text_of(*item).c_str());
  return 0;
}

// How a viewer opens the file: its page mode, kept for the catalog.
Status view_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  if (const PdfmarkItem* mode = find(mark, "PageMode"); mode && mode->value_kind == markvalue::name)
    b->page_mode = std::string(text_of(*mode));
  return 0;
}

Status write_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  switch (mark->kind) {
    case markkind::ann: return link_mark(b, mark);
    case markkind::dest: return dest_mark(b, mark);
    case markkind::out: return outline_mark(b, mark);
    case markkind::docinfo: return info_mark(b, mark);
    case markkind::docview: return view_mark(b, mark);
    default: return 0;  // flyover notes are not written (cairo has no call for them)
  }
}

// cairo drops a destination or link given while any clip is set (its
// place counts as clipped away), and the page's drawing sets clips often:
// a mark is written with the clip lifted, which then comes back as it was.
Status put_mark(FileBackEnd* b, const PdfmarkSpec* mark) {
  if (b->kind != filekind::pdf) return 0;
  if (mark->item_count < 0 || (mark->item_count > 0 && !mark->items)) return st::bad_item;
  cairo_save(b->cr);
  cairo_reset_clip(b->cr);
  const Status s = write_mark(b, mark);
  cairo_restore(b->cr);
  return s;
}

// --- Opening and closing ---------------------------------------------------

// The pass-through pieces of each page, spliced in before its `showpage`;
// `b->pages` counts every page shown, the last one at the close included.
Status splice_pieces(FileBackEnd* b) {
  if (failed(b->pieces.rewind())) return gdev::write_failed;
  std::map<int32_t, std::string> by_page;
  for (;;) {
    int32_t page = 0;
    std::string piece;
    Status s = b->pieces.read(&page, sizeof page);
    if (s == workst::end_of_file) break;
    if (failed(s) || failed(b->pieces.read_piece(&piece))) return gdev::write_failed;
    // Pieces given after the last page ended (the document's information)
    // go with that page.
    if (page >= b->pages && b->pages > 0) page = b->pages - 1;
    std::string& text = by_page[page];
    if (text.empty()) {
      char prologue[160];
      std::snprintf(prologue, sizeof prologue, "gsave initmatrix %.4f %.4f translate\n",
                    b->margins[0] * 72.0 / b->resolution, b->margins[3] * 72.0 / b->resolution);
      text = prologue;
    }
    text += piece + "\n";
  }
  std::ifstream in(b->temporary, std::ios::binary);
  const std::string spliced = b->temporary + "s";
  std::ofstream out(spliced, std::ios::binary | std::ios::trunc);
  int32_t page = -1;
  bool page_done = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%%Page: ", 0) == 0) ++page, page_done = false;
    if (line == "showpage" && page >= 0 && !page_done) {
      page_done = true;
      if (auto it = by_page.find(page); it != by_page.end()) out << it->second << "grestore\n";
    }
    out << line << '\n';
  }
  out.flush();
  const bool ok = !in.bad() && out.good();
  out.close();
  if (!ok || std::rename(spliced.c_str(), b->temporary.c_str()) != 0) {
    std::remove(spliced.c_str());
    return gdev::write_failed;
  }
  return 0;
}

void release(FileBackEnd* b) {
  if (b->cr) cairo_destroy(b->cr);
  if (b->surface) cairo_surface_destroy(b->surface);
  for (auto& [key, face] : b->faces) cairo_font_face_destroy(face);
  for (auto& [file, picture] : b->pictures) cairo_surface_destroy(picture);
  b->pictures.clear();
  b->cr = nullptr;
  b->surface = nullptr;
  b->faces.clear();
}

Status file_close(PrinterDevice* device) {
  FileBackEnd* b = of(device);
  if (!b) return 0;
  if (!b->failed && (b->drawn || b->pages == 0)) {
    if (b->kind == filekind::pcl) pcl_emit_page(b);
    else write_dests(b), cairo_show_page(b->cr);
    ++b->pages;
  }
  if (b->pcl) {
    const std::string reset = pcl_reset();
    if (std::fwrite(reset.data(), 1, reset.size(), b->pcl) != reset.size()) b->failed = true;
    if (std::fclose(b->pcl) != 0) b->failed = true;
    b->pcl = nullptr;
  }
  cairo_surface_finish(b->surface);
  if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS) b->failed = true;
  release(b);
  if (!b->failed && b->any_pieces && failed(splice_pieces(b))) b->failed = true;
  if (!b->failed && b->kind == filekind::pdf && !b->page_mode.empty() &&
      !pdf_add_catalog_key(b->temporary, "PageMode", "/" + b->page_mode))
    b->failed = true;
  Status placed = 0;
  if (!b->failed && failed(placed = host_file_replace_target(b->temporary, b->target))) b->failed = true;
  if (b->failed && !failed(placed)) host_file_release(b->target);
  const bool failed_write = b->failed;
  if (failed_write) std::remove(b->temporary.c_str());
  delete b;
  device->back_end = nullptr;
  if (host_file_log_refusal(placed)) return st::reported;
  return failed_write ? gdev::write_failed : 0;
}

// A fresh name beside the target for writing under.
bool make_temporary(FileBackEnd* b) {
  std::string pattern = b->target + ".yol-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // The file gets the modes any new file gets, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  b->temporary = pattern;
  return true;
}

// PDF and PostScript are written by their cairo surfaces; a PCL page is
// drawn in pixels and written by the device at each page's end.
cairo_surface_t* make_surface(FileBackEnd* b, const PrinterDescription& d) {
  const double width = d.width_mm / 25.4 * 72, height = d.height_mm / 25.4 * 72;
  if (b->kind == filekind::pdf) return cairo_pdf_surface_create(b->temporary.c_str(), width, height);
  if (b->kind == filekind::postscript) return cairo_ps_surface_create(b->temporary.c_str(), width, height);
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(d.width_mm * d.ppmm_x)),
                                                     static_cast<int>(std::lround(d.height_mm * d.ppmm_y)));
  b->pcl = std::fopen(b->temporary.c_str(), "wb");
  const std::string reset = pcl_reset();
  if (b->pcl && std::fwrite(reset.data(), 1, reset.size(), b->pcl) != reset.size()) {
    std::fclose(b->pcl);
    b->pcl = nullptr;
  }
  return page;
}

DeviceDriver file_driver() {
  DeviceDriver d = host_common_driver();
  d.orgn = file_orgn;
  d.eras = file_eras;
  d.flsh = file_flsh;
  d.back = file_back;
  d.sclr = file_sclr;
  d.mode = file_mode;
  d.styl = file_styl;
  d.clip = file_clip;
  d.font = file_font;
  d.dot = file_dot;
  d.move = file_move;
  d.draw = file_draw;
  d.line = file_line;
  d.rect = file_rect;
  d.arc = file_arc;
  d.pie = file_pie;
  d.text = file_text;
  d.wime = file_wime;
  return d;
}

// The device's margins in device units: those asked, or a quarter inch, and
// never less than the device's least.
void margins_of(const PrinterDevice* device, double resolution, int32_t out[4]) {
  const double ppmm = resolution / 25.4;
  for (int32_t k = 0; k < 4; ++k) {
    const double asked = device->d.margins_mm[k];
    const auto wanted = static_cast<int32_t>(asked < 0 ? resolution / 4 : std::lround(asked * ppmm));
    const auto least = static_cast<int32_t>(std::lround(device->d.minimum_mm[k] * ppmm));
    out[k] = wanted > least ? wanted : least;
  }
}
}  // namespace

void host_file_device_discard(PrinterDevice* device) {
  if (FileBackEnd* b = of(device)) b->failed = true;
}

Status host_file_device_margins(PrinterDevice* device, const int32_t margins[4]) {
  FileBackEnd* b = of(device);
  if (!b) return 0;
  for (int32_t k = 0; k < 4; ++k) b->margins[k] = margins[k];
  if (b->cr) base_matrix(b);
  return 0;
}

Status host_open_file_device(PrinterDevice* device, int32_t kind, const std::string& target) {
  if (!device || target.empty() || (kind != filekind::pdf && kind != filekind::postscript && kind != filekind::pcl))
    return st::bad_item;
  auto* b = new (std::nothrow) FileBackEnd;
  if (!b) return st::out_of_memory;
  b->kind = kind;
  b->target = target;
  b->resolution = device->d.ppmm_x * 25.4;
  // The target is this device's from now on: no other writer takes it, and
  // it is never a file the rename at the close must not replace.
  const char* label = kind == filekind::pdf ? "PDF" : kind == filekind::postscript ? "PS" : "PCL";
  if (Status s = host_file_hold_target(target, label); failed(s)) {
    delete b;
    return s;
  }
  if (!make_temporary(b)) {
    host_file_release(target);
    delete b;
    return gdev::bad_target;
  }
  b->paper_mm[0] = device->d.width_mm;
  b->paper_mm[1] = device->d.height_mm;
  b->surface = make_surface(b, device->d);
  b->cr = cairo_create(b->surface);
  if (cairo_status(b->cr) != CAIRO_STATUS_SUCCESS || (kind == filekind::pcl && !b->pcl)) {
    if (b->pcl) std::fclose(b->pcl);
    release(b);
    std::remove(b->temporary.c_str());
    host_file_release(target);
    delete b;
    return gdev::bad_target;
  }
  b->page[0] = static_cast<int32_t>(std::lround(device->d.width_mm * device->d.ppmm_x));
  b->page[1] = static_cast<int32_t>(std::lround(device->d.height_mm * device->d.ppmm_y));
  margins_of(device, b->resolution, b->margins);
  base_matrix(b);
  if (kind == filekind::pcl) pcl_clear(b);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(b->cr, options);
  cairo_font_options_destroy(options);
  cairo_set_line_width(b->cr, 1);
  device->back_end = b;
  device->driver = file_driver();
  device->close = file_close;
  return 0;
}
