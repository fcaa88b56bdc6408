// TEMPLATE.STYLE: restoring a style from its template stream. The base
// section comes first (the template base reads it); the style section follows
// (layout in yol/include/style_element.h); at its end a style template resolves the
// inheritance and references of its elements.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/persist/expression_strings.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/styles/style_internal.h"
#include "hostcm/tagged_stream.h"
#include "yol/core/tracing.h"

namespace {
constexpr int16_t kReplacementTag = 613;
constexpr int16_t kCountsTag = 628;
constexpr int16_t kRecordsTag = 622;
constexpr int16_t kEndTag = 614;
constexpr int16_t kAsParent = attr::parent;  // the id a parent is restored under
constexpr size_t kLongestLocation = 1024;
constexpr char kTextureMarker[] = "!TEXTURELOC";
constexpr size_t kTextureMarkerLength = sizeof kTextureMarker - 1;
constexpr char kRootMarker[] = "!QUVROOT";
constexpr size_t kRootMarkerLength = sizeof kRootMarker - 1;
// The fewest bytes one record takes in a stream: header, local byte, id.
constexpr int64_t kSmallestRecord = 5;

// True when a relative path climbs above the place it starts from.
bool climbs_out(std::string_view path) {
  int32_t depth = 0;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    i = j + 1;
  }
  return false;
}

// The location image texts that begin with "!TEXTURELOC" stand for: the
// TEXTURELOC option, where a leading "!QUVROOT" (any case) stands for the
// QUVROOT environment variable. Empty when the option is not set, or when
// what it names is too long or climbs out of QUVROOT.
std::string texture_location() {
  std::string option;
  if (failed(xoptcgt("TEXTURELOC", &option)) || option.size() > kLongestLocation) return {};
  if (option.size() < kRootMarkerLength || wzsteqn(option.data(), kRootMarkerLength, kRootMarker, kRootMarkerLength) != 1)
    return option;
  const char* root = std::getenv("QUVROOT");
  const std::string_view rest = std::string_view(option).substr(kRootMarkerLength);
  std::string location = root && std::strlen(root) <= kLongestLocation ? root : "";
  if (climbs_out(rest)) {
    host_log_warning("The TEXTURELOC location " + option + " leaves QUVROOT; no texture location is used.");
    return {};
  }
  location += rest;
  return location.size() <= kLongestLocation ? location : std::string();
}

struct Reader {
  Object* self;
  StyleData* d;
  TaggedCursor* cursor;
  StringTable* table;
  Object* manager;
  std::string location;
  bool location_known = false;
  int32_t static_count = 0, dynamic_count = 0;
  StyleAttribute* block = nullptr;  // the records the last 628 announced

  Status i16(int16_t* v) { return cursor->read_i16(v); }
  Status handle(StringHandle* h) {
    int16_t index = 0;
    Status s = i16(&index);
    return failed(s) ? s : yolrstr(table, h, index);
  }
  Status byte(uint8_t* v) { return cursor->read_byte(v); }
};

Status read_expression(Reader& r, StyleFunction* f) {
  int32_t total = 0, pieces = 0;
  Status s = r.cursor->read_i32(&total);
  if (!failed(s)) s = r.cursor->read_i32(&pieces);
  if (failed(s)) return s;
  if (total < 8 || total > r.cursor->remaining() || pieces < 0 || pieces > total) return st::stream_unreadable;
  auto* image = static_cast<uint8_t*>(pool_alloc(template_pool(r.self), total, poolflag::zero));
  if (!image) return st::out_of_memory;
  int32_t filled = 0;
  for (int32_t i = 0; i < pieces && !failed(s); ++i) {
    const uint8_t* bytes = nullptr;
    int32_t n = 0;
    s = r.cursor->read_counted_bytes(&bytes, &n);
    if (!failed(s) && n > total - filled) s = st::stream_unreadable;
    if (!failed(s)) std::memcpy(image + filled, bytes, static_cast<size_t>(n));
    filled += failed(s) ? 0 : n;
  }
  if (!failed(s) && filled != total) s = st::stream_unreadable;
  if (!failed(s)) s = xowrtget(template_pool(r.self), image + 4, total - 4, &f->expression);
  if (!failed(s)) s = yolswi(f->expression, r.table, 0);
  pool_free(template_pool(r.self), image);
  if (failed(s)) xprrlog(0, s);
  return s;
}

Status read_function(Reader& r, StyleFunction* f) {
  int16_t k = 0, unused = 0, sub_kind = 0;
  Status s = r.handle(&f->value);
  if (!failed(s)) s = r.i16(&k);
  if (!failed(s) && k >= 0) s = yolrstr(r.table, &f->ref_name, k);
  if (!failed(s)) s = r.i16(&unused);
  if (!failed(s)) s = r.i16(&sub_kind);
  if (failed(s)) return s;
  // -1 is the index of no name: a function value that names no attribute.
  f->ref_id = k < -1 ? -k : 0;
  f->sub_kind = sub_kind;
  return sub_kind == stysub::expression ? read_expression(r, f) : 0;
}

// A colour stored by name: resolved now, keeping the stored kind; a name no
// naming scheme knows becomes black of kind 99, with blanks for underscores.
void resolve_stored_colour(Reader& r, StyleColour* c) {
  const std::string name = style_text(c->name);
  if (name.empty()) return;
  const uint8_t kind = c->kind;
  if (style_lookup_colour(name.data(), size32(name.size()), c)) {
    c->kind = kind;
    return;
  }
  std::string shown = name;
  for (char& ch : shown)
    if (ch == '_') ch = ' ';
  if (shown != name) c->name = yolstxt(r.manager, shown.data(), size32(shown.size()));
  c->red = c->green = c->blue = 0;
  c->kind = kColourUnknown;
}

Status read_colour(Reader& r, StyleColour* c) {
  int16_t kind = 0;
  Status s = r.handle(&c->name);
  if (!failed(s)) s = r.i16(&kind);
  if (failed(s)) return s;
  if (kind < 0 || kind > 255) return st::stream_unreadable;
  c->kind = static_cast<uint8_t>(kind);
  if (kind == kColourGiven || kind == kColourUnknown) {
    int16_t rgb[3] = {};
    for (int i = 0; i < 3 && !failed(s); ++i) s = r.i16(&rgb[i]);
    if (failed(s)) return s;
    for (int16_t v : rgb)
      if (v < 0 || v > 255) return st::stream_unreadable;
    c->red = static_cast<uint8_t>(rgb[0]);
    c->green = static_cast<uint8_t>(rgb[1]);
    c->blue = static_cast<uint8_t>(rgb[2]);
  } else {
    resolve_stored_colour(r, c);
  }
  if (c->kind < kColourUnknown) style_colour_text(c);
  return 0;
}

Status read_font(Reader& r, StyleFont* f) {
  int16_t unit = 0, weight = 0, style = 0, width = 0;
  Status s = r.handle(&f->face);
  if (!failed(s)) s = r.handle(&f->second);
  if (!failed(s)) s = r.cursor->read_double(&f->size);
  if (!failed(s)) s = r.i16(&unit);
  if (!failed(s)) s = r.i16(&weight);
  if (!failed(s)) s = r.i16(&style);
  if (!failed(s)) s = r.i16(&width);
  if (failed(s)) return s;
  f->unit = unit, f->weight = weight, f->style = style, f->width = width;
  yolsraw(r.manager, f->face, &f->face_raw, &f->face_length);
  return 0;
}

// An image text that begins with "!TEXTURELOC" gets the texture location in
// place of the marker. The rest must stay inside that location; with no
// location it becomes a relative location (its leading separator dropped).
Status texture_text(Reader& r, StyleAttribute* rec) {
  StyleText* t = &rec->value.text;
  const std::string text = style_text(t->text);
  if (text.compare(0, kTextureMarkerLength, kTextureMarker) != 0) return 0;
  if (!r.location_known) {
    r.location = texture_location();
    r.location_known = true;
  }
  std::string_view rest = std::string_view(text).substr(kTextureMarkerLength);
  if (climbs_out(rest)) {
    host_log_warning("The image location " + text + " leaves the texture location; it is not used.");
    rec->invalid = 1;
    return 0;
  }
  if (r.location.empty() && !rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const std::string made = r.location + std::string(rest);
  t->text = made.empty() ? nullptr : yolstxt(r.manager, made.data(), size32(made.size()));
  return 0;
}

Status read_text(Reader& r, StyleAttribute* rec) {
  StyleText* t = &rec->value.text;
  Status s = r.handle(&t->text);
  if (!failed(s)) s = r.byte(&t->flag);
  if (!failed(s)) s = texture_text(r, rec);
  if (!failed(s)) yolsraw(r.manager, t->text, &t->raw, &t->length);
  return s;
}

Status read_value(Reader& r, StyleAttribute* rec) {
  int16_t v = 0;
  switch (rec->type) {
    case stytype::function: return read_function(r, &rec->value.function);
    case stytype::colour: return read_colour(r, &rec->value.colour);
    case stytype::font: return read_font(r, &rec->value.font);
    case stytype::dimension: {
      Status s = r.cursor->read_double(&rec->value.dimension.value);
      if (!failed(s)) s = r.handle(&rec->value.dimension.number);
      if (!failed(s)) s = r.i16(&v);
      rec->value.dimension.unit = v;
      return s;
    }
    case stytype::text: return read_text(r, rec);
    case stytype::on_off:
    case stytype::justify: {
      Status s = r.i16(&v);
      rec->value.number = v;
      return s;
    }
    case stytype::weight:
    case stytype::style:
    case stytype::width: {
      Status s = r.i16(&v);
      int32_t* field = rec->type == stytype::weight  ? &rec->value.font.weight
                       : rec->type == stytype::style ? &rec->value.font.style
                                                     : &rec->value.font.width;
      *field = v;
      return s;
    }
    case stytype::formatted: return r.handle(&rec->value.format);
    default: return 0;
  }
}

Status read_record(Reader& r, StyleAttribute* rec) {
  int16_t header = 0, id = 0;
  Status s = r.i16(&header);
  if (!failed(s)) s = r.byte(&rec->local);
  if (!failed(s)) s = r.i16(&id);
  if (failed(s)) return s;
  if (header < 0) {
    rec->type = -int32_t{header};
    s = yolrstr(r.table, &rec->name, id);
  } else {
    rec->type = header;
    rec->id = id;
  }
  return failed(s) ? s : read_value(r, rec);
}

Status read_counts(Reader& r) {
  int32_t unused = 0;
  Status s = r.cursor->read_i32(&r.static_count);
  if (!failed(s)) s = r.cursor->read_i32(&r.dynamic_count);
  if (!failed(s)) s = r.cursor->read_i32(&unused);
  if (failed(s)) return s;
  const int64_t total = int64_t{r.static_count} + r.dynamic_count;
  if (r.static_count < 0 || r.dynamic_count < 0 || total * kSmallestRecord > r.cursor->remaining())
    return st::stream_unreadable;
  r.block = total > 0 ? style_new_records(r.self, static_cast<int32_t>(total)) : nullptr;
  return total > 0 && !r.block ? st::out_of_memory : 0;
}

// Links n records of the block in front of a list, in block order.
void link_front(StyleAttribute** list, StyleAttribute* first, int32_t n) {
  if (n <= 0) return;
  for (int32_t i = 0; i + 1 < n; ++i) first[i].next = &first[i + 1];
  first[n - 1].next = *list;
  *list = first;
}

Status read_records(Reader& r) {
  // A 622 reads the records of the 628 before it, once.
  if (!r.block) return st::stream_unreadable;
  StyleAttribute* block = r.block;
  r.block = nullptr;
  link_front(&r.d->static_list, block, r.static_count);
  link_front(&r.d->dynamic_list, block + r.static_count, r.dynamic_count);
  r.d->static_count += r.static_count;
  Status s = 0;
  for (int32_t i = 0; i < r.static_count + r.dynamic_count && !failed(s); ++i) s = read_record(r, &block[i]);
  return s;
}

Status read_style_section(Reader& r, bool* unknown_tag) {
  for (;;) {
    int16_t tag = 0;
    Status s = r.i16(&tag);
    if (failed(s)) return s;
    switch (tag) {
      case kReplacementTag: {
        int64_t version = 0;
        s = r.cursor->read_i64(&version);
        if (!failed(s)) s = r.cursor->read_i32(&r.d->replacement);
        break;
      }
      case tag::from_name: s = r.handle(&r.d->from_name); break;
      case kCountsTag: s = read_counts(r); break;
      case kRecordsTag: s = read_records(r); break;
      case kEndTag: return 0;
      default: *unknown_tag = true; return st::stream_unreadable;
    }
    if (failed(s)) return s;
  }
}

// The end of the style section: a style template resolves its elements; a
// lone style with the self-inheritance switch resolves its own from name.
Status resolve_after_restore(Object* self, StyleData* d, int16_t asked_as, Object* manager) {
  if (asked_as != kAsParent && d->base.object_list && !d->static_list) {
    Status s = style_pinherit(self, self);
    const bool editing = d->base.yol.trace && (*d->base.yol.trace & trace::edit_restore);
    if (!failed(s) && !editing) style_reference(self, self, manager);
    return s;
  }
  if (flag_bit(d->base.flags, kSelfInheritBit)) return style_inherit(self, self, self, 0);
  return 0;
}
}  // namespace

Status style_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  StyleData* d = style_data(self);
  if (!failed(s) && (count < 2 || !d || !items[0].v.ptr)) s = st::stream_unreadable;
  if (!failed(s)) {
    auto* table = static_cast<StringTable*>(items[1].v.ptr);
    Reader r{self, d, static_cast<TaggedCursor*>(items[0].v.ptr), table,
             string_table_valid(table) ? table->owner : style_string_manager(self)};
    d->restored = 1;
    bool unknown_tag = false;
    s = read_style_section(r, &unknown_tag);
    // An unknown tag still lets the style resolve; a failed read does not.
    if (!failed(s) || unknown_tag) {
      const Status resolved = resolve_after_restore(self, d, count > 3 ? items[3].id : 0, r.manager);
      if (!failed(s)) s = resolved;
    }
  }
  trace.exit();
  return tagged_read_result(s);
}
