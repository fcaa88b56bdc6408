// Font resolution (fonts.h): the family list walked entry by entry, a found
// font of another family rejected, then the generic names, then the default.
#include "destinations/generic/include/engine/fonts.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/generic/engine/small_routines.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"

// Turns the font attributes of an environment record into a device font with its metrics, all on
// the measuring device. resolve_font starts from the default font's request, overlays size,
// weight, style and width, and walks the family list twice, first by names and then by generic
// families, before it falls back to the default family. metrics then fills in the scaled sizes.
// The default font is made once and kept in the page globals; fonts that borrow its handle are
// marked not_owned so that free_font leaves the handle alone.
const int32_t kFontWeights[8] = {4, 1, 3, 3, 8, 9, 11, 13};
const int32_t kFontStyles[3] = {1, 2, 3};
const int32_t kFontWidths[6] = {2, 7, 6, 1, 3, 4};

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kUnknownFamily = 378;
constexpr char kSample[] = "(/hAg";
// Measured for ascent and descent: h and A reach up, g reaches below the baseline.
constexpr int32_t kRelativeFamily = 2;  // "arial", "helv": helvetica

PrinterDevice* device_of(PageGlobals* g) { return static_cast<PrinterDevice*>(g->measuring_device); }

int32_t scaled(double v, double scale) { return to_units(v * scale); }

// Needs f->handle to be set. Only a failed measuring of the sample ends it; the later queries have
// a fallback or leave their field as it was.
Status metrics(PageGlobals* g, FontData* f) {
  PrinterDevice* d = device_of(g);
  int32_t a = 0, dn = 0, w = 0;
  Status s = yugdtxs(d, f->handle, kSample, static_cast<int32_t>(sizeof kSample - 1), &a, &dn, &w);
  if (failed(s)) {
    xprrlog(1, s);
    return st::reported;
  }
  f->ascent = scaled(a, g->scale_y);
  f->descent = scaled(dn, g->scale_y);
  FontDescription found{};
  yugdqft(d, f->handle, &found);
  f->name.length = 0;
  append_gen_string(nullptr, g->pool, &f->name, found.face, static_cast<int32_t>(strnlen(found.face, kFaceNameRoom)),
                    kNoSplit, genflag::verbatim);
  int32_t height = 0;
  // Without a line height from the device, ascent 80 and descent 20 give 1.2 * 100 = 120.
  if (failed(yugqfat(d, f->handle, kLineHeightAttribute, &height)))
    f->line_height = to_units(1.2 * (f->ascent + f->descent));
  else
    f->line_height = scaled(height, g->scale_y);
  int32_t cw = 0, ch = 0;
  const int32_t chars[4] = {'0', 'M', ' ', 'x'};
  int32_t* widths[3] = {&f->zero_width, &f->em_width, &f->blank_width};
  for (int32_t k = 0; k < 4; ++k) {
    if (failed(yugdqch(d, f->handle, chars[k], &cw, &ch))) continue;
    // The first three characters supply widths; the last one, x, supplies a height.
    if (k < 3) *widths[k] = scaled(cw, g->scale_x);
    else f->x_height = scaled(ch, g->scale_y);
  }
  f->max_extent = f->em_width > f->zero_width ? f->em_width : f->zero_width;
  if (f->ascent + f->descent > f->max_extent) f->max_extent = f->ascent + f->descent;
  f->device_family = static_cast<int32_t>(found.words[fontword::family]);
  // A family already chosen by walk stays; -1 takes the one the device reports.
  if (f->family_index < 0) f->family_index = f->device_family;
  const MinipageRecord* m = current_minipage(g);
  if (f->line_height > 0) {
    // The bound only grows: a minipage height of 1000 and a line height of 120 give 8 + 1 = 9
    // lines.
    const int32_t lines = m->height / f->line_height + 1;
    if (lines > g->line_bound) g->line_bound = lines;
  }
  return 0;
}

// The device font of a request, or null; rejected when its family is not the
// one asked for.
DeviceFont* try_font(PageGlobals* g, const FontDescription& request) {
  DeviceFont* font = nullptr;
  if (failed(yugdgtf(device_of(g), &request, &font)) || !font) return nullptr;
  FontDescription found{};
  yugdqft(device_of(g), font, &found);
  // A family number that is not positive on either side counts as unknown and rejects nothing.
  const int64_t asked = request.words[fontword::family], got = found.words[fontword::family];
  bool reject = asked > 0 && got > 0 && asked != got;
  if (request.face[0]) {
    const std::string_view want(request.face, strnlen(request.face, kFaceNameRoom));
    const std::string_view have(found.face, strnlen(found.face, kFaceNameRoom));
    bool same = want.size() == have.size();
    for (size_t i = 0; same && i < want.size(); ++i) same = upper_char(want[i]) == upper_char(have[i]);
    reject = reject || !same;
  }
  if (reject) {
    // A rejected font has already been handed out by the device, so it is given back here.
    yugdfrf(device_of(g), font);
    return nullptr;
  }
  return font;
}

// Strips outer blanks first and then one pair of matching quotes, so blanks inside the quotes stay
// part of the name.
std::string_view trimmed(std::string_view entry) {
  while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
  while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
  if (entry.size() >= 2 && (entry.front() == '\'' || entry.front() == '"') && entry.back() == entry.front())
    entry = entry.substr(1, entry.size() - 2);
  return entry;
}

// One walk over the family list; the accepted font or null.
DeviceFont* walk(PageGlobals* g, std::string_view list, FontDescription* request, FontData* f, bool generic) {
  const int64_t default_family = request->words[fontword::family];
  size_t at = 0;
  while (at <= list.size()) {
    const size_t comma = list.find(',', at);
    const std::string_view entry = trimmed(list.substr(at, comma == std::string_view::npos ? list.npos : comma - at));
    // One past the size ends the loop; a comma at the very end still yields one empty entry, which
    // is skipped.
    at = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
    if (entry.empty()) continue;
    // Each entry works on a copy, so a rejected one leaves nothing behind in the caller's request.
    FontDescription r = *request;
    std::memset(r.face, 0, sizeof r.face);
    r.words[fontword::family] = default_family;
    const int32_t k = get_fam(entry.data(), size32(entry.size()), generic ? 1 : 0);
    int32_t index = k, variant = 0;
    if (k >= 1) {
      r.words[fontword::family] = k;
    } else if (k == -2 || k == -3) {
      index = kRelativeFamily;
      variant = k == -2 ? 1 : 2;
      if (generic) r.words[fontword::family] = kRelativeFamily;
    } else if (generic) {
      // The first walk has already tried this entry as a face name.
      continue;
    } else {
      // At most kFaceNameRoom - 1 bytes are copied, so the cleared field keeps its closing zero.
      std::memcpy(r.face, entry.data(), entry.size() < kFaceNameRoom - 1 ? entry.size() : kFaceNameRoom - 1);
    }
    if (DeviceFont* font = try_font(g, r)) {
      *request = r;
      f->family_index = index >= 1 ? index : -1;
      f->variant = variant;
      return font;
    }
  }
  return nullptr;
}

bool is_none(std::string_view list) {
  return list.size() == 4 && upper_char(list[0]) == 'N' && upper_char(list[1]) == 'O' && upper_char(list[2]) == 'N' &&
         upper_char(list[3]) == 'E';
}
}  // namespace

// Gives the size in tenths of a point. A slot holding a pointer brings its own unit, other typed
// slots count as plain numbers, and an unset slot gives the fallback.
int32_t font_tenths(PageGlobals* g, const AttributeItem& size, int32_t fallback) {
  double value = 0;
  int32_t unit = lunit::none;
  if ((size.type == ty::pointer || size.type == ty::v64) && size.v.ptr) {
    SizeRecord record;
    std::memcpy(&record, size.v.ptr, sizeof record);
    value = record.value;
    unit = record.unit;
  } else if (size.type) {
    value = gen_slot_int(size);
  } else {
    return fallback;
  }
  // A plain number is a step on a linear scale: 3 with relative_size 100 gives (4.5 + 6.5) * 100 /
  // 10 = 110.
  if (unit == lunit::none) return to_units((1.5 * value + 6.5) * g->relative_size / 10);
  const double units = resolve_size(g, LengthValue{value, unit, nullptr}, 0);
  // An inch has 72.27 points, hence 722.7 tenths: 300 units at 600 to the inch give 361.35,
  // rounded to 361.
  return to_units(std::floor(units * 722.7 / (g->res_mean > 0 ? g->res_mean : 1) + 0.5));
}

// Later calls return the same record, which the page globals keep. It is stored only after every
// step has succeeded, so a failure frees the parts and the next call tries again. The first call
// also fills the default colours.
FontData* default_font_of(PageGlobals* g, Status* status) {
  if (status) *status = 0;
  if (g->default_font) return static_cast<FontData*>(g->default_font);
  auto* f = static_cast<FontData*>(pool_alloc(g->pool, sizeof(FontData)));
  if (!f) {
    if (status) *status = st::reported;
    return nullptr;
  }
  f->family_index = -1;
  Status s = yugstat(device_of(g), &f->request, g->default_colours);
  if (!failed(s)) s = yugdgtf(device_of(g), &f->request, &f->handle);
  if (!failed(s)) s = metrics(g, f);
  if (failed(s)) {
    if (f->handle) yugdfrf(device_of(g), f->handle);
    free_gen_string(g->pool, &f->name);
    pool_free(g->pool, f);
    if (status) *status = st::reported;
    return nullptr;
  }
  g->default_font = f;
  return f;
}

Status resolve_font(PageGlobals* g, AttributeItem* record, FontData* f) {
  Status s = 0;
  FontData* base = default_font_of(g, &s);
  if (!base) return failed(s) ? s : st::reported;
  std::memset(f, 0, sizeof *f);
  f->family_index = -1;
  if (!record) {
    // The default: its request and device font, which the page globals keep.
    const GenString name{};
    *f = *base;
    // The copied struct still points at the base font's name and variants; both are cleared and
    // the name is copied, or free_font would release what the base still uses.
    f->name = name;
    std::memset(f->variants, 0, sizeof f->variants);
    f->not_owned = 1;
    append_gen_string(nullptr, g->pool, &f->name, base->name.text, base->name.length, kNoSplit, genflag::verbatim);
    return 0;
  }
  FontDescription request = base->request;
  request.words[fontword::size] = font_tenths(g, record[envslot::font_size], static_cast<int32_t>(request.words[fontword::size]));
  const int32_t codes[3] = {gen_slot_int(record[envslot::font_weight]), gen_slot_int(record[envslot::font_style]),
                            gen_slot_int(record[envslot::font_stretch])};
  // A code outside its table takes entry 0: weight code 5 gives 9, weight code 9 gives 4.
  request.words[fontword::weight] = kFontWeights[codes[0] >= 0 && codes[0] < 8 ? codes[0] : 0];
  request.words[fontword::style] = kFontStyles[codes[1] >= 0 && codes[1] < 3 ? codes[1] : 0];
  request.words[fontword::width] = kFontWidths[codes[2] >= 0 && codes[2] < 6 ? codes[2] : 0];
  const AttributeItem& families = record[envslot::font_family];
  const std::string_view list = families.type == ty::text ? families.text_view() : std::string_view{};
  DeviceFont* font = list.empty() ? nullptr : walk(g, list, &request, f, false);
  if (!font && !list.empty()) font = walk(g, list, &request, f, true);
  if (!font) {
    // The message is left out for an empty list and for a list that is just "none" in any letter
    // case.
    if (!list.empty() && !is_none(list)) xpmlog(kTable, kUnknownFamily, {std::string(list)});
    // The fallback drops face and family but keeps the size, weight, style and width asked for.
    std::memset(request.face, 0, sizeof request.face);
    request.words[fontword::family] = base->request.words[fontword::family];
    f->family_index = -1;
    s = yugdgtf(device_of(g), &request, &font);
    if (failed(s) || !font) {
      xprrlog(1, failed(s) ? s : st::reported);
      return st::reported;
    }
  }
  // The handle is stored before metrics runs, so free_font can release it if metrics fails.
  f->handle = font;
  f->request = request;
  return metrics(g, f);
}

// Clears the handle and variants as it goes, so a second call does not free them again.
void free_font(PageGlobals* g, FontData* f) {
  if (!f) return;
  auto* device = static_cast<PrinterDevice*>(g ? g->measuring_device : nullptr);
  for (DeviceFont*& v : f->variants) {
    // A variant may be the main handle itself, which must not be freed twice.
    if (v && v != f->handle) yugdfrf(device, v);
    v = nullptr;
  }
  if (!f->not_owned && f->handle) yugdfrf(device, f->handle);
  f->handle = nullptr;
  if (g) free_gen_string(g->pool, &f->name);
}
