// The link mark of a cell (link_mark.h).
#include "destinations/printer/tables/link_mark.h"

#include <cctype>
#include <vector>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "host/core/narrowing.h"
#include "host/graphics/pdfmark.h"

namespace {
// Counted in bytes; cut() shortens longer destinations, file names and addresses to this size
// without an error.
constexpr size_t kMarkText = 256;
constexpr int32_t kMarksAsRecords = 0x4;  // the device writes PDF itself and takes the address as it is
constexpr int32_t kBorder = 2;

// For a text shorter than the prefix, substr gives what there is and the comparison is simply
// false.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// Schemes and the ".pdf" ending are compared ignoring case; the text keeps its own.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}
bool begins(std::string_view s, std::string_view p) { return s.size() >= p.size() && same_letters(s.substr(0, p.size()), p); }
bool ends(std::string_view s, std::string_view p) {
  // The size test has to come first: with a shorter text the subtraction would wrap and substr
  // would throw.
  return s.size() >= p.size() && same_letters(s.substr(s.size() - p.size()), p);
}

std::string cut(std::string_view s) { return std::string(s.substr(0, kMarkText)); }

// A scheme ("http:", "mailto:"): letters, then digits, '+', '-' or '.', then
// ':'. One letter is a drive, not a scheme.
bool has_scheme(std::string_view s) {
  size_t k = 0;
  while (k < s.size() && (std::isalpha(static_cast<unsigned char>(s[k])) ||
                          (k > 0 && (std::isdigit(static_cast<unsigned char>(s[k])) || s[k] == '+' || s[k] == '-' ||
                                     s[k] == '.'))))
    ++k;
  // "mailto:x" stops at k = 6 and passes; "c:/a" stops at k = 1 and is taken for a drive.
  return k > 1 && k < s.size() && s[k] == ':';
}

// The item keeps a pointer into the text, not a copy, so the string must outlive the pdf_spcl call
// that reads it.
PdfmarkItem text_item(const char* key, int32_t kind, const std::string& text) {
  PdfmarkItem it;
  it.key = key;
  it.key_length = static_cast<int32_t>(std::char_traits<char>::length(key));
  it.value_kind = kind;
  it.value.text = text.data();
  it.extra.length = size32(text.size());
  return it;
}

// A null key gives an item without a key, as the elements and the end of an array need.
PdfmarkItem plain_item(const char* key, int32_t kind) {
  PdfmarkItem it;
  if (key) {
    it.key = key;
    it.key_length = static_cast<int32_t>(std::char_traits<char>::length(key));
  }
  it.value_kind = kind;
  return it;
}
}  // namespace

LinkTarget pso_link_target(std::string_view link, std::string_view base) {
  std::string text(link);
  // With base "docs/", "a.pdf" becomes "docs/a.pdf", while "mailto:x", "/a.pdf" and "#top" stay as
  // they are.
  if (!base.empty() && text.find(':') == std::string::npos && !starts_with(text, "/") && !starts_with(text, "#"))
    text.insert(0, base);
  // A leading ':' counts as a colon above, so it keeps the base away; it is dropped here, and
  // ":a.pdf" ends as plain "a.pdf".
  if (starts_with(text, ":")) text.erase(0, 1);
  const size_t hash = text.find('#');
  // Without a '#', hash is npos and the target is the whole text.
  const std::string target = text.substr(0, hash);
  const std::string name = hash == std::string::npos ? std::string() : text.substr(hash + 1);
  LinkTarget t;
  if (hash == 0) {
    // A lone "#" names no destination and goes nowhere.
    if (name.empty()) return t;
    t.kind = LinkTarget::Kind::destination;
    t.destination = cut(name);
    return t;
  }
  if (target.empty()) return t;
  std::string_view file = target;
  if (begins(file, "http:http:") && file.size() > 10) {
    text.erase(0, 5);
    file = std::string_view(text).substr(0, hash - 5);
  }
  // Tested before the ".pdf" ending, so a PDF on the web stays an address and keeps its "#" part.
  if (begins(file, "http:") || begins(file, "https:")) {
    t.kind = LinkTarget::Kind::address;
    t.address = cut(text);
    return t;
  }
  if (ends(file, ".pdf")) {
    t.kind = LinkTarget::Kind::other_file;
    // "file:docs/a.pdf#p2" gives the file "docs/a.pdf" and the destination "p2".
    t.file = cut(begins(file, "file:") ? file.substr(5) : file);
    t.destination = cut(name);
    return t;
  }
  // Anything else is an address; a plain file name a "file:" one.
  t.kind = LinkTarget::Kind::address;
  t.address = cut(has_scheme(text) ? text : "file:" + text);
  return t;
}

Status pso_write_link(PageGlobals* g, std::string_view link, std::string_view base, const LinkBox& box,
                      int32_t link_colour) {
  const LinkTarget t = pso_link_target(link, base);
  if (t.kind == LinkTarget::Kind::none) return 0;
  static const std::string kGoToR = "GoToR";
  // Declared outside the switch because an item points into it until the mark is written.
  std::string action;
  std::vector<PdfmarkItem> items;
  // The longest list has ten items: three for another file, the rectangle, five for the border and
  // the colour.
  items.reserve(12);
  switch (t.kind) {
    case LinkTarget::Kind::destination:
      items.push_back(text_item("Dest", markvalue::name, t.destination));
      break;
    case LinkTarget::Kind::other_file:
      items.push_back(text_item("Action", markvalue::name, kGoToR));
      if (!t.destination.empty()) items.push_back(text_item("Dest", markvalue::name, t.destination));
      items.push_back(text_item("File", markvalue::string, t.file));
      break;
    case LinkTarget::Kind::address:
      // The address is a string like every other: escaped, never ending the
      // dictionary early.
      if (g->flags & kMarksAsRecords) {
        items.push_back(text_item("URI", markvalue::string, t.address));
      } else {
        action = "<< /S /URI /URI " + pdf_string(t.address) + " >>";
        items.push_back(text_item("Action", markvalue::raw, action));
      }
      break;
    case LinkTarget::Kind::none: break;
  }
  const MinipageRecord* m = current_minipage(g);
  PdfmarkItem rect = plain_item("Rect", markvalue::rect);
  rect.value.point = {box.x + m->left, box.y + m->top};
  rect.extra.size = {box.width, box.height};
  items.push_back(rect);
  items.push_back(plain_item("Border", markvalue::array_start));
  for (int k = 0; k < 3; ++k) {
    PdfmarkItem v = plain_item(nullptr, markvalue::integer);
    // In PDF the three numbers are the two corner radii and the line width; 0 0 0 is written out
    // because a link without a Border entry gets a line of width 1.
    v.value.integer = link_colour >= 0 ? kBorder : 0;
    items.push_back(v);
  }
  items.push_back(plain_item(nullptr, markvalue::array_end));
  if (link_colour >= 0) {
    PdfmarkItem c = plain_item("Color", markvalue::colour);
    c.value.colour = link_colour;
    items.push_back(c);
  }
  static constexpr char kLink[] = "Link";
  PdfmarkSpec spec;
  spec.kind = markkind::ann;
  spec.subtype = kLink;
  spec.subtype_length = 4;
  spec.items = items.data();
  spec.item_count = size32(items.size());
  return pdf_spcl(g, spec);
}
