/*
 * Reads colours from a scheme's element tree into a StyleScheme. The constructor first sets the
 * built-in data colours, then lets the scheme override what it names, so a missing scheme or
 * element leaves the defaults standing. `parse_colour` accepts a single notation, and
 * `option_colour` uses it for a plot's own options.
 */
#include "graphengine/style.h"

namespace graph_engine {
namespace {
// The engine's own data colours, distinct on white and in grey.
constexpr uint32_t kCycle[] = {0x445694, 0xA23A2E, 0x01665E, 0x543005, 0x9D3CDB,
                               0x7F8E1F, 0x2597FA, 0xB26084, 0xD17800, 0x47A82A};

// Channels become fractions of 255: 0x445694 has red 0x44 = 68, about 0.267.
Rgb from_hex(uint32_t v) {
  return Rgb{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One two-character channel: "0A", " A" or "A " (blank padding either side).
bool channel(std::string_view pair, int* out) {
  // "0A", " A" and "A " all give 10; two blanks have no digit and fail.
  int v = 0, digits = 0;
  for (char c : pair) {
    if (c == ' ') continue;
    const int d = hex_digit(c);
    if (d < 0) return false;
    v = v * 16 + d;
    ++digits;
  }
  *out = v;
  return digits > 0;
}

// The first colour an element of the scheme names in an attribute ending in "color".
bool named_colour(const ViewNode& node, Rgb* out) {
  // A node's own attributes come before its children's, depth first, and a value that does not
  // parse is passed over. The size check keeps k.size() - 5 from wrapping on short names.
  for (const auto& [k, v] : node.attributes)
    if (k.size() >= 5 && k.compare(k.size() - 5, 5, "color") == 0 && parse_colour(v, out)) return true;
  for (const auto& c : node.children)
    if (named_colour(*c, out)) return true;
  return false;
}
}  // namespace

// "CXFF8000" gives 1, about 0.502 and 0. On failure *out is untouched, which lets callers keep a
// default in it.
bool parse_colour(std::string_view text, Rgb* out) {
  if (text.size() != 8 || (text.substr(0, 2) != "CX" && text.substr(0, 2) != "cx")) return false;
  int r = 0, g = 0, b = 0;
  if (!channel(text.substr(2, 2), &r) || !channel(text.substr(4, 2), &g) || !channel(text.substr(6, 2), &b))
    return false;
  *out = Rgb{r / 255.0, g / 255.0, b / 255.0};
  return true;
}

Rgb option_colour(const ViewNode& node, std::string_view key, Rgb fallback) {
  Rgb c;
  return parse_colour(node.attr(key), &c) ? c : fallback;
}

StyleScheme::StyleScheme(const ViewNode* scheme) {
  for (uint32_t v : kCycle) data_.push_back(from_hex(v));
  if (!scheme) return;
  std::vector<Rgb> given;
  if (const ViewNode* styles = scheme->child("StatDataStyles"))
    for (const auto& s : styles->children) {
      Rgb c;
      if (named_colour(*s, &c)) given.push_back(c);
    }
  // The scheme's colours replace the built-in cycle as a whole; the two are not mixed.
  if (!given.empty()) data_ = given;
  const auto fill = [&](std::string_view element, Rgb* target) {
    if (const ViewNode* n = scheme->child(element)) named_colour(*n, target);
  };
  fill("StatBackFillScheme", &background_);
  fill("StatWallFillScheme", &wall_);
  fill("StatTitleTextScheme", &text_);
  fill("StatAxisLineScheme", &axis_);
  ramp_ = scheme->child("StatThreeColorRampScheme");
}

}  // namespace graph_engine
