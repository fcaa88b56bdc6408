// TEMPLATE.STYLE: what destinations ask of a resolved style element. They get
// attribute values in AttributeItems of simple types (`export_style`), an
// independent copy to change per value (`duplicate`), and a readable listing
// (`inspect`).
//
// Exporting never changes the style's attributes: a function value resolved
// against another style is exported from the record it finds, and a macro
// variable's value is parsed into a record of the caller's string set (or,
// without one, into the attribute's own scratch record, which the next export
// of that attribute overwrites).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "yol/strings/format_specs.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_services.h"
#include "yol/styles/style_internal.h"
#include "yol/core/tracing.h"

namespace {
constexpr Status kTooFewItems = st::make(0x80008021u);
constexpr int32_t kSymbolScope = 78;
constexpr int32_t kDeepestFunction = 8;  // function values resolving to function values

// What stays the same while one export call resolves its values: a lookup that moves on to an
// element of another style still uses this self, against and set.
struct ExportCall {
  Object* self;
  StyleData* d;
  Object* against;  // item 380: the style sub-kind 1 values are resolved in
  StringSet* set;   // the caller's string set, or null
};

const StyleAttribute* usable(ExportCall& c, StyleAttribute* r, int32_t id, int32_t depth);

// A function value of sub-kind 1: the attribute of an element of the style
// given by item 380.
const StyleAttribute* from_other_style(ExportCall& c, const StyleAttribute* r, int32_t depth) {
  // f.value is the key of the element in the other template. A missing template, element or
  // attribute gives null, which export_items treats like any missing value.
  const StyleFunction& f = r->value.function;
  TemplateData* t = c.against ? template_data(c.against) : nullptr;
  ElementEntry* e = t ? template_find_object(t, f.value) : nullptr;
  StyleData* ed = e ? style_data(e->inline_area.reference.object) : nullptr;
  if (!ed) return nullptr;
  StyleAttribute* found = f.ref_id && style_resolved(ed) ? style_find_id(ed, f.ref_id) : style_find_name(ed, f.ref_name);
  // The id of the referring attribute goes along, so a macro variable at the end of the chain is
  // parsed as that attribute. The depth grows by one per hop, which ends the search when two
  // attributes refer to each other.
  return found ? usable(c, found, r->id, depth + 1) : nullptr;
}

// The scratch record a macro variable's value is parsed into.
StyleAttribute* scratch_record(ExportCall& c, StyleAttribute* r) {
  if (c.set) {
    void* memory = nullptr;
    int32_t size = static_cast<int32_t>(sizeof(StyleAttribute));
    // The size is checked again after the call; a failed or short answer falls through to the
    // attribute's own record.
    if (!failed(yolsmem(1, c.set, &memory, &size, 1)) && size >= static_cast<int32_t>(sizeof(StyleAttribute)))
      return static_cast<StyleAttribute*>(memory);
  }
  // Allocated once per attribute and then kept, so repeated exports do not grow the pool.
  if (!r->scratch)
    r->scratch = static_cast<StyleAttribute*>(pool_alloc(template_pool(c.self), sizeof(StyleAttribute)));
  return r->scratch;
}

const StyleAttribute* from_macro_variable(ExportCall& c, StyleAttribute* r, int32_t id) {
  const std::string name = style_text(r->value.function.value);
  char* value = nullptr;
  int32_t length = 0;
  if (name.empty() || failed(xjsymgc(xtanch(), name.data(), size32(name.size()), &value, &length,
                                     kSymbolScope))) {
    xpmlog(kStyleMessages, 72, {name});
    return nullptr;
  }
  StyleAttribute* scratch = scratch_record(c, r);
  int32_t not_understood = 1;
  if (scratch) {
    // The record may be fresh pool memory or hold the previous export's value, so it is cleared.
    // The id is set before parsing because the parser learns the attribute from the record.
    std::memset(scratch, 0, sizeof *scratch);
    scratch->id = id;
    not_understood = style_parse_text(style_string_manager(c.self), scratch, value, length);
  }
  // The value is released with or without a scratch record, and not before the parser has read it.
  xjsymfr(value);
  return scratch && !not_understood ? scratch : nullptr;
}

// The record whose value an attribute exports, or null when it has none.
const StyleAttribute* usable(ExportCall& c, StyleAttribute* r, int32_t id, int32_t depth) {
  // Depth starts at 0, so a chain may reach depth 8 and is cut at 9. A record of type none passes
  // through here and is refused by convert.
  if (!r || r->invalid || depth > kDeepestFunction) return nullptr;
  if (r->type != stytype::function) return r;
  switch (r->value.function.sub_kind) {
    case stysub::other: return from_other_style(c, r, depth);
    case stysub::symget: return from_macro_variable(c, r, id);
    case stysub::registry: xpmlog(kStyleMessages, 219, {style_attribute_name(id)}); return nullptr;
    default: return nullptr;
  }
}

// The item points into the record itself and nothing is copied: it is good as long as the record
// lives, and writing through it would change the record.
void put_address(AttributeItem& it, const void* address) {
  it.type = ty::v64;
  it.v.ptr = const_cast<void*>(address);
}

void put_i32(AttributeItem& it, int32_t value) {
  it.type = ty::i32;
  it.v.i32 = value;
}

// Raw text wins over the handle and is passed by address. A handle left in the item is expanded
// later by expand_handles if the caller gave a string set.
void put_text(AttributeItem& it, StringHandle handle, const char* raw, int32_t length) {
  if (raw && length > 0) {
    it.type = ty::text;
    it.v.counted.cap = 0;
    // The length field holds 16 bits: 70000 bytes are passed as 65535, where a plain cast would
    // give 4464.
    it.v.counted.len = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    it.p.text = raw;
  } else {
    it.type = ty::handle;
    it.v.ptr = handle;
  }
}

bool convert(const StyleAttribute* r, AttributeItem& it) {
  switch (r->type) {
    case stytype::colour: put_address(it, &r->value.colour); return true;
    case stytype::font: put_address(it, &r->value.font); return true;
    case stytype::dimension: put_address(it, &r->value.dimension); return true;
    case stytype::text: put_text(it, r->value.text.text, r->value.text.raw, r->value.text.length); return true;
    case stytype::on_off: put_i32(it, r->value.number); return true;
    case stytype::justify:
      it.type = ty::byte;
      it.v.b = static_cast<int8_t>(r->value.number);
      return true;
    case stytype::weight: put_i32(it, r->value.font.weight); return true;
    case stytype::style: put_i32(it, r->value.font.style); return true;
    case stytype::width: put_i32(it, r->value.font.width); return true;
    default: return false;
  }
}

// A part of the element's font, for an element without its own value.
bool font_part(const StyleAttribute* font, AttributeItem& it) {
  const StyleFont& f = font->value.font;
  switch (it.id) {
    case attr::font_face: put_text(it, f.face, f.face_raw, f.face_length); return true;
    // property_value reads this address as a StyleDimension, so the size and unit in StyleFont
    // must keep that layout.
    case attr::font_size: put_address(it, &f.size); return true;
    case attr::font_width: put_i32(it, f.width); return true;
    case attr::font_weight: put_i32(it, f.weight); return true;
    case attr::font_style: put_i32(it, f.style); return true;
    default: return false;
  }
}

// Expands the string handles of the items into the caller's string set.
void expand_handles(Object* manager, AttributeItem* list, int32_t n) {
  bool any = false;
  for (int32_t i = 1; i < n; ++i) any |= list[i].type == ty::handle && list[i].status == 0;
  if (!any || !manager) return;
  // Item 0 holds the string set; this id asks get_string to expand the whole list into it. After a
  // successful call the id is 0 again.
  list[0].id = attr::all_into_set;
  if (!failed(wobmth(manager, nullptr, sel::get_string, n, list))) list[0].id = 0;
}

Status export_items(ExportCall& c, AttributeItem* list, int32_t n) {
  StyleAttribute* font_record = style_find_id(c.d, attr::font);
  const StyleAttribute* font = usable(c, font_record, attr::font, 0);
  // A function value can lead to a record of another type, which has no font to take parts from.
  if (font && font->type != stytype::font) font = nullptr;
  for (int32_t i = 1; i < n; ++i) {
    AttributeItem& it = list[i];
    it.status = 0;
    if (it.id == 0) continue;
    StyleAttribute* r = it.id == attr::font ? font_record : style_find_id(c.d, it.id);
    const StyleAttribute* value = it.id == attr::font ? font : usable(c, r, it.id, 0);
    if (value && convert(value, it)) continue;
    // An element with no font_weight of its own but a font of weight 700 exports 700 here, with
    // status 0.
    if (font && font_part(font, it)) continue;
    // Missing values are reported per item; the function itself answers 0 in every case.
    it.status = r && r->type == stytype::none ? stystatus::set_to_none : stystatus::no_value;
  }
  if (c.set) expand_handles(style_string_manager(c.self), list, n);
  return 0;
}

// ---- duplicate ----
// Duplicates the style elements of an object index (left subtree, right
// subtree, node) and attaches each copy to the copy by the same name.
Status duplicate_objects(TreeNode* t, Object* copy, int32_t depth) {
  if (!t || depth > 128) return 0;
  Status s = duplicate_objects(t->left, copy, depth + 1);
  if (!failed(s)) s = duplicate_objects(t->right, copy, depth + 1);
  if (failed(s)) return s;
  const auto* node = reinterpret_cast<const IndexNode*>(t);
  Object* o = node->entry ? node->entry->inline_area.reference.object : nullptr;
  if (!o || !style_data(o)) return s;
  // No copy_objects item goes along, so style_duplicate copies the element's attributes but not
  // the objects below it.
  AttributeItem dup[2] = {item_obj_out(attr::positional), item_ptr(attr::copy_pool, o->pool)};
  s = send(o, sel::duplicate, dup);
  if (failed(s)) return s;
  AttributeItem attach[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, dup[0].v.obj)};
  attach[0].v.ptr = node->entry->item.v.ptr;
  return send(copy, sel::set_obj, attach);
}

// The copy's attributes: the resolved ones (own and inherited) as its own,
// then the value-dependent ones. Each step stops at its first failure; the
// answer is the status of the last operation.
Status fill_copy(Object* self, StyleData* d, Object* copy, bool with_objects) {
  Status s = 0;
  const StyleData* holder = style_index_holder(d);
  if (holder) style_walk(holder->id_index, [&](StyleIndexNode* node) { return s = style_store(copy, node->record); });
  if (with_objects) s = duplicate_objects(reinterpret_cast<TreeNode*>(template_data(self)->object_index), copy, 0);
  for (StyleAttribute* r = d->dynamic_list; r; r = r->next)
    if (failed(s = style_store(copy, r))) break;
  return s;
}

// ---- inspect ----
// The attributes an inspection lists, in its order (0: an empty slot).
constexpr int16_t kListed[] = {
    694,  695,  696,  697,  698,  699,  700,  703,  704,  676,  679,  3682, 984,  678,  871,  1827, 1859, 1860, 1861,
    1862, 2296, 2297, 551,  2332, 2924, 791,  809,  2930, 0,    0,    2892, 3189, 3434, 667,  673,  674,  675,  1581,
    683,  684,  686,  872,  690,  1799, 1800, 1801, 1802, 1858, 2198, 954,  2927, 1716, 1781, 1782, 427,  666,  668,
    669,  670,  2925, 2926, 2893, 2034, 1987, 2891, 3200, 3201, 3374, 104,  3373, 2079, 3577, 3578, 3579, 3580, 3585,
    3586, 3587, 3588, 1445, 3581, 3582, 3583, 3584, 273,  2343, 274,  2634, 702,  874,  875,  873,  691,  681,  685,
    687,  1798, 689,  1779, 1780, 1845, 2394, 2928, 0,    3372, 3635, 626,  0,    0,    0,    0,    0,    0,    0};
// Empty slots count too: they keep their places in the item array, and export_items and listing
// pass over them.
constexpr int32_t kListedCount = 114;
static_assert(sizeof kListed / sizeof kListed[0] == kListedCount);
constexpr size_t kListingSize = 32767;

// The table must follow the numbering of styunit, with wt as its last entry; a new unit needs its
// text here and the bound moved. Unit 1 gives "pt", and a number outside the range gives an empty
// text.
const char* unit_text(int32_t unit) {
  static const char* const kUnits[] = {"", "pt", "in", "cm", "px", "%", "mm", "spx", "ex", "em", "pc", "wt"};
  return unit >= 0 && unit <= styunit::wt ? kUnits[unit] : "";
}

// An exported item's value in the listing's property form.
std::string property_value(const AttributeItem& it) {
  char buffer[96];
  switch (it.type) {
    case ty::text: return "<var type='string'>" + std::string(it.text_view()) + "</var>\n";
    case ty::handle: return "<var type='string'>" + style_text(static_cast<StringHandle>(it.v.ptr)) + "</var>\n";
    case ty::i32: std::snprintf(buffer, sizeof buffer, "<var type='int'>%d</var>\n", it.v.i32); return buffer;
    case ty::byte: std::snprintf(buffer, sizeof buffer, "<var type='char'>%c</var>\n", it.v.b); return buffer;
    default: break;
  }
  if (it.type != ty::v64 || !it.v.ptr) return {};
  if (it.id == attr::font) {
    const auto* f = static_cast<const StyleFont*>(it.v.ptr);
    // The buffer starts with the blank between face and size: face Serif, size 10.5 and unit 1
    // give "Serif 10.5pt".
    std::snprintf(buffer, sizeof buffer, " %g%s", f->size, unit_text(f->unit));
    return "<var type='string'>" + style_text(f->face) + buffer + "</var>\n";
  }
  // A v64 item does not say what it points to, so the id decides: font, then colour, and a
  // dimension for the rest. A new kind that convert puts out by address needs its own case here.
  if (style_text_type(it.id) == stytype::colour) {
    const auto* c = static_cast<const StyleColour*>(it.v.ptr);
    return "<var type='string'>" + (c->text[0] ? std::string(c->text) : style_text(c->name)) + "</var>\n";
  }
  const auto* dim = static_cast<const StyleDimension*>(it.v.ptr);
  if (dim->value == kDimensionStar) return "<var type='string'>*</var>\n";
  std::snprintf(buffer, sizeof buffer, "<var type='string'>%g%s</var>\n", dim->value, unit_text(dim->unit));
  return buffer;
}

std::string listing(const AttributeItem* items) {
  std::string text;
  for (int32_t i = 1; i <= kListedCount; ++i) {
    const AttributeItem& it = items[i];
    if (!it.id || !it.type || it.status != 0) continue;
    const std::string entry =
        "<key><var type='string'>" + style_attribute_name(it.id) + "</var></key>\n" + property_value(it);
    // Entries go in whole or not at all, and the first that does not fit ends the listing: at
    // 32700 characters, one of 80 would make 32780.
    if (text.size() + entry.size() > kListingSize) break;
    text += entry;
  }
  return text;
}
}  // namespace

// Takes two forms: the items themselves, or a list in item 0 with the other style in item 1. In
// both, the first item of the resulting list holds the string set, possibly null, and the
// attributes start at the second. The plain form carries no other style, so values of sub-kind 1
// find nothing there.
Status style_export_style(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ExportCall c{self, style_data(self), nullptr, nullptr};
  AttributeItem* list = items;
  int32_t n = count;
  if (count >= 1 && items[0].type == ty::list) {
    list = items[0].p.items;
    n = list ? items[0].v.counted.len : 0;
    if (count > 1 && items[1].id == attr::against && items[1].type == ty::object) c.against = items[1].v.obj;
  }
  Status s = 0;
  if (count < 2 || n < 2 || !c.d) {
    wrmksub({style_element_name(self), "export_style"});
    s = kTooFewItems;
  } else {
    c.set = static_cast<StringSet*>(list[0].v.ptr);
    s = export_items(c, list, n);
  }
  trace.exit();
  return s;
}

Status style_duplicate(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  StyleData* d = style_data(self);
  Status s = count < 1 || !d ? st::bad_item : 0;
  if (!failed(s)) {
    Pool* pool = template_pool(self);
    bool with_objects = false;
    for (int32_t i = 1; i < count; ++i) {
      if (items[i].id == attr::copy_pool && items[i].v.ptr) pool = static_cast<Pool*>(items[i].v.ptr);
      if (items[i].id == attr::copy_objects) with_objects = items[i].p.flag != 0;
    }
    items[0] = item_obj_out(attr::positional);
    AttributeItem made[2] = {item_obj_out(attr::positional), item_ptr(attr::pool, pool)};
    // The object is made through the class of self, so the copy of a subclass object belongs to
    // that subclass.
    s = call_fixed(self->cls->class_object, self->cls, sel::new_, 2, made);
    Object* copy = failed(s) ? nullptr : made[0].v.obj;
    if (copy) {
      items[0].v.obj = copy;
      // The copy shares the name handle and the string manager with the original. It is already in
      // item 0 at this point and stays there even if filling it fails.
      template_data(copy)->name = d->base.name;
      template_data(copy)->string_manager = d->base.string_manager;
      s = fill_copy(self, d, copy, with_objects);
    }
  }
  trace.exit();
  return s;
}

// Exports the listed attributes into a temporary string set, turns them into one text and hands
// that to the parent's inspect as the listing item. The answer is 0 in every case; success shows
// only in items[0], which then holds the parent's text.
Status style_inspect(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  Object* manager = yolgsm();
  AttributeItem set_item = item_of(attr::positional, 0);
  if (count >= 1 && manager && !failed(send(manager, sel::string_set, set_item)) && set_item.v.ptr) {
    AttributeItem asked[kListedCount + 1];
    asked[0] = item_ptr(attr::positional, set_item.v.ptr);
    for (int32_t i = 0; i < kListedCount; ++i) asked[i + 1] = item_of(kListed[i], 0);
    // The status is not looked at: items the export leaves unfilled keep type 0, and listing
    // leaves them out.
    wobmth(self, nullptr, sel::export_style, kListedCount + 1, asked);
    const std::string text = listing(asked);
    AttributeItem parent[2] = {items[0], item_text(attr::listing, text)};
    if (!failed(send_to(self, context->parent, selector, parent)) && parent[0].type == ty::text) {
      items[0] = parent[0];
      items[0].id = 0;
    }
    // The set is dropped last because exported texts may lie in it until listing has copied them;
    // this also runs when the parent's call fails.
    AttributeItem drop = set_item;
    send(manager, sel::del_string_set, drop);
  }
  trace.exit();
  return 0;
}
