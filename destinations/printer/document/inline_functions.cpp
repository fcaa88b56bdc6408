// The printer's inline functions (inline_functions.h).
#include "destinations/printer/document/inline_functions.h"

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/page_of.h"
#include "destinations/printer/document/printed_contents.h"
#include "yol/include/control_blocks.h"

#include "host/core/narrowing.h"

namespace {
constexpr char kEsc = esc::introducer;
constexpr unsigned char kSigma = 115;   // in the symbol font
constexpr unsigned char kDagger = 178;

// With the default brackets this gives the escape byte and "S={style}"; an empty style gives
// "S={}", with which raised() ends its text.
std::string style_switch(const InlineContext& c, std::string_view style) {
  std::string s{kEsc, 'S', '='};
  s += c.open;
  s += style;
  s += c.close;
  return s;
}

// A shift of the baseline: up for a negative amount.
std::string shift(int32_t units) { return kEsc + std::to_string(units) + "y"; }

// Positive units raise the text and negative ones lower it. The opposite shift after the text
// brings the baseline back, so what follows stands on the line again: 9 units give "-9y", the
// text, then "9y".
std::string raised(const InlineContext& c, std::string_view text, int32_t units) {
  return style_switch(c, "font_size=1.33ex") + shift(-units) + std::string(text) + shift(units) + style_switch(c, "");
}

std::string glyph(unsigned char code, char after) {
  return std::string{kEsc, '0', 'P', static_cast<char>(code), kEsc, after, 'P'};
}
}  // namespace

std::string pso_inline_function(std::string_view name, std::string_view argument, const InlineContext& c) {
  // The divisions are whole: size 10 raises by 7 and lowers by 5. Size 0, when no font is known,
  // shifts nothing.
  if (name == "super") return raised(c, argument, 3 * c.size / 4);
  if (name == "sub") return raised(c, argument, -(c.size / 2));
  if (name == "sigma") return glyph(kSigma, '1');
  if (name == "dagger") return glyph(kDagger, '2');
  if (name == "leaders") return std::string{kEsc, '7', 'P'} + std::string(argument.empty() ? " . " : argument) + kEsc + "8P";
  if (name == "thispage") return c.page_label.empty() ? std::to_string(c.page) : c.page_label;
  // The count itself is not in the text, just an escape that stands for it; psodoc_format_function
  // starts the recording of the count for this name.
  if (name == "lastpage") return std::string{kEsc, esc::page_count};
  if (name == "tocentrypage") return std::to_string(c.entry_page);
  // Level 2 at 90 units a level gives "180x"; an indent of 0 gives "0x".
  if (name == "tocentryindent") return kEsc + std::to_string(c.entry_level * c.indent) + "x";
  // The call is rebuilt with the document's own brackets, and the blank is written even when the
  // argument is empty: "{foo }".
  std::string back(1, c.open);
  back += name;
  back += ' ';
  back += argument;
  back += c.close;
  return back;
}

Status psodoc_format_function(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  const Items in(count, items);
  auto* result = static_cast<GenString*>(in.ptr(attr::function_result));
  // Without a string to fill there is nothing to expand, and that is no failure.
  if (!result) return 0;
  const std::string_view name = in.text(attr::function_name), argument = in.text(attr::function_argument);
  InlineContext c;
  AttributeItem block = item_of(attr::session_block, ty::pointer);
  // The answer comes back in the item itself, so its type and pointer are checked before use; if
  // either is wrong, the default "{" and "}" stay in force.
  if (!failed(send(self, sel::get_attrs, block)) && block.type == ty::pointer && block.v.ptr) {
    const auto* settings = static_cast<const SessionControlBlock*>(block.v.ptr);
    c.open = static_cast<char>(settings->function_open);
    c.close = static_cast<char>(settings->function_close);
  }
  PageGlobals* g = d->globals;
  // The font's size word is ten times the size used here: 120 gives 12.
  if (const auto* font = g ? static_cast<const FontData*>(g->default_font) : nullptr)
    c.size = static_cast<int32_t>(font->request.words[fontword::size] / 10);
  // The counter already holds the page to come, so the page being formatted is one less: 8 waiting
  // means page 7.
  c.page = d->next_page_number - 1;
  if (d->pre_text == 2) c.page_label = pso_page_label(d, c.page);
  c.entry_page = d->contents_page;
  c.entry_level = d->contents_level;
  if (name == "tocentryindent" && g) {
    int32_t flags = 0;
    // Measured for this one function, since the argument is a length against the current region's
    // width; other functions carry arguments that are not lengths.
    c.indent = get_measure(g, argument.data(), size32(argument.size()), current_minipage(g)->width, &flags);
  }
  if (name == "lastpage") pso_page_of_start(self);
  const std::string text = pso_inline_function(name, argument, c);
  // The text already holds escape sequences, so it is handed over flagged as formatted.
  return set_gen_string(nullptr, self->pool, result, text.data(), size32(text.size()), kNoSplit,
                        genflag::formatted);
}
