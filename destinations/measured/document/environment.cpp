// MEASURED.ENVIRONMENT: after the text-output level resolves its style, the
// style is converted to the numbers a measured tagset works with: sizes in
// twips, colours and fonts as indexes (announced on first use), images as
// references to their bytes, justifications as upper-case letters. The rows,
// cells and the document read that measured form beside the generic record.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/measured/classes.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "host/stores/filerefs.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNotAnImage = 502;
constexpr int32_t kWidestRule = 240;            // twips: borders and spacing
constexpr Status kNoColour = st::make(32824u);  // the slot's status when the style has no colour
constexpr size_t kColourBytes = 8;              // where red, green and blue begin in a colour request
constexpr uint8_t kNamedColour = 'c';           // a colour given by a name no table knows

int32_t g_offset = -1;

struct MeasEnvData {
  AttributeItem measured[kEnvSlots];
  std::string* texts;  // the image escapes the measured form points into
};

MeasEnvData* meas_env(Object* environment) {
  return reinterpret_cast<MeasEnvData*>(reinterpret_cast<char*>(environment) + sizeof(Object) + g_offset);
}

bool in_group(int32_t slot, std::initializer_list<int32_t> slots) {
  return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// The style's colour as its index in the document's table, announcing it
// first when the document has not numbered it yet.
AttributeItem colour_slot(EnvironmentData* e, MeasuredDocData* d, int32_t slot) {
  AttributeItem none = item_i32(e->specified[slot].id, slot == envslot::background_color ? 0 : 1);
  none.status = kNoColour;
  const AttributeItem& given = e->specified[slot];
  if (!given.type || !given.v.ptr || given.type == ty::i32) return none;
  const auto* bytes = static_cast<const uint8_t*>(given.v.ptr) + kColourBytes;
  if (bytes[3] == kNamedColour) return none;
  const int32_t index = meas_colour_index(d, bytes[0], bytes[1], bytes[2]);
  return item_i32(given.id, index);
}

AttributeItem font_slot(EnvironmentData* e, MeasuredDocData* d) {
  const AttributeItem& family = e->specified[envslot::font_family];
  const std::string entry = meas_font_entry(family.type == ty::text ? family.text_view() : std::string_view());
  return item_i32(attr::font, meas_font_index(d, entry));
}

AttributeItem size_slot(const AttributeItem& given, int32_t slot) { return item_i32(given.id, meas_slot_twips(given, slot)); }

AttributeItem byte_slot(const AttributeItem& given) {
  AttributeItem out = item_of(given.id, ty::byte);
  out.v.b = static_cast<int8_t>(upper_char(static_cast<char>(gen_slot_set(given) ? gen_slot_int(given) : 0)));
  return out;
}

AttributeItem measured_slot(EnvironmentData* e, MeasuredDocData* d, MeasEnvData* m, int32_t slot) {
  const AttributeItem& given = e->specified[slot];
  if (in_group(slot, {1, 2, 14, 23}))
    return given.type == ty::text ? given : item_text(given.id, "");
  if (in_group(slot, {3, 4})) {
    m->texts[slot] = given.type == ty::text ? meas_image_escape(d, given.text_view()) : std::string();
    return item_text(given.id, m->texts[slot]);
  }
  if (in_group(slot, {34, 35, 36, 37, 43, 44, 45, 46, 47, 49, 50, 76, 77, 78, 79})) return size_slot(given, slot);
  if (in_group(slot, {53, 55, 56, 57, 72, 73, 74, 75})) return colour_slot(e, d, slot);
  if (in_group(slot, {envslot::horizontal, envslot::vertical})) return byte_slot(given);
  if (slot == envslot::font_weight) return item_i32(given.id, gen_slot_set(given) && gen_slot_int(given) > 3 ? 1 : 0);
  if (in_group(slot, {91, 99, 100, 102})) return gen_slot_set(given) ? given : item_i32(given.id, 0);
  if (slot == 97) return gen_slot_set(given) ? item_i32(given.id, gen_slot_int(given) + 2) : item_i32(given.id, 0);
  if (slot == envslot::font) return font_slot(e, d);
  return given;
}

Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)));
  if (failed(s)) return s;
  EnvironmentData* e = genenv_data(self);
  MeasuredDocData* d = meas_doc(e->globals ? e->globals->document : nullptr);
  if (!d) return send(self, sel::resolve_rules);
  MeasEnvData* m = meas_env(self);
  if (!m->texts) m->texts = new std::string[kEnvSlots];
  m->measured[0] = e->specified[0];
  for (int32_t slot = 1; slot <= kLastStyleSlot; ++slot) m->measured[slot] = measured_slot(e, d, m, slot);
  return send(self, sel::resolve_rules);
}

Status env_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  MeasEnvData* m = meas_env(self);
  delete[] m->texts;
  m->texts = nullptr;
  return call_fixed(self, context->parent, selector, count, items);
}

constexpr Method kMethods[] = {{sel::resolve, env_resolve, Bind::instance}, {sel::delete_, env_delete, Bind::instance}};

bool is_png(std::string_view head) { return head.size() >= 8 && head.substr(0, 8) == "\x89PNG\r\n\x1a\n"; }
bool is_jpeg(std::string_view head) {
  return (head.size() >= 10 && head.substr(6, 4) == "JFIF") ||
         (head.size() >= 3 && head.substr(0, 3) == "\xFF\xD8\xFF");
}

// The path a style's image name stands for: a path, or a file reference
// after "FILEREF:"; nothing for a catalog entry or a web address.
bool image_path(std::string_view name, std::string* path) {
  auto starts = [&](std::string_view word) {
    return name.size() >= word.size() && upper_case(name.substr(0, word.size())) == word;
  };
  if (name.empty() || starts("ENTRY:") || name.find("://") != std::string_view::npos) return false;
  if (!starts("FILEREF:")) {
    *path = std::string(name);
    return true;
  }
  char fileref[8];
  const std::string ref = upper_case(name.substr(8));
  std::fill(std::begin(fileref), std::end(fileref), ' ');
  std::copy_n(ref.begin(), std::min<size_t>(ref.size(), sizeof fileref), fileref);
  return !failed(xxrpath(fileref, path));
}
}  // namespace

int32_t meas_slot_twips(const AttributeItem& given, int32_t slot) {
  const int32_t limit = slot == envslot::border_width || slot == envslot::border_spacing ? kWidestRule : INT32_MAX;
  return std::min(rtf_twips(given, 0), limit);
}

std::string meas_image_escape(MeasuredDocData* d, std::string_view name) {
  MeasTables& t = meas_tables(d);
  const std::string key(name);
  if (auto found = t.images.find(key); found != t.images.end()) return found->second;
  std::string path, escape;
  std::ifstream in;
  if (image_path(name, &path)) in.open(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const bool png = is_png(bytes), jpeg = !png && is_jpeg(bytes);
  if (!png && !jpeg) {
    xpmlog(kMessages, kNotAnImage, {key});
  } else if (Object* stream = meas_hex_stream(bytes)) {
    escape = std::string("\x03") + (png ? "IP:" : "IJ:") + meas_reference(d, stream);
  }
  t.images.emplace(key, escape);
  return escape;
}

// Asked at every cell: a class name is compared by its length first, then its bytes.
const AttributeItem* meas_environment_record(Object* environment) {
  if (!environment || g_offset < 0) return nullptr;
  for (ClassRecord* c = environment->cls; c; c = c->parent)
    if (c->layout && c->layout->name == std::string_view("MEASURED.ENVIRONMENT")) return meas_env(environment)->measured;
  return nullptr;
}

Status measenv(ClassRequest* request) {
  return meas_over(request, "genio", "ENVIRONMENT", kMethods, 0, sizeof(MeasEnvData), &g_offset);
}
