// GENDOC.ODA, the adapter every text destination derives from: it chooses the
// destination's style, creates or renews its document, numbers the references
// of its outputs, starts pages, writes titles as a frameless table and hands
// text, paragraph, image and layout events on to the document.
//
// A concrete adapter (HTML, markup, printer ...) is a class of its own package
// whose parent is GENDOC.ODA; its instance data begins with `GenOdaData`. Its
// document is the class "document" of the same package. It takes over the
// hooks this level sends to itself (`new_page`, `new_title`, `byline`, `renew`,
// `make_dir` ...) and sets the three switches below when it is created or
// presented.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/oda/include/oda.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

struct OutputPathNode;
struct TitleList;

constexpr int32_t kTitleSlots = 10;
// The item type of a counted array of objects (count in the value, the array
// in the pointer): the title lists of `title` and `new_title`.
constexpr uint16_t kObjectArrayType = 26;
// An output's texts before or after it (a counted list of title objects) as
// one item of `title`.
inline AttributeItem output_note_item(int16_t id, const OutputNoteList& list) {
  AttributeItem it = item_of(id, kObjectArrayType);
  it.v.counted.len = static_cast<uint16_t>(list.count > 0 ? list.count : 0);
  it.p.ptr = list.notes;
  return it;
}
constexpr int32_t kAdapterTextRoom = 256;  // option and anchor texts
// An anchor leaves room for the reference number that follows it in a name.
constexpr int32_t kAnchorRoom = kAdapterTextRoom - 20;

using AdapterText = InlineText<kAdapterTextRoom>;

struct GenOdaData {
  OdaData oda;
  // Attributes (id in the comment), served from these fields.
  Object* by_view;               // 4004: the current by-group view
  int32_t references_started;    // 2783
  int32_t startpage;             // 948: 1 at creation; options 372, 2703, 2705
  Object* document;              // 1139, and 765 read-only
  AdapterText reference_name;    // 978
  AdapterText entry_destination;       // 2701
  AdapterText metatext;          // 1877
  AdapterText headtext;          // 1878
  AdapterText language_text;     // 2020
  AdapterText encoding_name;     // 2578
  AdapterText record_separator;  // 897
  AdapterText translation_table; // 898
  uint8_t no_charset_flags;      // 3489: bit 0 (most significant bit first)
  int32_t bodytitle;             // 2803
  int32_t date_option;           // 3035
  int32_t gtitle;                // 554: 1 at creation
  int32_t gfootnote;             // 1792: 1 at creation
  int32_t newfile;               // 559
  void* page_globals;            // 1062: the document's globals record
  int32_t page_setting_1;        // 371
  int32_t page_setting_2;        // 619
  Object* concrete_adapter_object;  // 2397
  int32_t first_pages_started;   // 2962
  int32_t init_counter;             // 2964
  int32_t adapter_page_number;   // 2965
  int32_t page_pending;          // 435
  int32_t first_page;            // 951
  Object* owned_object;          // 3334: deleted with the adapter
  Object** title_slots_pointer;  // 944: points at `title_slots`
  int32_t title_slot_count;      // 3379
  int32_t first_page_count;      // 945
  AdapterText page_name;         // 946
  int32_t device_record;         // 627: 1 at creation
  int32_t image_dpi;             // 3351: 300 at creation
  AdapterText anchor;            // 555: the anchor base name
  AdapterText given_anchor;      // 2024: the anchor of the options
  int64_t reference_number;      // 2642
  int32_t toc_data;              // 4013

  // State that is not an attribute.
  OutputPathNode* directory_entry;  // set by `dirf`
  ObjectRef by_view_ref;            // follows the by-group view
  Object* title_strings;            // string manager of the remembered titles
  Object* title_slots[kTitleSlots];
  int32_t page_default_1;           // both 2 after `init` and every `page`
  int32_t page_default_2;
  // Switches a concrete adapter sets: page breaks, by-lines, new pages and the
  // results-directory record in `setup`; path levels, titles and footnote counts
  // in `setup`; no results-directory record.
  int32_t generic_paging;
  int32_t generic_titles;
  int32_t suppress_directory_record;
  int32_t view_kind;                // 0, 1 "grseg_view", 2 "graph_view"
  uint8_t byline_request;
  uint8_t options_given;            // bit 2: 2803, bit 1: 3035
  uint8_t bad_anchor;
  int32_t ready;                    // style and document in place
  int32_t server;                   // option 2327, kept with 559
  Object* own_style;                // a style this level restored or copied (deleted with it)
  Object* own_strings;              // a string manager this level made
  // The system title and footnote lists and their counters.
  TitleList* system_titles;
  TitleList* system_footnotes;
  int32_t system_title_count;
  int32_t system_footnote_count;
};

inline GenOdaData* genoda_data(Object* self) {
  return reinterpret_cast<GenOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

// The current by-group view. The view's deletion clears the reference that
// follows it, so a view that went is never sent to.
inline Object* genoda_by_view(GenOdaData* d) {
  d->by_view = d->by_view_ref.object;
  return d->by_view;
}
// Makes `view` (or none) the current by-group view.
inline void genoda_set_by_view(GenOdaData* d, Object* view) {
  obj_ref_unlink(&d->by_view_ref);
  if (view) obj_ref_link(&d->by_view_ref, view);
  d->by_view = view;
}

// An element of the adapter's style by name; null without an adapter, a
// style or such an element.
inline Object* genoda_style_element(Object* adapter, Object* strings, std::string_view name) {
  Object* style = adapter ? genoda_data(adapter)->oda.interface_object : nullptr;
  if (!style) return nullptr;
  return yolv::yolgstl(style, strings, nullptr, name.data(), size32(name.size()));
}

// `update` of a concrete adapter that listens to the manager's by-groups (its
// `bygroup` added it to the manager's dependents): the notice names the event
// `bygroup` in item 0, and its other items are what the adapter's own
// `bygroup` takes (none: the by-group ended; the manager under 458: the
// sequence ended, stop listening). Other notices are not the adapter's.
// Inline: each destination module binds it in its own class table.
inline Status genoda_bygroup_notice(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items,
                                    Callable*) {
  if (count < 1 || items[0].id != attr::positional || item_int(items[0]) != sel::bygroup) return 0;
  return send(self, sel::bygroup, std::span<AttributeItem>(items + 1, static_cast<size_t>(count - 1)));
}

// The set-up of GENDOC.ODA (package "gendoc", class "oda").
Status genoda(ClassRequest* request);

// A presentation through the parent class `parent`. When the request names no
// style and the adapter has none yet, the destination's own style is asked for
// by name: it is the choice itself, so no note says that a style was not found.
inline Status genoda_present_own_style(Object* self, ClassRecord* parent, std::span<AttributeItem> in,
                                       std::string_view own_style) {
  const auto names_style = [&] {
    for (size_t i = 1; i < in.size(); ++i)
      if (in[i].id == attr::style) return true;
    return false;
  };
  if (genoda_data(self)->oda.interface_object || in.empty() || names_style())
    return send_to(self, parent, sel::presentation, in);
  std::vector<AttributeItem> with(in.begin(), in.end());
  with.push_back(item_text(attr::style, own_style));
  const Status s = send_to(self, parent, sel::presentation, std::span(with));
  std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(in.size()), in.begin());
  return s;
}
