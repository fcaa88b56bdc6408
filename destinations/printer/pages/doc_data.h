// The printer document's instance data: the generic document's followed by
// the printer's own members, what the page flow, the contents and the file
// renewal keep beside the page globals (which the generic level replaces when
// the document is made anew). The page engine works on it; the document
// classes (document/) own it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/assert.h"
#include "host/classes/methods.h"

// One entry of the contents tree: allocated zero-filled from the document's
// pool with the document and kept until the document goes.
struct ContentsNode {
  GenString label;
  int32_t style_name_length;
  const char* style_name;
  int32_t style_name_owned;      // the name is a block of the document's pool
  Object* style;                 // looked up by name on first use
  int32_t child_count;
  ContentsNode* first_child;
  ContentsNode* parent;
  ContentsNode* next_sibling;
  ContentsNode* previous_sibling;
  int32_t page_number;
  int32_t destination;           // the physical page ordinal; 0 while not placed
  int32_t x, y, width, height;   // device units
};

// Option bits of the printer document (kept beside the page globals' own).
namespace psoopt {
constexpr int32_t no_numbered_file = 0x40;  // a next numbered file is refused
constexpr int32_t pdf_marks = 0x100;
constexpr int32_t page_of = 0x800;
constexpr int32_t contents_marks = 0x1000;
}  // namespace psoopt

// Colour modes (item 627 of the creation items): one meaning, the colour mode.
namespace psocolour {
constexpr int32_t mono = 2;
constexpr int32_t gray = 3;
}  // namespace psocolour

// What renew re-sends for a next numbered file, kept from the creation items
// (creation_items.h names them).
constexpr int32_t kPsoKeptTexts = 8;
constexpr int32_t kPsoKeptValues = 18;
struct PsoCreation {
  GenString texts[kPsoKeptTexts];
  int32_t values[kPsoKeptValues];
};

// The caption slots of a level, by caption letter (captions.h).
namespace capslot {
constexpr int32_t title = 0;     // 'T' and any other letter
constexpr int32_t footnote = 1;  // 'B'
constexpr int32_t left = 2;      // 'L'
constexpr int32_t right = 3;     // 'R'
constexpr int32_t byline = 4;    // 'Y'
constexpr int32_t extended = 5;  // 'E'
constexpr int32_t date = 6;      // 'D'
constexpr int32_t number = 7;    // 'N'
}  // namespace capslot

// What the printer keeps of each level of the page-region stack beside the
// engine's record: whether the level was painted and rendered, and how.
struct PsoLevel {
  int32_t begun;       // painted (its first object, or a forced start)
  int32_t erased;
  int32_t rendered;    // 1 final, -1 begun by a final rendering of a level above
  int32_t exhausted;
  int32_t background;  // 0xRRGGBB; -1 none
  int32_t border_colour;
  int32_t border_width;
  int32_t cursor;          // where the next object goes, from the region's top
  int32_t usable_bottom;   // the lowest a line may reach; 0: the region's height
  // The placement of the level's objects (placement.h).
  Object* pending;         // placed one behind: waits for the object after it
  int32_t pending_flags;
  ContentsNode* pending_toc;  // the contents entry the pending object belongs to
  int32_t real_items;      // objects with a width on the level; -2 a first space is kept once
  int32_t first_real_set;  // the level's first real item is known
  int32_t saved_cursor;    // the cursor where the first real item went
  int32_t initial_height;
  int32_t bottom_cursor;   // where the next bottom-anchored object ends; 0: the level's height
  int32_t page_begun;      // begun by a page start and given nothing yet
  int32_t has_edge;        // the last placed object's box is known
  int32_t placed;          // objects placed on the level's current page
  double carried_space;    // lines of space the next object takes before it
  int32_t carried_kind;    // 0 none held; else the kind the space was given with
  LineBox edge;            // the box of the last top-anchored object
  Object* captions[8];     // the caption slots, by caption letter (captions.h)
  int32_t caption_kept[8]; // the caption stays in its slot once placed
  int32_t caption_height[8];
  int32_t caption_width[8];
  int32_t caption_placed_on[8];  // the region sequence number the slot's caption was last placed on
  int32_t top_caption_done;  // the by-line of the page was placed
  int32_t column;            // a text column of the page (columns.h): continued by the next column
  int32_t lowest;            // of a column level: the lowest its columns reached, from the page's top
  int32_t table_column;      // a text column of a table (columns.h): continued by the table's next column
  // The page number and date of a page whose top margin has no room for
  // them: they wait for the page's first object, to stand on its line.
  Object* waiting_marks[2];
  int32_t waiting_x[2];
  LineBox waiting_box;       // of their line
};

// The lowest a line of the current region may reach.
int32_t pso_usable_bottom(const PsoLevel& level, const MinipageRecord& region);

// Layouts nest this deep (the generic document refuses a deeper one).
constexpr int32_t kPsoLayoutLevels = 10;

// A layout without rows or columns: its regions stand on page areas of their
// own, each placed by its own position and size inside the layout's area
// (region_layout.h).
struct PsoRegionBox {
  int32_t open;          // the layout's area is pushed on the page-region stack
  int32_t depth;         // the stack level of the layout's area
  int32_t width, height; // of the area; its top is where the layout began
  int32_t region_open;   // a region stands one level above the area
  int32_t region[4];     // that region's x and y in the area, its width and height
  int32_t suspended;     // ended for a page: the area opens again on the next page
};

// What the page engine asks of the document classes above it: the page's
// extension, for an object that fits on no page (extended_page.h); the open
// layout region's cell, which takes what is placed while the region is open
// (region_cell.h); and the page number and date that wait for the page's
// first object (page_start.h). `new` sets them.
struct PageHooks {
  Status (*extended_page)(Object* doc);
  Status (*region_hold)(Object* cell, Object* object);
  Status (*marks_beside)(Object* doc, Object* object, const LineBox& box, bool* beside);
  Status (*marks_at)(Object* doc, int32_t y);
  Status (*marks_own_line)(Object* doc);
};

struct PsoDocData : DocumentData {
  const PageHooks* hooks;     // the document classes' answers (set by `new`)
  int32_t options;            // the printer's option bits (psoopt)
  int32_t colour_mode;        // item 627
  int32_t first_page_pending;
  int32_t completed_pages;
  int32_t page_has_content;   // a real item stands on the current page
  int32_t physical_page;      // ordinal of the current physical page, from 1
  int32_t next_page_number;
  int32_t page_number_due;
  int32_t next_destination;   // the next contents destination number
  int32_t after_notes;        // the adapter's after-notes count
  int32_t target_owned;       // this document wrote the graphics target name
  int32_t producing;          // an object (a table) is being produced
  int32_t page_break_wanted;
  int32_t layout_active;
  int32_t page_of_active;
  int32_t render_pass;
  int32_t columns_in_effect;  // text columns of the current page; 0 none
  int32_t current_column;     // from 1
  int32_t column_gap;
  int32_t region_busy;        // a next column is being opened: the page start opens none
  int32_t table_column_gap;   // between the text columns of a table
  // The page flow (placement.h): the paragraph receiving text, the state
  // objects are placed in, and the objects carried to the next page.
  Object* paragraph;
  int32_t placement_state;    // 1 normal, 2 placed again after a break, 3 a caption, 5 continued
  int32_t initialised;        // a page was started
  int32_t start_page_running;
  int32_t implicit_running;
  int32_t page_break_guard;
  int32_t extended_done;      // an extended page was made for the current page
  int32_t unbounded_reported; // message 740 written
  int32_t off_sheet_reported; // message 741 written
  Object* broke_for;          // the object the last page break was made for (extended_page.h)
  struct GenObjects* carried;
  GenString date_text;        // the date of the page headings, built once
  GenString background_image; // the style's page background picture (an image reference); painted on each page
  int32_t pre_text;           // 1 while the style's opening text is placed
  char caption_letter;        // of the caption being made (captions.h)
  int32_t caption_keep;       // its slot's keep flag
  int64_t image_filerefs;     // temporary image filerefs "PS#Innnn" assigned
  class PlacedImages* placed_images;  // the pictures of `image` events (image_events.h)
  // An association framed in a layout region (association_events.h): its
  // cell, the layout depth it stands in and the region it stands in for.
  Object* frame_cell;
  Object* frame_saved_cell;
  Object* frame_saved_table;
  int32_t frame_depth;
  GenString file_name;        // 527
  PsoCreation creation;
  ContentsNode* contents_root;
  ContentsNode* pending_anchor;
  ContentsNode* last_added;
  ContentsNode* current_parent;
  GenString last_dest_name;   // the anchor of the last DEST mark (outline.h)
  int32_t last_dest_number;   // the physical page of the last recorded destination
  int32_t outline_page_offset;  // added to every outline entry's page
  int32_t contents_page;      // the printed contents entry being drawn: its page (inline_functions.h)
  int32_t contents_level;     // and its level
  class PageRecorder* recorder;  // page X of Y: what is drawn is recorded (page_of.h)
  int32_t page_of_refused;    // the recorder could not start (reported once)
  uint32_t messages_once;     // bit 0: the renew-in-mid-table message
  class RefusedImages* refused_images;  // the image texts already reported
  PsoLevel levels[kMinipageLevels];  // one per level of the page-region stack
  int32_t tables_counted;     // 886: the tables the views numbered
  // The open layouts (layout_events.h): how deep, and per level the region
  // cell that takes what is placed (none for a level without a layout table).
  int32_t layout_depth;
  Object* region_cells[kPsoLayoutLevels + 1];
  Object* region_tables[kPsoLayoutLevels + 1];  // the layout table each region cell is in
  struct GenObjects* layout_cells[kPsoLayoutLevels + 1];  // every region cell of each open layout
  int32_t end_run_held;       // a run ended inside a layout: its environments wait for the layout's end
  PsoRegionBox region_boxes[kPsoLayoutLevels + 1];  // per open layout, by depth
};

inline PsoDocData* pso_doc(Object* document) {
  return reinterpret_cast<PsoDocData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}

// The failure rule of every printer document method: a failed document
// answers 0x8012213F at once.
inline bool pso_failed(const PsoDocData* d) { return d->failed != 0; }

// The record of the current level of the page-region stack: the page globals
// are made with the document and their depth stays inside the stack.
inline PsoLevel& pso_level(PsoDocData* d) {
  YOL_ASSERT(d->globals != nullptr);
  YOL_ASSERT(d->globals->minipage_depth >= 0 && d->globals->minipage_depth < kMinipageLevels);
  return d->levels[d->globals->minipage_depth];
}
inline const PsoLevel& pso_level(const PsoDocData* d) { return pso_level(const_cast<PsoDocData*>(d)); }

inline const PageHooks& pso_hooks(const PsoDocData* d) {
  YOL_ASSERT(d->hooks != nullptr);  // the document's `new` sets them
  return *d->hooks;
}
