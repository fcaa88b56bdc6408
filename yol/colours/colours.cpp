// Colour names to colours: the entry points, the task's name cache and the
// user colours of the registry.
#include "yol/colours/colours.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/assert.h"
#include "host/core/anchor.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"

namespace {
constexpr std::string_view kCacheName = "__CCH_GRAPH";
constexpr std::string_view kColourKey = "COLORNAMES";
constexpr std::string_view kActiveValue = "ACTIVE";
constexpr int32_t kLongestTableName = 255;

// One name asked for in this task: the registry's answer for it and the alias
// it can also be asked by.
struct CacheEntry {
  std::string name;          // as asked
  ColourRecord saved{};      // type 7 with the bytes for a user colour
  int32_t form = 0;          // 11 for a user colour, else 0
  char alias[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

struct ColourCache {
  std::vector<CacheEntry> entries;
};

std::string_view without_trailing_blanks(const char* text, int32_t length) {
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
  return std::string_view(text, static_cast<size_t>(length));
}

// The task's cache: the named value holds the handle of the resource whose
// exit handler releases it.
ColourCache* task_cache() {
  TaskContext* context = host_current_context();
  if (!context) return nullptr;
  int64_t handle = 0;
  if (!failed(xytngl(context, 1, kCacheName.data(), size32(kCacheName.size()), &handle)))
    return static_cast<ColourCache*>(wtrsdata(context, static_cast<int32_t>(handle)));
  auto* cache = new ColourCache;
  cache->entries.emplace_back();  // the first, empty entry
  int32_t resource = 0;
  if (failed(wtrscrt(context, &resource, cache, ggcchln)) ||
      failed(xytnsl(context, 1, kCacheName.data(), size32(kCacheName.size()), resource))) {
    if (resource != 0) wtrsdel(context, resource);
    delete cache;
    return nullptr;
  }
  return cache;
}

const CacheEntry* cached(const ColourCache& cache, const char* name, int32_t length, const char* upper) {
  for (const auto& e : cache.entries) {
    if (wzstcom(e.name.data(), size32(e.name.size()), name, length) == 0 ||
        wzstcom(e.alias, sizeof e.alias, upper, length) == 0)
      return &e;
  }
  return nullptr;
}

// The text value ACTIVE of COLORNAMES: the name of the active table's key.
bool active_table(RegKey colours, std::string* table) {
  char buffer[kLongestTableName];
  int32_t length = 0, kind = 0;
  Status s = xaaqval(colours, kActiveValue.data(), size32(kActiveValue.size()), buffer,
                     sizeof buffer, &length, &kind);
  if (failed(s) || kind != reg_kind::text) return false;
  *table = std::string(without_trailing_blanks(buffer, length));
  return !table->empty();
}

// The user colour of a name in the active table: a binary value of three bytes.
bool user_colour(const char* name, int32_t length, uint8_t rgb[3]) {
  std::string_view value = without_trailing_blanks(name, length);
  if (value.empty()) return false;
  RegKey colours = 0, table = 0;
  if (failed(xaaopen(host_current_context(), 0, kColourKey.data(), size32(kColourKey.size()), &colours)))
    return false;
  std::string table_name;
  bool found = false;
  if (active_table(colours, &table_name) &&
      !failed(xaaopen(host_current_context(), colours, table_name.data(), size32(table_name.size()),
                      &table))) {
    uint8_t bytes[4];
    int32_t got = 0, kind = 0;
    Status s = xaaqval(table, value.data(), size32(value.size()), bytes, sizeof bytes, &got, &kind);
    found = !failed(s) && kind == reg_kind::binary && got == 3;
    if (found) std::memcpy(rgb, bytes, 3);
    xaaclos(table);
  }
  xaaclos(colours);
  return found;
}

// The alias of a new entry: a short user colour's name, a longer one's "CX"
// code, "CXINVD" and the entry's position for any other name.
void make_alias(CacheEntry* e, const char* upper, int32_t length, size_t position) {
  std::string_view name = without_trailing_blanks(upper, length);
  char alias[9];
  if (e->form == colour_form::user && name.size() <= 8) {
    std::memcpy(e->alias, name.data(), name.size());
    return;
  }
  if (e->form == colour_form::user) {
    std::array<uint8_t, 3> bytes = colour_bytes(e->saved);
    alias[0] = 'C';
    alias[1] = 'X';
    wzfmhc(bytes.data(), 3, alias + 2, 6);
  } else {
    const int written = std::snprintf(alias, sizeof alias, "CXINVD%02u", static_cast<unsigned>(position % 100));
    YOL_ASSERT(written == 8);  // the position's two digits fill the alias
  }
  std::memcpy(e->alias, alias, 8);
}

const CacheEntry& add_entry(ColourCache* cache, const char* name, int32_t length, const char* upper) {
  CacheEntry e;
  e.name.assign(name, static_cast<size_t>(length));
  uint8_t rgb[3];
  if (user_colour(name, length, rgb)) {
    e.form = colour_form::user;
    e.saved.type = colour_space::rgb_bytes;
    set_colour_bytes(&e.saved, rgb[0], rgb[1], rgb[2]);
  }
  make_alias(&e, upper, length, cache->entries.size());
  cache->entries.push_back(std::move(e));
  return cache->entries.back();
}

bool all_hex(const char* text, int32_t count) { return gdcvhex(text, count) >= 0; }

double pair(const char* text) { return static_cast<double>(gdcvhex(text, 2)) / 255.0; }

int32_t gray_form(const char* u, int32_t n) {
  if (n < 6 || u[4] == ' ') return -1;
  bool gray = std::memcmp(u, "GRAY", 4) == 0 || std::memcmp(u, "GREY", 4) == 0;
  if (!gray || (n >= 7 && (std::memcmp(u, "GRAYISH", 7) == 0 || std::memcmp(u, "GREYISH", 7) == 0))) return -1;
  return all_hex(u + 4, 2) ? colour_form::gray : colour_form::none;
}

// The numeric forms, by the name's length and first letters; -1 when the name
// has none of their shapes.
int32_t numeric_form(const char* u, int32_t n) {
  if (n == 8 && all_hex(u, 8)) return colour_form::cmyk;
  if (n == 8 && u[0] == 'C' && u[1] == 'X') return all_hex(u + 2, 6) ? colour_form::cx : colour_form::none;
  if (n == 8 && u[0] == 'H') return all_hex(u + 1, 7) ? colour_form::hls : colour_form::none;
  if (n == 7 && u[0] == '#') return all_hex(u + 1, 6) ? colour_form::hash : colour_form::none;
  return gray_form(u, n);
}

// Recognises an upper-cased name; the naming system's reading turns its "-"
// and "_" into blanks in place, for the readings after it. *id gets what the
// form's colour needs.
int32_t recognise(char* u, int32_t n, int32_t* id) {
  int32_t form = numeric_form(u, n);
  if (form >= 0) return form;
  if (is_DM_clr(u, n, id)) return colour_form::display_manager;
  if (is_BASIC_clr(u, n, id)) return colour_form::basic;
  if (is_CNS_clr(u, n, id)) return colour_form::cns;
  if (is_VORPELD_clr(u, n, id)) return colour_form::vorpeld;
  if (n == 8 && u[0] == 'V' && all_hex(u + 1, 7)) return colour_form::hsv;
  return colour_form::none;
}

// The colour of a recognised name in its form's own space.
void form_colour(int32_t form, const char* u, int32_t id, const CacheEntry* entry, ColourRecord* w) {
  switch (form) {
    case colour_form::cx: set_colour(w, colour_space::rgb, pair(u + 2), pair(u + 4), pair(u + 6)); break;
    case colour_form::hash: set_colour(w, colour_space::rgb, pair(u + 1), pair(u + 3), pair(u + 5)); break;
    case colour_form::hls:
      set_colour(w, colour_space::hls, static_cast<double>(gdcvhex(u + 1, 3) % 360), pair(u + 4), pair(u + 6));
      break;
    case colour_form::hsv:
      set_colour(w, colour_space::hsv, static_cast<double>(gdcvhex(u + 1, 3) % 360), pair(u + 4), pair(u + 6));
      break;
    case colour_form::gray: set_colour(w, colour_space::gray, pair(u + 4), 0, 0); break;
    case colour_form::cmyk:
      set_colour(w, colour_space::cmyk, pair(u), pair(u + 2), pair(u + 4));
      w->c[3] = pair(u + 6);
      break;
    case colour_form::cns: CNS_id2clr(id, w); break;
    case colour_form::display_manager: DM_id2clr(id, w); break;
    case colour_form::basic: BASIC_id2clr(id, w); break;
    case colour_form::vorpeld: VORPELD_id2clr(id, w); break;
    case colour_form::user: {
      std::array<uint8_t, 3> b = colour_bytes(entry->saved);
      set_colour(w, colour_space::rgb, b[0] / 255.0, b[1] / 255.0, b[2] / 255.0);
      break;
    }
    default: set_colour(w, colour_space::rgb, 0.5, 0.5, 0.5); break;
  }
}

void to_rgb(ColourRecord* w) {
  switch (w->type) {
    case colour_space::cmyk: cmyk2rgb(w); break;
    case colour_space::hls: hls2rgb(w); break;
    case colour_space::hsv: hsv2rgb(w); break;
    case colour_space::gray: gray2rgb(w); break;
    default: break;
  }
}

// Converts the colour to the asked space by way of RGB; a space outside 0..7
// gets RGB.
void to_space(int32_t asked, ColourRecord* w, const char* u, int32_t n) {
  if (asked == w->type) return;
  to_rgb(w);
  switch (asked) {
    case colour_space::cmy: rgb2cmy(w); break;
    case colour_space::cmyk: rgb2cmyk(w); break;
    case colour_space::hls: rgb2hls(w); break;
    case colour_space::hsv:
    case colour_space::hsv2: rgb2hsv(w); break;
    case colour_space::gray: rgb2gray(w, u, n); break;
    case colour_space::rgb_bytes: {
      auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
      set_colour_bytes(w, byte(w->c[0]), byte(w->c[1]), byte(w->c[2]));
      w->type = colour_space::rgb_bytes;
      break;
    }
    default: break;
  }
}

void warn_long_name(const char* name) {
  host_log_warning("A colour name longer than " + std::to_string(kLongestColourName) +
                   " characters is not a colour: " + std::string(name, 20) + "...");
}
}  // namespace

int32_t ggcolor(const char* name, int32_t length, ColourRecord* record, int32_t) {
  if (!name || length < 0) return colour_form::none;
  if (length > kLongestColourName) {
    warn_long_name(name);
    return colour_form::none;
  }
  char upper[kLongestColourName];
  const uint8_t* up = host_anchor()->upper;
  for (int32_t i = 0; i < length; ++i) upper[i] = static_cast<char>(up[static_cast<uint8_t>(name[i])]);
  ColourCache* cache = task_cache();
  if (!cache) return colour_form::none;
  const CacheEntry* entry = cached(*cache, name, length, upper);
  if (!entry) entry = &add_entry(cache, name, length, upper);
  int32_t id = 0;
  int32_t form = entry->form == colour_form::user ? colour_form::user : recognise(upper, length, &id);
  if (!record) return form;
  ColourRecord w{};
  w.black_generation = record->black_generation;
  form_colour(form, upper, id, entry, &w);
  to_space(record->type, &w, upper, length);
  std::memcpy(record->c, w.c, sizeof w.c);
  return form;
}

int32_t getcolor(const char* name, int32_t length, ColourBytes* out) {
  ColourRecord r{};
  r.type = colour_space::rgb_bytes;
  int32_t form = ggcolor(name, length, &r, 0);
  if (form != colour_form::none && out) {
    std::array<uint8_t, 3> b = colour_bytes(r);
    out->red = b[0];
    out->green = b[1];
    out->blue = b[2];
  }
  return form;
}

int32_t regcolor(const char* name, int32_t length, ColourRecord* record) {
  uint8_t rgb[3];
  if (!name || length < 0 || length > kLongestColourName || !user_colour(name, length, rgb)) return 0;
  if (record) {
    record->type = colour_space::rgb_bytes;
    set_colour_bytes(record, rgb[0], rgb[1], rgb[2]);
  }
  return 1;
}

void ggcchln(TaskContext* context, int32_t handle) { delete static_cast<ColourCache*>(wtrsdata(context, handle)); }
