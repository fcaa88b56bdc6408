// Options of the printer family (and the RTF options of the same names):
// each becomes one int32 item, or a text for PRINTER=, TEXT= and PREPAGE=.
#include <string>

#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "statement/actions.h"

namespace {
// The kNumbers table uses the same type but its value field is not read; the number comes from the
// token.
struct PrinterItem {
  int16_t code;
  int16_t id;
  int32_t value;
};
// The options that add one fixed item.
constexpr PrinterItem kFixed[] = {
    {4, attr::printer_host, 1},          {5, attr::display, 1},
    {7, attr::uniform, 1},               {8, attr::postscript, 1},
    {9, attr::quv, 1},                   {10, attr::pdfmark, 1},
    {11, attr::pcl, 1},                  {12, attr::pdf, 1},
    {14, attr::pdfnote, 1},              {15, attr::pdfnote, 0},
    {20, attr::startpage_yes, 1},        {21, attr::startpage_no, 1},
    {22, attr::startpage_now, 1},        {23, attr::startpage_never, 1},
    {24, attr::startpage_page_now, 1},   {25, attr::startpage_odd_now, 1},
    {26, attr::startpage_even_now, 1},   {27, attr::startpage_blank_now, 1},
    {40, attr::contents_flag, 1},        {41, attr::contents_flag, 0},
    {42, attr::bookmarklist, 1},         {43, attr::bookmarklist, 0},
    {44, attr::bookmarklist, 2},         {45, attr::bookmarkgen, 1},
    {46, attr::bookmarkgen, 0},          {52, attr::color_mode, 4},
    {53, attr::color_mode, 3},           {54, attr::color_mode, 2},
    {55, attr::no_background, 0},        {56, attr::no_background, 1},
};
// The options whose number is the item's value.
constexpr PrinterItem kNumbers[] = {
    {1, attr::fontscale, 0},       {17, attr::fontpad, 0},   {31, attr::compression_level, 0},
    {32, attr::image_dpi, 0},      {34, attr::tablerows, 0},
};

}  // namespace

// The two tables are searched before the switch, so a code listed in either one never reaches a
// case below. A new code belongs in one place only.
Status printer_option(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t code = c.value(2);
  for (const PrinterItem& p : kFixed)
    if (p.code == code) return block_add_i32(d, p.id, p.value) ? 0 : block_full(c);
  int32_t number = 0;
  // A number that does not fit adds no item and returns 0, since token_int32 has already failed
  // the statement. The block_full route is left for a full block.
  for (const PrinterItem& p : kNumbers)
    if (p.code == code) return !token_int32(c, &number) || block_add_i32(d, p.id, number) ? 0 : block_full(c);
  bool ok = true;
  switch (code) {
    case 2:
    case 3: ok = block_add_text(d, attr::printer_name, c.text()); break;
    // Switches bookmarks and contents off with two items, the same ones that codes 43 and 41 add
    // singly. If the first does not fit, the second is not tried.
    case 16: ok = block_add_i32(d, attr::bookmarklist, 0) && block_add_i32(d, attr::contents_flag, 0); break;
    case 29: {
      // The text is copied whole into the pool, so it is not cut to kTextMax as the printer name
      // is. Only the block_full status needs the message and the failed statement; any other
      // status is returned as it came. PREPAGE in case 33 follows the same rule.
      Status s = block_add_copy(d, c.self->pool, attr::text, c.text());
      return status_is(s, stmtst::block_full) ? block_full(c) : s;
    }
    case 30:
      if (!token_int32(c, &number)) return 0;
      // A column count below 1 is reported and the option dropped, while the statement carries on.
      // A missing token reads as 0 and ends here too.
      if (number < 1) {
        xpmlog(580, 580, {std::string(c.text())});
        return 0;
      }
      ok = block_add_i32(d, attr::printer_columns, number);
      break;
    case 33: {
      Status s = block_add_copy(d, c.self->pool, attr::prepage, c.text());
      return status_is(s, stmtst::block_full) ? block_full(c) : s;
    }
    // The value comes from the action record rather than from the token.
    case 35: ok = block_add_i32(d, attr::toc_data, c.value(3)); break;
    // The option is accepted but adds no item.
    case 50: break;
    // Adds the same two items as codes 54 and 56 together.
    case 51: ok = block_add_i32(d, attr::color_mode, 2) && block_add_i32(d, attr::no_background, 1); break;
    default: xebug("Unsupported PRINTER option--should not have made it through the grammar!"); break;
  }
  return ok ? 0 : block_full(c);
}
