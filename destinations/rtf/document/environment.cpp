// RTF.ENVIRONMENT: the text-output level resolves the generic record (the
// formatting engine measures with it); resolve then fills the RTF record
// beside it (rtf_environment.h). The record remembers the file it was made
// for: colour and font indices belong to one file's tables, so a record of an
// earlier file (an environment the manager kept across a new file) is made
// again when it is read.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/document/rtf_environment.h"
#include "host/classes/methods.h"

namespace {
// Slots of the environment record the RTF record reads (beside envslot's).
namespace rtfslot {
[[maybe_unused]] constexpr int32_t pre_text = 1, post_text = 2;
constexpr int32_t cell_gap = 36;
constexpr int32_t link_colour = 53;
constexpr int32_t side_colour_first = 72;  // top, bottom, left, right
constexpr int32_t general_style = 80;
constexpr int32_t side_style_first = 81;   // top, bottom, left, right
constexpr int32_t escape = 97;
constexpr int32_t underline = 102;
// Padding slots run left, right, top, bottom.
constexpr int32_t padding_of_side[4] = {envslot::margin_top, envslot::margin_bottom, envslot::margin_left,
                                        envslot::margin_right};
constexpr int32_t side_width_of_side[4] = {envslot::border_top_width, envslot::border_bottom_width,
                                           envslot::border_left_width, envslot::border_right_width};
}  // namespace rtfslot

constexpr uint8_t kNamedColour = 'c';  // a colour given by a name no table knows
constexpr size_t kColourBytes = 8;      // where red, green and blue begin in a colour request

struct RtfEnvData {
  RtfEnvRecord record;
  uint64_t generation;  // of the document's file the record was made for
};
int32_t g_offset = -1;

RtfEnvData* rtf_env(Object* environment) {
  return reinterpret_cast<RtfEnvData*>(reinterpret_cast<char*>(environment) + sizeof(Object) + g_offset);
}

// Asked at every cell: a class name is compared by its length first, then its bytes.
bool is_rtf_environment(Object* o) {
  if (!o || g_offset < 0) return false;
  for (ClassRecord* c = o->cls; c; c = c->parent)
    if (c->layout && c->layout->name == std::string_view("RTF.ENVIRONMENT")) return true;
  return false;
}

std::string_view text_of(const AttributeItem& it) { return it.type == ty::text ? it.text_view() : std::string_view{}; }

Object* document_of(EnvironmentData* e) {
  return e->globals && e->globals->document ? e->globals->document : nullptr;
}

int32_t capped(int32_t twips) { return std::clamp(twips, 0, kRtfWidestBorder); }

// The colour slot's index in the document's colour table, 0 when the slot
// holds none. The environment manager keeps one colour object per colour.
Status colour_of(EnvironmentData* e, Object* doc, int32_t slot, int32_t* index) {
  *index = 0;
  const AttributeItem& given = e->specified[slot];
  if (!given.type || !given.v.ptr || !e->manager || given.type == ty::i32) return 0;
  AttributeItem ask[] = {item_list(0, e->specified, kEnvSlots), item_i32(0, slot), item_obj_out(0)};
  Status s = send(e->manager, sel::get_color, ask);
  if (failed(s) || !ask[2].v.obj) return s;
  const auto* bytes = static_cast<const uint8_t*>(given.v.ptr) + kColourBytes;
  if (bytes[3] == kNamedColour) return 0;
  return rtf_colour_index(doc, bytes[0], bytes[1], bytes[2], index);
}

Status font_of(EnvironmentData* e, Object* doc, RtfEnvRecord& r) {
  const std::string_view family = text_of(e->specified[envslot::font_family]);
  if (!family.empty()) {
    Status s = rtf_font_index(doc, rtf_font_text(family), &r.font_index);
    if (failed(s)) return s;
  }
  if (gen_slot_set(e->specified[envslot::font_size])) {
    const int32_t twips = rtf_twips(e->specified[envslot::font_size], 0);
    r.font_half_points = std::max(1, (twips + 5) / 10);
  }
  return 0;
}

Status colours_of(EnvironmentData* e, Object* doc, RtfEnvRecord& r) {
  Status s = colour_of(e, doc, envslot::border_color, &r.border_colour);
  if (!failed(s)) s = colour_of(e, doc, envslot::background_color, &r.background);
  if (!failed(s)) s = colour_of(e, doc, envslot::color, &r.foreground);
  if (!failed(s)) s = colour_of(e, doc, rtfslot::link_colour, &r.link_colour);
  for (int32_t side = 0; side < 4 && !failed(s); ++side)
    s = colour_of(e, doc, rtfslot::side_colour_first + side, &r.side_colour[side]);
  r.background_set = r.background != 0;
  return s;
}

void lengths_of(EnvironmentData* e, RtfEnvRecord& r) {
  const AttributeItem* in = e->specified;
  // An unset border or rule width is one point; at most 240 twips either way.
  r.border_width = capped(rtf_twips(in[envslot::border_width], 0));
  r.rule_width = capped(rtf_twips(in[envslot::border_spacing], 0));
  r.cell_gap = std::max(0, rtf_twips(in[rtfslot::cell_gap], 0));
  for (int32_t side = 0; side < 4; ++side) {
    r.padding[side] = std::max(0, rtf_twips(in[rtfslot::padding_of_side[side]], 0));
    r.side_width[side] = capped(rtf_twips(in[rtfslot::side_width_of_side[side]], 0));
  }
  r.indent = rtf_twips(in[envslot::indent], 0);
  r.cell_height = std::max(0, rtf_twips(in[envslot::height], 0));
}

void words_of(EnvironmentData* e, RtfEnvRecord& r) {
  const AttributeItem* in = e->specified;
  r.general_style = rtf_border_style(text_of(in[rtfslot::general_style]));
  for (int32_t side = 0; side < 4; ++side)
    r.side_style[side] = rtf_border_style(text_of(in[rtfslot::side_style_first + side]));
  r.align = static_cast<char>(std::toupper(static_cast<unsigned char>(gen_slot_letter(in[envslot::horizontal]))));
  r.valign = static_cast<char>(std::toupper(static_cast<unsigned char>(gen_slot_letter(in[envslot::vertical]))));
  r.bold = gen_slot_int(in[envslot::font_weight]) > 3 ? 1 : 0;
  const int32_t slant = gen_slot_int(in[envslot::font_style]);
  r.italic = slant == 1 || slant == 2 ? 1 : 0;
  r.underline = gen_slot_int(in[rtfslot::underline]) != 0 ? 1 : 0;
  r.escape_mode = gen_slot_set(in[rtfslot::escape]) ? gen_slot_int(in[rtfslot::escape]) + 2 : 0;
}

Status fill(Object* env, uint64_t generation) {
  EnvironmentData* e = genenv_data(env);
  RtfEnvData* d = rtf_env(env);
  Object* doc = document_of(e);
  d->record = RtfEnvRecord{};
  if (!doc) return 0;
  RtfEnvRecord& r = d->record;
  lengths_of(e, r);
  words_of(e, r);
  Status s = colours_of(e, doc, r);
  if (!failed(s)) s = font_of(e, doc, r);
  if (failed(s)) return s;
  r.resolved = 1;
  d->generation = generation;
  return 0;
}

uint64_t generation_of(EnvironmentData* e) {
  Object* doc = document_of(e);
  return doc ? rtf_doc(doc)->file_generation : 0;
}

// The text-output level resolves lengths to texts (for style sheets); the
// page area reads the margins, and the table's frame and rules the border
// widths, as numbers of device units, which for an RTF document are twips.
void lengths_in_twips(EnvironmentData* e) {
  for (int32_t slot : {envslot::margin_left, envslot::margin_right, envslot::margin_top, envslot::margin_bottom,
                       envslot::border_width, envslot::border_spacing}) {
    if (!gen_slot_set(e->specified[slot])) continue;
    const int16_t id = e->resolved[slot].id ? e->resolved[slot].id : gen_slot_id(slot);
    e->resolved[slot] = item_i32(id, rtf_twips(e->specified[slot], 0));
  }
}

Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span<AttributeItem>(items, items ? size_t(std::max(count, 0)) : 0));
  if (failed(s)) return s;
  lengths_in_twips(genenv_data(self));
  // The frame and rules of a table are worked out, from the widths in twips,
  // as for every paged document: without them no cell would get a border.
  if (failed(s = send(self, sel::resolve_rules))) return s;
  return fill(self, generation_of(genenv_data(self)));
}

constexpr Method kMethods[] = {{sel::resolve, env_resolve, Bind::instance}};
}  // namespace

const RtfEnvRecord* rtf_env_record(Object* environment) {
  if (!is_rtf_environment(environment)) return nullptr;
  RtfEnvData* d = rtf_env(environment);
  const uint64_t now = generation_of(genenv_data(environment));
  if (!d->record.resolved || d->generation != now) {
    if (failed(fill(environment, now))) return nullptr;
  }
  return &d->record;
}

Status rtfenv(ClassRequest* request) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "ENVIRONMENT", &parent);
  if (failed(s)) return s;
  g_offset = (parent->layout->instance_size + 7) & ~7;
  const int32_t size = g_offset + static_cast<int32_t>(sizeof(RtfEnvData));
  return setup_class(request, {"RTF", "ENVIRONMENT", "GENIO.ENVIRONMENT", kModules, {}, size, 0}, kMethods);
}

namespace {
constexpr std::string_view kBorderNames[] = {"DOTTED", "DASHED", "SOLID",  "DOUBLE", "GROOVE",
                                             "RIDGE",  "INSET",  "OUTSET", "HIDDEN", "THICK"};
constexpr std::string_view kBorderWords[] = {"\\brdrdot",    "\\brdrdash",   "\\brdrs",      "\\brdrdb",
                                             "\\brdrtnthsg", "\\brdrthtnsg", "\\brdrinset", "\\brdroutset",
                                             "\\brdrnone",   "\\brdrth"};
static_assert(std::size(kBorderNames) == std::size(kBorderWords));
}  // namespace

int32_t rtf_border_style(std::string_view name) {
  if (name.empty()) return rtfborder::unset;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (size_t k = 0; k < std::size(kBorderNames); ++k)
    if (upper == kBorderNames[k]) return static_cast<int32_t>(k);
  return rtfborder::solid;
}

std::string_view rtf_border_word(int32_t style) {
  if (style < 0 || style >= static_cast<int32_t>(std::size(kBorderWords))) return kBorderWords[rtfborder::solid];
  return kBorderWords[static_cast<size_t>(style)];
}
