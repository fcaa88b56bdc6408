// GENDOC.ENVIRONMENT: the records of one element's style attributes, their
// overlay by the items of a document event, the justification defaults and
// the frame-and-rules word.
#include "destinations/generic/include/gendoc/environment.h"

#include <cctype>
#include <span>
#include <cstring>

#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/core/ids.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "host/core/options.h"
#include "yol/include/yol_services.h"

namespace {
constexpr uint32_t kKeepDecimalAlignment = 0x10000000u;  // session option flag
constexpr int32_t kStringSetSize = 4096;
constexpr int32_t kSpacingDivisor = 150;


// The string set lives in a slot of the specified record, so null here means that none was made or
// that env_delete has already dropped it.
StringSet* string_set_of(EnvironmentData* e) {
  return static_cast<StringSet*>(e->specified[envslot::string_set].v.ptr);
}

// Memory of the environment's string set, or null.
void* take(EnvironmentData* e, int32_t size) {
  void* memory = nullptr;
  int32_t got = size;
  // A short grant counts as a failure. The memory belongs to the string set, so callers do not
  // free single pieces; it goes when env_delete gives the set back.
  if (!string_set_of(e) || failed(yolv::yolsmem(1, string_set_of(e), &memory, &got, 1)) || got < size)
    return nullptr;
  std::memset(memory, 0, static_cast<size_t>(size));
  return memory;
}

// The id survives, so an emptied slot still says which attribute it stands for.
void clear_slot(AttributeItem& slot) {
  const int16_t id = slot.id;
  std::memset(&slot, 0, sizeof slot);
  slot.id = id;
}

// Slot 0 is skipped in both records, as it is in the base copy in fill. Text and sizes the slots
// pointed to stay in the string set, so a reset does not give memory back.
void reset_records(EnvironmentData* e) {
  for (AttributeItem* record : {e->specified, e->resolved}) {
    for (int32_t k = 1; k < kEnvSlots; ++k) {
      std::memset(&record[k], 0, sizeof record[k]);
      record[k].id = gen_slot_id(k);
    }
  }
}

void set_self(Object* self, EnvironmentData* e) {
  e->resolved[envslot::self] = item_obj(0, self);
}

// ---- overlay ----
struct Overlay {
  // State of one pass over an item list. mode is the status stamped on stored values and changes
  // when an inherited item comes by, so the order of the items matters: those ahead of it keep the
  // earlier mode.
  EnvironmentData* e;
  AttributeItem* count_item = nullptr;
  int32_t mode = envstatus::given;
  bool gave_horizontal = false;
  bool gave_vertical = false;
  int32_t mapped = 0;
};

int32_t slot_for(int16_t id) {
  if (id == attr::slot23_alias) return 23;
  if (id == attr::slot24_alias) return 24;
  return gen_fast_path(id);
}

// A number given to a colour slot stays a packed colour: a size record there
// could not be told from a colour record.
bool stored_as_size(int32_t slot) {
  // Among slots 90 to 106 only 104 and 105 take sizes, so an int32 for slot 91 is stored as it
  // came, while one for slot 104 becomes a size record unless it is a colour slot.
  return !gen_colour_slot(slot) && (slot < 90 || slot > 106 || slot == 104 || slot == 105);
}

void store_size(Overlay& o, AttributeItem& slot, int32_t value) {
  auto* size = static_cast<SizeRecord*>(take(o.e, sizeof(SizeRecord)));
  // Without memory the slot keeps its earlier value.
  if (!size) return;
  size->value = value;
  slot.type = ty::v64;
  slot.v.ptr = size;
  slot.p.ptr = nullptr;
  slot.status = o.mode;
}

// Stores one value under the current mode. Only text is copied into the string set; a pointer
// value is taken over as it is, so what it points to must outlive the environment.
void store_value(Overlay& o, AttributeItem& slot, const AttributeItem& it) {
  if ((static_cast<uint32_t>(it.status) & st::kMask) == envstatus::set_to_none) {
    clear_slot(slot);
    return;
  }
  slot.type = it.type;
  slot.v = it.v;
  slot.p = it.p;
  slot.status = o.mode;
  if (it.type != ty::text) return;
  const uint16_t length = it.p.text ? it.v.counted.len : 0;
  char* copy = length ? static_cast<char*>(take(o.e, length)) : nullptr;
  // The slot still holds the caller's text pointer at this moment. If no copy can be made the slot
  // is emptied, so that it does not keep an address that may go away with the caller's items.
  if (length && !copy) {
    clear_slot(slot);
    return;
  }
  if (copy) std::memcpy(copy, it.p.text, length);
  slot.p.text = copy;
  slot.v.counted.cap = length;
}

// Takes one item: control items change the pass itself, and others go to their slot. An item
// without a type changes its slot only when its status is set_to_none, yet it still counts as
// mapped because its id has a slot.
void overlay_one(Overlay& o, AttributeItem& it) {
  AttributeItem* spec = o.e->specified;
  if (it.id == attr::mapped_count) {
    o.count_item = &it;
    return;
  }
  if (it.id == attr::inherited) {
    o.mode = gen_item_int(it) ? envstatus::inherited : envstatus::given;
    return;
  }
  // A justification given outright ends the defaulted state, so default_horizontal will not
  // replace it with the text alignment.
  if (it.id == attr::horizontal_justify && it.type) {
    spec[envslot::horizontal_defaulted].v.i32 = 0;
    o.gave_horizontal = true;
  }
  if (it.id == attr::vertical_justify && it.type) {
    spec[envslot::vertical_defaulted].v.i32 = 0;
    o.gave_vertical = true;
  }
  const int32_t slot = slot_for(it.id);
  if (!slot) return;
  ++o.mapped;
  if (it.type == ty::i32 && stored_as_size(slot))
    store_size(o, spec[slot], it.v.i32);
  else if (it.type)
    store_value(o, spec[slot], it);
  else if ((static_cast<uint32_t>(it.status) & st::kMask) == envstatus::set_to_none)
    clear_slot(spec[slot]);
}

// Records that the justification beside this flag was derived, which lets a later overlay derive
// it again.
void mark(AttributeItem& flag_slot) {
  flag_slot.type = ty::i32;
  flag_slot.v.i32 = 1;
}

AttributeItem justify_item(char letter) {
  // The item carries the text_align id even when it is placed in the horizontal slot; readers of
  // that slot go by position.
  AttributeItem it = item_of(attr::text_align, ty::byte);
  it.v.b = letter;
  return it;
}

// The host's default justification: left when centring is switched off.
char automatic_justification() {
  int64_t centre = 1;
  // If the option cannot be read, the answer is 'C'.
  return !failed(xyrngef(option::center, &centre)) && centre == 0 ? 'L' : 'C';
}

// Derives the horizontal justification when none was given. With the slot empty and a text
// alignment of 'D', it stores 'R' and sets the defaulted flag, unless the session keeps decimal
// alignment. If a later overlay brings alignment 'L', the flag lets the stored 'R' be replaced by
// 'L'; without the flag 'R' would pass for a given value and stay.
void default_horizontal(Overlay& o) {
  AttributeItem* spec = o.e->specified;
  const char h = upper_char(gen_slot_letter(spec[envslot::horizontal]));
  const char align = upper_char(gen_slot_letter(spec[envslot::text_align]));
  const bool defaulted = spec[envslot::horizontal_defaulted].v.i32 != 0;
  bool automatic = (h == 'A' && !defaulted) || align == 'A';
  if (!automatic && h && !defaulted) return;  // given here: kept as it is
  if (!automatic) {
    mark(spec[envslot::horizontal_defaulted]);
    const bool keep_decimal = o.e->options && (*o.e->options & kKeepDecimalAlignment);
    if (align == 'D' && !keep_decimal)
      spec[envslot::horizontal] = justify_item('R');
    else if (align)
      spec[envslot::horizontal] = spec[envslot::text_align];
    else
      automatic = true;
  }
  if (automatic) spec[envslot::horizontal] = justify_item(automatic_justification());
  if (o.gave_horizontal) spec[envslot::horizontal].status = o.mode;
}

// The vertical counterpart follows vertical_align while the slot is empty or was defaulted. If
// there is no alignment either, the slot stays as it is, but the flag is set, so a later overlay
// can still fill it.
void default_vertical(Overlay& o) {
  AttributeItem* spec = o.e->specified;
  const bool defaulted = spec[envslot::vertical_defaulted].v.i32 != 0;
  if (defaulted || !gen_slot_letter(spec[envslot::vertical])) {
    mark(spec[envslot::vertical_defaulted]);
    if (gen_slot_letter(spec[envslot::vertical_align])) spec[envslot::vertical] = spec[envslot::vertical_align];
  }
  if (o.gave_vertical) spec[envslot::vertical].status = o.mode;
}

int32_t overlay_items(EnvironmentData* e, int32_t count, AttributeItem* items) {
  Overlay o{e};
  gen_each_item(count, items, [&](AttributeItem& it) { overlay_one(o, it); });
  // A raw environment holds only what it was given, so no justification is derived for it.
  if (!e->raw) {
    default_horizontal(o);
    default_vertical(o);
  }
  // The count item is an output. It is filled after the walk because it may stand ahead of the
  // items it counts.
  if (o.count_item) {
    o.count_item->type = ty::i32;
    o.count_item->v.i32 = o.mapped;
  }
  return o.mapped;
}

// ---- new ----
struct NewItems {
  PageGlobals* globals = nullptr;
  Object* string_manager = nullptr;
  Object* manager = nullptr;
  int32_t kind = 0;
  int32_t depth = 0;
  int32_t raw = 0;
  int32_t no_resolve = 0;
  AttributeItem* base = nullptr;
  // Kept apart from overlay_count because an overlay that is present but empty still runs
  // overlay_items, and with it the justification defaults.
  bool overlay_given = false;
  AttributeItem* overlay = nullptr;
  int32_t overlay_count = 0;
  AttributeItem* override_record = nullptr;
};

AttributeItem* record_of(const AttributeItem& it) {
  // A shorter list is refused because fill reads the record up to slot kEnvSlots - 1.
  return it.type == ty::list && it.v.counted.len >= kEnvSlots ? it.p.items : nullptr;
}

NewItems read_new_items(int32_t count, AttributeItem* items) {
  NewItems n;
  // Item 0 is passed over: it is the place where the new object is returned. If an id occurs
  // twice, the later item wins.
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    switch (it.id) {
      case attr::page_globals: n.globals = static_cast<PageGlobals*>(it.v.ptr); break;
      case attr::env_string_manager: n.string_manager = it.v.obj; break;
      case attr::manager: n.manager = it.v.obj; break;
      case attr::element_kind: n.kind = gen_item_int(it); break;
      case attr::depth_value: n.depth = gen_item_int(it); break;
      case attr::raw: n.raw = gen_item_int(it); break;
      case attr::no_resolve: n.no_resolve = gen_item_int(it); break;
      case attr::base_record: n.base = record_of(it); break;
      case attr::override_style: n.override_record = record_of(it); break;
      case attr::overlay_list:
        n.overlay_given = true;
        n.overlay = it.p.items;
        n.overlay_count = it.type == ty::list ? it.v.counted.len : 0;
        break;
      default: break;
    }
  });
  return n;
}

Status make_string_set(Object* self, EnvironmentData* e, Object* manager) {
  AttributeItem ask[3] = {item_ptr(0, nullptr), item_ptr(attr::pool, self->pool),
                          item_i64(attr::page_size, kStringSetSize)};
  Status s = send(manager, sel::string_set, std::span(ask, 3));
  if (failed(s)) return s;
  // A send that succeeds without delivering a set is still treated as a failure, since the
  // overlays take their memory from it.
  if (!ask[0].v.ptr) return st::out_of_memory;
  e->specified[envslot::string_set] = item_ptr(0, ask[0].v.ptr);
  return 0;
}

// Writes the records and the mapped count into the caller's out items.
void answer(EnvironmentData* e, int32_t count, AttributeItem* items, int32_t mapped, bool overlaid) {
  gen_each_item(count, items, [&](AttributeItem& it) {
    // Each test replaces the item with one of the same id, so at most one of the three applies to
    // an item.
    if (it.id == attr::resolved) it = gen_record_item(attr::resolved, e->resolved);
    if (it.id == attr::specified) it = gen_record_item(attr::specified, e->specified);
    if (it.id == attr::mapped_count && overlaid) it = item_i32(attr::mapped_count, mapped);
  });
}

// Builds the records in layers, later ones winning: the base, then the overlay marked as
// inherited, then the override marked as given. The string set comes first because the overlays
// allocate from it, and resolving comes last because it needs the finished specified record.
Status fill(Object* obj, EnvironmentData* e, const NewItems& n, int32_t* mapped) {
  Status s = make_string_set(obj, e, n.string_manager);
  if (failed(s)) return s;
  reset_records(e);
  if (n.base)
    for (int32_t k = 1; k < kEnvSlots; ++k) e->specified[k] = n.base[k];
  set_self(obj, e);
  if (n.overlay_given) {
    // The inherited item stands ahead of the caller's items, so they are stored as inherited. The
    // leading count item is there for overlay_items to fill.
    AttributeItem list[3] = {item_i32(attr::mapped_count, 0), item_i32(attr::inherited, 1),
                             gen_continue(n.overlay_count, n.overlay)};
    *mapped = overlay_items(e, 3, list);
  }
  // No inherited item leads this list, so its values start out as given. Its count is not added to
  // the mapped count that the caller gets.
  if (n.override_record) overlay_items(e, kEnvSlots, n.override_record);
  if (!n.no_resolve) s = send(obj, sel::resolve);
  return s;
}

// The parent creates the object in items[0]; only then can its data be filled. On success the
// parent's status is returned, not the one from fill.
Status env_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  const NewItems n = read_new_items(count, items);
  if (!n.string_manager) return st::bad_item;  // no string set without a string manager
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  EnvironmentData* e = genenv_data(obj);
  e->globals = n.globals;
  // This first reference belongs to the creator, who gives it back through release.
  e->references = 1;
  // Linked before fill, so that env_delete can find the manager and return the string set when
  // fill fails halfway.
  obj_ref_link(&e->string_manager, n.string_manager);
  e->depth = n.depth;
  e->manager = n.manager;
  e->kind = n.kind;
  e->raw = n.raw;
  e->table_start = n.manager && envmgr_table_start(n.manager);
  int32_t mapped = 0;
  Status f = fill(obj, e, n, &mapped);
  if (failed(f)) {
    // The creator never sees a half-made environment: it goes at once.
    trace.cancel();
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return f;
  }
  answer(e, count, items, mapped, n.overlay_given);
  return s;
}

// ---- the instance methods ----
Status env_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    // The inner block ends the guard before the parent's delete takes the object away.
    TraceGuard trace(self, context, sel::delete_);
    EnvironmentData* e = genenv_data(self);
    Object* manager = e->string_manager.object;
    if (manager && string_set_of(e)) {
      // The set goes back through its manager, so this has to happen before the manager is
      // unlinked.
      AttributeItem set = item_ptr(0, string_set_of(e));
      send(manager, sel::del_string_set, set);
    }
    e->specified[envslot::string_set] = item_ptr(0, nullptr);
    if (manager) obj_ref_unlink(&e->string_manager);
    // Done while the object still exists, so its handle does not stay registered after the
    // environment has gone.
    if (e->ref_handle) gen_ref_forget(e->ref_handle);
    e->ref_handle = 0;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status env_reset(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, sel::reset);
  reset_records(genenv_data(self));
  return 0;
}

Status env_bind(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++genenv_data(self)->references;
  return 0;
}

// Gives back one reference: a new environment has 1, bind makes it 2, and the second release
// brings it to 0 and deletes it. With a nonzero keep item it stays alive at 0 for the caller to
// use again. Without keep, the object must not be touched after the last release.
Status env_release(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  EnvironmentData* e = genenv_data(self);
  if (e->references > 0) --e->references;
  if (e->references > 0 || gen_int_of(count, items, attr::keep)) return 0;
  return send(self, sel::delete_);
}

// Replaces the specified record with what the style exports. A null style thus leaves an empty
// record. Neither the justification defaults nor resolve run here, unlike in an environment made
// by env_new.
Status env_set_style(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::set_style);
  EnvironmentData* e = genenv_data(self);
  reset_records(e);
  set_self(self, e);
  Object* style = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!style) return 0;
  if (Object* holder = gen_object_of(count - 1, items + 1, attr::style)) {
    AttributeItem ask[2] = {gen_record_item(0, e->specified), item_obj(attr::style, holder)};
    return send(style, sel::export_style, std::span(ask, 2));
  }
  return wobmth(style, nullptr, sel::export_style, kEnvSlots, e->specified);
}

// Changes only the specified record; the resolved one keeps its old values until resolve is sent.
// The number of mapped items returns through a mapped_count item in the list.
Status env_overlay(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::overlay);
  overlay_items(genenv_data(self), count, items);
  return 0;
}

// Asks the manager for the table state at this moment and uses the state stored at creation only
// when there is no manager. It reads widths and spacing from the resolved record, so resolve has
// to come first.
Status env_resolve_rules(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, sel::resolve_rules);
  EnvironmentData* e = genenv_data(self);
  // The mean resolution comes from the page globals; text documents have none.
  genenv_rules_word(e, e->manager ? envmgr_table_start(e->manager) : e->table_start,
                    e->globals ? e->globals->res_mean : 0);
  return 0;
}

// ---- attributes ----
// An int32 row whose writes take any integer item as the generic items read it.
#define ENV_INT(name, member)                                             \
  YOL_ATTR_ROW(name, ty::i32, it = item_i32(it.id, d.member),             \
               [](Object*, EnvironmentData& e, AttributeItem& it) -> Status { \
                 e.member = gen_item_int(it);                             \
                 return 0;                                                \
               })
// The width attribute reads and writes the depth field. The two records can only be read, and each
// write of the name also raises name_writes.
constexpr AttributeRow<EnvironmentData> kRows[] = {
    YOL_ATTR_ROW(name, ty::text, it = item_text(it.id, d.name.view()),
                 [](Object*, EnvironmentData& e, AttributeItem& it) -> Status {
                   e.name.set(it.text_view());
                   ++e.name_writes;
                   return 0;
                 }),
    ENV_INT(stale, stale),
    YOL_ATTR_READ(specified, ty::list, gen_record_item(id, d.specified)),
    YOL_ATTR_READ(resolved, ty::list, gen_record_item(id, d.resolved)),
    ENV_INT(width, depth),
    ENV_INT(element_kind, kind),
};
#undef ENV_INT
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
constexpr Method kMethods[] = {
    {sel::new_, env_new, Bind::class_method},
    {sel::delete_, env_delete, Bind::instance},
    {sel::reset, env_reset, Bind::instance},
    {sel::bind, env_bind, Bind::instance},
    {sel::release, env_release, Bind::instance},
    {sel::set_style, env_set_style, Bind::instance},
    {sel::overlay, env_overlay, Bind::instance},
    {sel::resolve, nullptr, Bind::declared},  // each destination's environment resolves
    {sel::resolve_rules, env_resolve_rules, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<EnvironmentData, kRows, genenv_data>);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// ---- the frame-and-rules word ----
namespace {
// Gives the sides as bits: 1 left, 2 right, 4 top, 8 bottom. The second letter matters for B and
// V: "BO" gives 15, other B texts 8, and "VS" gives 3, other V texts 0. Unknown or empty text
// gives 0.
int32_t frame_bits(std::string_view frame) {
  const char first = frame.empty() ? 0 : upper_char(frame[0]);
  const char second = frame.size() > 1 ? upper_char(frame[1]) : 0;
  switch (first) {
    case 'A': return 4;
    case 'B': return second == 'O' ? 15 : 8;
    case 'H': return 12;
    case 'L': return 1;
    case 'R': return 2;
    case 'V': return second == 'S' ? 3 : 0;
    default: return 0;
  }
}

// Goes by the first letter only. The values overlap: 'A' is the union of 'R' and 'C', and 'R'
// contains the bit of 'G'.
int32_t rules_bits(std::string_view rules) {
  switch (rules.empty() ? 0 : upper_char(rules[0])) {
    case 'G': return 0x8000;
    case 'R': return 0xC000;
    case 'A': return 0xE000;
    case 'C': return 0x2000;
    default: return 0;
  }
}

// The view looks into the item itself, so the item must stay unchanged while the view is used. A
// byte counts as a text of one letter.
std::string_view text_of(const AttributeItem& it) {
  if (it.type == ty::text) return it.text_view();
  if (it.type == ty::byte && it.v.b) return {reinterpret_cast<const char*>(&it.v.b), 1};
  return {};
}

void put_int(AttributeItem& slot, int32_t value) {
  const int16_t id = slot.id;
  slot = item_i32(id, value);
}
}  // namespace

// Joins the frame sides and the rule bits into one word and settles border width and spacing in
// the resolved record. It writes back to slots it reads, so it needs a freshly resolved record
// each time. With a resolution of 600, a table start, rules "ALL" and no width, spacing or frame
// set, the sides are 15, the rules add 0xE000, spacing becomes 600 / 150 = 4, and the word is
// 0x2E00F.
int32_t genenv_rules_word(EnvironmentData* e, bool table_start, int32_t resolution) {
  AttributeItem* spec = e->specified;
  AttributeItem* res = e->resolved;
  const std::string_view frame = text_of(spec[envslot::frame]);
  const std::string_view rules = text_of(spec[envslot::rules]);
  // The specified record tells whether a value was set here, the resolved record what it amounts
  // to; an inherited width must not count as a request for borders.
  const bool width_here = gen_slot_set(spec[envslot::border_width]);
  const bool spacing_here = gen_slot_set(spec[envslot::border_spacing]);
  int32_t width = gen_slot_int(res[envslot::border_width]);
  int32_t spacing = gen_slot_int(res[envslot::border_spacing]);
  int32_t bits = 0;
  if (!frame.empty()) bits = frame_bits(frame);
  else if (table_start) bits = (!rules.empty() || (width && width_here)) ? 15 : 0;
  if (!rules.empty()) {
    bits |= rules_bits(rules);
  } else if (table_start) {
    // A nonzero width given here asks for every rule. With only a frame, the rules follow its
    // sides: a frame of 12 adds 0x4000 and one of 3 adds 0x2000.
    if (width && width_here) bits |= 0xE000;
    else if (!frame.empty()) bits |= ((bits & 3) ? 0x2000 : 0) | ((bits & 12) ? 0x4000 : 0);
  }
  // At a table start, a border width given here without a rules text spaces the
  // cells and gives them the border colour; rules give spacing of their own.
  bool copy_colour = false;
  // A width of 0 set here switches off the frame and the rules, even those named by their own
  // texts. The widths of single sides are looked at afterwards and can bring their side back.
  if (width_here && width == 0) bits &= ~0xE00F;
  if (!table_start) {
    // Away from a table start, inherited width and spacing are dropped, so that the table's
    // borders are not repeated inside it.
    if (!width_here) width = 0;
    if (!spacing_here) spacing = 0;
  } else if (spacing == 0 && (bits & 0xE000) && (!width_here || !rules.empty())) {
    // The division drops the remainder, so a resolution below 150, or the 0 passed without page
    // globals, leaves the spacing at 0.
    spacing = resolution / kSpacingDivisor;
    bits |= 0x20000;
  } else if (spacing == 0 && width_here && width && rules.empty()) {
    spacing = resolution / kSpacingDivisor;
    copy_colour = true;
  }
  put_int(res[envslot::border_width], width);
  put_int(res[envslot::border_spacing], spacing);
  if (copy_colour) res[envslot::background_color] = res[envslot::border_color];
  const int32_t sides[4][2] = {{envslot::border_top_width, 4},
                               {envslot::border_bottom_width, 8},
                               {envslot::border_left_width, 1},
                               {envslot::border_right_width, 2}};
  for (const auto& [slot, bit] : sides)
    if (gen_slot_int(res[slot]) && gen_slot_set(spec[slot])) bits |= bit;
  res[envslot::rules_word] = item_i32(attr::rules, bits);
  return bits;
}

Status genenv(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "ENVIRONMENT", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(EnvironmentData)), 0x801},
                     kTable);
}
