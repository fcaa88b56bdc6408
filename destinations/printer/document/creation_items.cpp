// The creation items a renewal re-sends, in their order.
#include "destinations/printer/document/creation_items.h"

#include "destinations/generic/include/gendoc/gendoc_items.h"

#include "host/core/narrowing.h"

namespace {
// One table drives both directions: keep stores an incoming item in the slot its row names, and
// pso_creation_items walks the same rows to build the list sent again. Texts live in pool strings
// owned by the document, numbers in a plain array.
struct Kept {
  int16_t id;
  bool text;
  int32_t slot;  // in the texts or the values of PsoCreation
};
// Row order is the order of sending. Texts and values count their slots separately, so dest_name
// takes text slot 6 right after uniform and the others have filled values up to 16.
constexpr Kept kKept[] = {
    {attr::printer_name, true, 0},      {attr::base, true, 1},           {attr::printer_title, true, 2},
    {attr::subject, true, 3},           {attr::keywords, true, 4},       {attr::author, true, 5},
    {attr::printer_columns, false, 0},  {attr::resolution, false, 1},    {attr::display, false, 2},
    {attr::printer_host, false, 3},     {attr::quv, false, 4},           {attr::color_mode, false, 5},
    {attr::compression_level, false, 6}, {attr::no_background, false, 7}, {attr::uniform, false, 8},
    {attr::postscript, false, 9},       {attr::pdf, false, 10},          {attr::pcl, false, 11},
    {attr::pdfmark, false, 12},         {attr::pdfnote, false, 13},      {attr::contents_flag, false, 14},
    {attr::bookmarklist, false, 15},    {attr::bookmarkgen, false, 16},  {attr::fontscale, false, 17},
    {attr::dest_name, true, 6},         {attr::entry_destination, true, 7},
};
// Checks the number of rows only; a new row also needs a slot not yet used in its own array.
static_assert(std::size(kKept) == kPsoKeptTexts + kPsoKeptValues);

void keep(Object* doc, PsoDocData* d, const AttributeItem& it) {
  for (const Kept& k : kKept) {
    if (k.id != it.id) continue;
    if (k.text) {
      // An item of another type counts as empty text, which is then left out of the list.
      const std::string_view t = it.type == ty::text ? it.text_view() : std::string_view{};
      set_gen_string(nullptr, doc->pool, &d->creation.texts[k.slot], t.data(), size32(t.size()),
                     kNoSplit, genflag::verbatim);
    } else {
      d->creation.values[k.slot] = gen_item_int(it);
    }
    // Also kept outside the creation record, where psodoc_fresh_globals reads it to set mono or
    // gray in new page globals.
    if (k.id == attr::color_mode) d->colour_mode = gen_item_int(it);
    return;
  }
}
}  // namespace

Status pso_keep_creation_items(Object* doc, Items in) {
  PsoDocData* d = pso_doc(doc);
  gen_each_item(in.size(), in.begin(), [&](AttributeItem& it) { keep(doc, d, it); });
  return 0;
}

std::vector<AttributeItem> pso_creation_items(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  std::vector<AttributeItem> out;
  for (const Kept& k : kKept) {
    if (k.text) {
      const GenString& t = d->creation.texts[k.slot];
      // Empty texts and zero values count as not set, so an option given as 0 is not sent again.
      if (t.length > 0) out.push_back(item_text(k.id, std::string_view(t.text, static_cast<size_t>(t.length))));
    } else if (const int32_t v = d->creation.values[k.slot]) {
      out.push_back(item_i32(k.id, v));
    }
  }
  // Added without a test, so the list has at least this item.
  out.push_back(item_obj(attr::style, d->style.object));
  return out;
}

void pso_free_creation_items(Object* doc) {
  for (GenString& t : pso_doc(doc)->creation.texts) free_gen_string(doc->pool, &t);
}
