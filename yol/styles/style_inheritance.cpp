// TEMPLATE.STYLE: inheritance between style elements and references between
// their attributes, resolved once when a style template has been restored.
//
// An element inherits the attributes it does not set itself from the element
// its from name names (found in its own style template, or for an element
// named like itself in the templates it derives from), level by level; a
// replacement element of the top style takes the place of the element of the
// same name in the templates it derives from. A reference (the foreground of
// element X) then receives the value it names, through chains of at most 20
// further references.
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/styles/style_internal.h"

namespace {
constexpr int32_t kLongestChain = 20;     // references after the first
constexpr int32_t kDeepestTemplates = 64;  // derivation chains are checked for cycles when made
constexpr int32_t kDeepestFrom = 256;      // elements inheriting from one another
constexpr int32_t kMergeDynamic = 2;       // mode bit: value-dependent attributes too
constexpr int32_t kLongestList = 1 << 20;

Object* parent_of(Object* o) {
  TemplateData* d = o ? template_data(o) : nullptr;
  return d ? d->parent : nullptr;
}

Object* element_named(Object* templ, StringHandle name) {
  if (!templ || !name) return nullptr;
  ElementEntry* e = template_find_object(template_data(templ), name);
  return e ? e->inline_area.reference.object : nullptr;
}

// Calls visit with each style element of a template's own object list (not
// its parent).
template <class Visit>
Status each_element(Object* templ, Visit&& visit) {
  TemplateData* d = template_data(templ);
  for (ElementEntry* e = d->object_list; e; e = e->next) {
    Object* o = e->inline_area.reference.object;
    if (!o || o == d->parent || !style_data(o)) continue;
    Status s = visit(o);
    if (status_is(s, st::out_of_memory)) return s;
  }
  return 0;
}

void link_from(StyleData* e, Object* from) {
  obj_ref_unlink(&e->from_element);
  if (from) obj_ref_link(&e->from_element, from);
}

// An element without static records of its own uses its from element's indexes.
Status share_indexes(StyleData* e) {
  obj_ref_unlink(&e->index_owner);
  if (e->from_element.object) obj_ref_link(&e->index_owner, e->from_element.object);
  return 0;
}

// A replacement element of the top style, or of a template between the top
// and the container, takes the place of the element's attributes.
void take_replacement(Object* container, Object* top, Object* element, StyleData* e) {
  if (!e->base.name || e->saved_own) return;
  int32_t n = 0;
  for (Object* x = top; x && x != container && n < kDeepestTemplates; x = parent_of(x), ++n) {
    Object* r = element_named(x, e->base.name);
    StyleData* rd = r && r != element ? style_data(r) : nullptr;
    if (!rd || !rd->replacement) continue;
    if (e->static_list == rd->static_list) return;
    if (!e->from_element.object) e->from_name = rd->from_name;
    e->saved_own = e->static_list;
    e->static_list = rd->static_list;
    e->static_count = rd->static_count;
    return;
  }
}

Status inherit_at(Object* container, Object* top, Object* element, int32_t mode, int32_t depth);

// Finds the element a from name names, from `start` up the derivation chain
// (replacement elements are passed over), and resolves it first.
void search_from(Object* container, Object* top, Object* element, StyleData* e, Object* start, int32_t mode,
                 int32_t depth) {
  int32_t n = 0;
  for (Object* x = start; x && n < kDeepestTemplates; x = parent_of(x), ++n) {
    Object* r = element_named(x, e->from_name);
    StyleData* rd = r && r != element ? style_data(r) : nullptr;
    if (!rd) return;
    if (rd->replacement) continue;
    link_from(e, r);
    e->base.visiting = 1;
    Status s = inherit_at(container, top, r, mode, depth + 1);
    e->base.visiting = 0;
    if (failed(s)) {
      link_from(e, nullptr);
      e->from_name = nullptr;
    }
    return;
  }
}

bool has_dynamic_id(const StyleData* e, int32_t id) {
  int32_t n = 0;
  for (const StyleAttribute* r = e->dynamic_list; r && n < kLongestList; r = r->next, ++n)
    if (r->id == id) return true;
  return false;
}

// The font (626) one level passes on, or null.
const StyleAttribute* level_font(const StyleAttribute* r, bool inherited) {
  for (int32_t count = 0; r && count < kLongestList; r = r->next, ++count)
    if (r->id == attr::font && r->type == stytype::font && !r->invalid && !(inherited && r->local)) return r;
  return nullptr;
}

// Whether a font gives the part that a separate attribute (871 to 875) sets.
bool font_gives(const StyleAttribute* font, int32_t id) {
  if (!font) return false;
  const StyleFont& f = font->value.font;
  switch (id) {
    case attr::font_face: return f.face || f.face_length > 0;
    case attr::font_size: return f.size > 0;
    case attr::font_width: return f.width != 0;
    case attr::font_weight: return f.weight != 0;
    case attr::font_style: return f.style != 0;
    default: return false;
  }
}

// Indexes the static records of the element and of its from elements, level
// by level: the nearest level, and within a level the first record, wins. A
// font of a nearer level hides the parts it gives that a farther level sets
// on their own (FONT = ("Arial", 10pt, bold) on an element is not undone by
// the face its from element names).
Status build_indexes(Object* container, Object* element, StyleData* e, int32_t level, bool skip_own, int32_t mode,
                     bool warn) {
  if (Status s = style_own_indexes(element); failed(s)) return s;
  StyleData* l = e;
  const StyleAttribute* nearer_font = nullptr;
  for (int32_t n = 0; l && n < kDeepestFrom; ++n, ++level) {
    int32_t count = 0;
    for (StyleAttribute* r = (n == 0 && skip_own) ? nullptr : l->static_list; r && count < kLongestList;
         r = r->next, ++count) {
      if (level != 0 && r->local) continue;
      if (font_gives(nearer_font, r->id)) continue;
      r->own_mark = warn && l == e ? 1 : 0;
      StyleAttribute* kept = style_index_insert(element, r, false);
      if (!kept) return st::out_of_memory;
      if (kept != r) kept->own_mark = 0;
    }
    if (!nearer_font) nearer_font = level_font(l->static_list, level != 0);
    if (mode & kMergeDynamic) {
      count = 0;
      for (StyleAttribute* r = l->dynamic_list; r && count < kLongestList; r = r->next, ++count) {
        if (has_dynamic_id(e, r->id)) continue;
        if (Status s = style_store(container, r); failed(s)) return s;
      }
    }
    Object* next = l->from_element.object;
    if (next == element) break;
    l = style_data(next);
  }
  return 0;
}

Status inherit_at(Object* container, Object* top, Object* element, int32_t mode, int32_t depth) {
  StyleData* c = style_data(container);
  StyleData* e = style_data(element);
  if (!c || !e) return 0;
  if (element != container && style_resolved(e)) return 0;
  if (e->base.visiting || depth > kDeepestFrom) {
    xpmlog(kStyleMessages, 190, {style_element_name(element)});
    return st::short_read;
  }
  const bool warn = c->base.yol.trace && (*c->base.yol.trace & trace::template_proc);
  if (top && top != container) take_replacement(container, top, element, e);

  const bool had_from = e->from_element.object != nullptr;
  int32_t level = 0;
  if (e->from_name && had_from) {
    if (element != container && !e->static_list) return share_indexes(e);
    return build_indexes(container, element, e, 0, element == container && style_resolved(e), mode, warn);
  }
  if (e->from_name) {
    Object* start = container;
    if (style_same_name(e->from_name, e->base.name)) {
      start = parent_of(container);
      level = 1;
      if (!start) xpmlog(kStyleMessages, 186, {style_text(e->from_name)});
    }
    if (start) search_from(container, top, element, e, start, mode, depth);
  }
  if (element != container && !e->static_list) return e->from_element.object ? share_indexes(e) : 0;
  return build_indexes(container, element, e, level, false, mode, warn);
}

// ---- References ----
enum class Expect { any, dimension, colour, text, text_or_colour, justify, on_off, font, weight, style, width };

struct ExpectRange {
  int32_t first, last;
  Expect expect;
};

// Sorted by first id.
constexpr ExpectRange kExpected[] = {
    {104, 104, Expect::dimension},   {269, 269, Expect::text},       {273, 274, Expect::justify},
    {427, 427, Expect::colour},      {551, 551, Expect::text},       {626, 626, Expect::font},
    {666, 666, Expect::colour},      {667, 667, Expect::dimension},  {668, 670, Expect::colour},
    {673, 675, Expect::dimension},   {676, 676, Expect::text},       {678, 678, Expect::text_or_colour},
    {679, 679, Expect::text},        {681, 681, Expect::on_off},     {683, 684, Expect::dimension},
    {685, 685, Expect::on_off},      {686, 686, Expect::dimension},  {687, 687, Expect::on_off},
    {689, 689, Expect::on_off},      {690, 690, Expect::dimension},  {691, 691, Expect::on_off},
    {694, 695, Expect::text},        {696, 697, Expect::text_or_colour}, {698, 700, Expect::text},
    {702, 702, Expect::justify},     {703, 704, Expect::text},       {791, 791, Expect::text},
    {809, 809, Expect::text_or_colour}, {871, 871, Expect::text},    {872, 872, Expect::dimension},
    {873, 873, Expect::width},       {874, 874, Expect::weight},     {875, 875, Expect::style},
    {954, 954, Expect::dimension},   {984, 984, Expect::text},       {1445, 1445, Expect::text},
    {1581, 1581, Expect::dimension}, {1716, 1716, Expect::dimension}, {1779, 1780, Expect::on_off},
    {1781, 1782, Expect::colour},    {1798, 1798, Expect::on_off},   {1799, 1802, Expect::dimension},
    {1827, 1827, Expect::text},      {1845, 1845, Expect::on_off},   {1858, 1858, Expect::dimension},
    {1859, 1862, Expect::text},      {2079, 2079, Expect::dimension}, {2198, 2198, Expect::dimension},
    {2296, 2297, Expect::text},      {2332, 2332, Expect::text},     {2343, 2343, Expect::justify},
    {2892, 2892, Expect::text},      {2893, 2893, Expect::dimension}, {2924, 2924, Expect::text},
    {2925, 2926, Expect::colour},    {2927, 2927, Expect::dimension}, {2928, 2928, Expect::on_off},
    {2930, 2930, Expect::text},      {3200, 3201, Expect::colour},   {3372, 3372, Expect::on_off},
    {3373, 3373, Expect::dimension}, {3374, 3374, Expect::colour},   {3434, 3434, Expect::text},
    {3577, 3580, Expect::colour},    {3581, 3584, Expect::text},     {3585, 3588, Expect::dimension},
    {3635, 3635, Expect::on_off},    {3682, 3682, Expect::text},
};

Expect expected(int32_t id) {
  for (const ExpectRange& r : kExpected)
    if (id >= r.first && id <= r.last) return r.expect;
  return Expect::any;
}

bool fits(Expect want, int32_t type) {
  switch (want) {
    case Expect::any: return true;
    case Expect::dimension: return type == stytype::dimension;
    case Expect::colour: return type == stytype::colour;
    case Expect::text: return type == stytype::text;
    case Expect::text_or_colour: return type == stytype::text || type == stytype::colour;
    case Expect::justify: return type == stytype::justify;
    case Expect::on_off: return type == stytype::on_off;
    case Expect::font: return type == stytype::font;
    case Expect::weight: return type == stytype::weight;
    case Expect::style: return type == stytype::style;
    case Expect::width: return type == stytype::width;
  }
  return false;
}

bool is_reference(const StyleAttribute* r) {
  return r->type == stytype::function && r->value.function.sub_kind == stysub::reference && !r->name && !r->invalid;
}

// "template.element(attribute)" or "template.element("name")", for messages.
std::string describe(Object* templ, const StyleAttribute* h) {
  const StyleFunction& f = h->value.function;
  std::string text = style_element_name(templ) + "." + style_text(f.value) + "(";
  text += f.ref_id ? style_attribute_name(f.ref_id) : "\"" + style_text(f.ref_name) + "\"";
  return text + ")";
}

// The element a reference names: the top's, or the nearest replacement
// element between the top and the template being walked, else that template's.
Object* referenced_element(Object* templ, Object* top, StringHandle name) {
  int32_t n = 0;
  for (Object* f = top; f && n < kDeepestTemplates; f = parent_of(f), ++n) {
    Object* o = element_named(f, name);
    if (!o) return nullptr;
    if (f == templ) return o;
    StyleData* od = style_data(o);
    if (od && od->replacement) return o;
  }
  return nullptr;
}

StyleAttribute* referenced_attribute(Object* element, const StyleFunction& f) {
  const StyleData* d = style_data(element);
  if (!d) return nullptr;
  if (f.ref_id && style_resolved(d)) return style_find_id(d, f.ref_id);
  return style_find_name(d, f.ref_name);
}

void give_up(StyleAttribute** chain, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    chain[i]->invalid = 1;
    chain[i]->chain_mark = 0;
  }
}

void take_value(StyleAttribute* into, const StyleAttribute* from) {
  StyleAttribute* next = into->next;
  StringHandle name = into->name;
  const int32_t id = into->id;
  StyleAttribute* scratch = into->scratch;
  *into = *from;
  into->next = next;
  into->scratch = scratch;
  into->name = name;
  into->id = id;
  into->invalid = 0;
  into->chain_mark = 0;
}

// A text met where another type is expected is read as a value of the
// referring attribute (a colour name for a colour).
bool reparse(Object* manager, const StyleAttribute* g, int32_t id, StyleAttribute* out) {
  *out = StyleAttribute{};
  out->id = id;
  std::string text = g->value.text.raw ? std::string(g->value.text.raw, static_cast<size_t>(g->value.text.length))
                                       : style_text(g->value.text.text);
  return style_parse_text(manager, out, text.data(), size32(text.size())) == 0;
}

void resolve_reference(Object* templ, Object* top, Object* manager, StyleAttribute* h) {
  StyleAttribute* chain[kLongestChain + 1] = {h};
  int32_t n = 1;
  StyleAttribute* current = h;
  for (;;) {
    const StyleFunction& f = current->value.function;
    Object* element = referenced_element(templ, top, f.value);
    if (!element) {
      xpmlog(kStyleMessages, 206, {style_text(f.value)});
      return give_up(chain, n);
    }
    StyleAttribute* g = referenced_attribute(element, f);
    if (!g || g->invalid) {
      xpmlog(kStyleMessages, 207, {describe(templ, h)});
      return give_up(chain, n);
    }
    if (g->type != stytype::function) {
      StyleAttribute parsed;
      const StyleAttribute* value = g;
      int32_t lowest = 0;
      if (!fits(expected(h->id), g->type)) {
        if (g->type == stytype::text && reparse(manager, g, h->id, &parsed)) {
          value = &parsed;
        } else {
          if (g->type != stytype::none) xpmlog(kStyleMessages, 224, {describe(templ, h)});
          h->invalid = 1;
          h->chain_mark = 0;
          lowest = 1;
        }
      }
      for (int32_t i = n - 1; i >= lowest; --i) take_value(chain[i], value);
      return;
    }
    if (n - 1 >= kLongestChain) {
      xpmlog(kStyleMessages, 209, {describe(templ, h), std::to_string(kLongestChain)});
      return give_up(chain, n);
    }
    if (g->chain_mark) {
      xpmlog(kStyleMessages, 208, {describe(templ, h)});
      return give_up(chain, n);
    }
    current->chain_mark = 1;
    chain[n++] = g;
    current = g;
  }
}

void reference_at(Object* templ, Object* top, Object* manager, int32_t depth) {
  if (!style_data(templ)) return;
  if (Object* parent = parent_of(templ); parent && depth < kDeepestTemplates)
    reference_at(parent, top, manager, depth + 1);
  each_element(templ, [&](Object* element) -> Status {
    int32_t count = 0;
    for (StyleAttribute* h = style_data(element)->static_list; h && count < kLongestList; h = h->next, ++count)
      if (is_reference(h)) resolve_reference(templ, top, manager, h);
    return 0;
  });
}

Status pinherit_at(Object* templ, Object* top, int32_t depth) {
  if (!style_data(templ)) return 0;
  auto resolve_in = [&](Object* container) {
    return each_element(container, [&](Object* element) { return inherit_at(container, top, element, 0, 0); });
  };
  if (Object* parent = parent_of(templ); parent && style_data(parent)) {
    if (parent_of(parent) && depth < kDeepestTemplates) {
      Status s = pinherit_at(parent, top, depth + 1);
      if (status_is(s, st::out_of_memory)) return s;
    }
    if (Status s = resolve_in(parent); failed(s)) return s;
  }
  return resolve_in(templ);
}
}  // namespace

Status style_pinherit(Object* templ, Object* top) { return pinherit_at(templ, top, 0); }

Status style_inherit(Object* container, Object* top, Object* element, int32_t mode) {
  return inherit_at(container, top, element, mode, 0);
}

void style_reference(Object* templ, Object* top, Object* manager) { reference_at(templ, top, manager, 0); }
