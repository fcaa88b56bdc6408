// The page globals: the record of one printer set-up and its page state,
// shared by the formatting routines of a paginated document (the printer
// destination's documents and the measuring documents of the RTF, HTML, LaTeX
// and measured destinations). Other modules know it as `DocumentGlobals`.
// This is the one definition: fields that later parts of the engine need are
// added here and nowhere else.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/classes/classes.h"

struct Pool;
struct TaskContext;
struct SessionControlBlock;

// Option bits of a set-up (create_global builds them from a document's items).
namespace pgopt {
constexpr int32_t postscript = 0x2;
constexpr int32_t pdf = 0x4;
constexpr int32_t pcl = 0x8;
constexpr int32_t host_printing = 0x10;
constexpr int32_t own_drivers = 0x20;
constexpr int32_t fileref = 0x40;
constexpr int32_t path = 0x80;
constexpr int32_t pdf_marks = 0x100;
constexpr int32_t marks_extra = 0x200;
constexpr int32_t contents = 0x800;
constexpr int32_t bookmark_gen = 0x1000;
constexpr int32_t further_value = 0x8000;
constexpr int32_t separate_flag = 0x10000;
constexpr int32_t display = 0x20000;
constexpr int32_t rtf_measure = 0x100000;
constexpr int32_t html_measure = 0x200000;
constexpr int32_t latex_measure = 0x400000;
constexpr int32_t measurement = 0xF00000;
constexpr int32_t reuse = 0x1000000;
constexpr int32_t check_only = 0x2000000;
}  // namespace pgopt

// Printer kinds.
namespace pgkind {
constexpr int32_t unknown = 1;
constexpr int32_t postscript = 0x1000000;
constexpr int32_t pcl = 0x20000000;
constexpr int32_t pdf = 0x40000000;
}  // namespace pgkind

constexpr int32_t kRegistryUnset = static_cast<int32_t>(0x80000001u);
constexpr int32_t kMinipageLevels = 11;

// One level of the stack of nested page regions (the minipage routines of
// the line engine give its fields their meaning).
struct MinipageRecord {
  int32_t left, top, width, height;  // x and y origin on the device, the size
  int32_t min_x, max_x, min_y, max_y;  // drawn extent; empty is min 2147483647, max -2147483647
  Object* owner;
  int32_t cleared;
  int32_t flags;                     // the push flags with 0x40 (open)
  struct GenObjects* objects;        // the objects placed in it; kept when the level is pushed again
  int32_t inherited;
  int32_t sequence, parent_sequence;
  int32_t lowest_used;
  int32_t position, remaining;       // the current position and the remaining height
  int32_t available;
  int32_t placement[4];              // the printer document's placement words
  int32_t has_child;
  Object* attached[8];               // attached objects (2 left, 3 right flank)
  void* environment_value;           // attribute 427 of the environment, else inherited
  void* environment_values[2];       // attributes 668 and 667 at push
  // The box a graph placeholder fills: its top offset and bottom limit, the
  // inset as a line factor of a line unit, and the two drawn flags it sets.
  int32_t top_offset, bottom_limit;
  double line_factor;
  int32_t line_unit;
  int32_t drawn[2];
};

struct PageGlobals {
  PageGlobals* self;
  PageGlobals* chain_head;  // of "YOL_GENDOC_PAGES"
  PageGlobals* previous;
  PageGlobals* next;
  PageGlobals* any_previous;  // the "YOL_ANY_GLOBAL" pair
  Object* anchor;             // its attribute 284 is the string manager
  Object* document;
  Pool* pool;
  TaskContext* context;

  int32_t uses;
  int32_t flags;                 // the option bits after resolution
  int32_t relative_size;         // percent; 100 by default
  int32_t separate_flag;         // option bit 0x10000
  int32_t first_setup;           // 0 when the record was reused

  // Device and resolution.
  int32_t res_x, res_y, res_mean;  // device units per inch
  double scale_x, scale_y;         // requested over device resolution
  int32_t page_width, page_height;
  int32_t margins[4];              // left, top, right, bottom
  int32_t offsets[4];              // the device's unprintable offsets, the same sides
  int32_t paper_width, paper_height;          // the drawable page (offsets taken off)
  int32_t printable_width, printable_height;  // inside the margins
  int32_t default_size;            // a seventh of res_x
  void* drawing_device;
  void* measuring_device;
  uint8_t device_info[256];        // the drawing device's information block
  int32_t colour_mode;
  int32_t last_colour;

  // Default font and line state.
  void* default_font;
  void* default_request;
  void* default_device_font;
  int32_t default_resolved;
  int32_t line_bound;
  AttributeItem* last_record;  // the record of the last environment reference read
  AttributeItem* current_record;  // the document environment's record
  Object* pending_environment;    // an environment waiting to be drawn with
  int32_t pages[2];            // page counters (reset when a measurement record is reused)

  // Printer and output.
  int32_t kind;
  char fileref[8];
  int32_t fileref_assigned;
  GenString file_path;
  GenString printer;
  GenString target;          // the value written to the printer-path option
  int32_t path_option;       // the option while this record changed it, else 0
  GenString path_option_old;
  int32_t printer_window;
  int32_t saved_messages, saved_compression;
  int32_t messages_changed, compression_changed;
  int32_t compression;       // the level asked for
  int32_t bookmark_list;
  int32_t further;           // item 627 of create_global
  int32_t new_scale;

  // Formatted strings.
  int32_t raw_permission;    // 1 trusted, 0 not, -1 after the first refusal
  int32_t trusted;           // the document allows raw device text
  GenString scratch;
  GenString title;
  GenString second_text;
  GenString identification;
  GenString subject, keywords, author;
  int32_t page_globals_kept;
  int32_t printer_columns;   // item 2280
  Object* server;            // item 2327
  ObjectRef string_manager;  // of the anchor
  SessionControlBlock* escapes;  // the escape settings
  int32_t report_client;         // the session had a report client when the document took the record
  int32_t table_start;       // a table start is being bracketed (copied from the manager)
  int32_t env_depth;         // depth of the environment stack

  MinipageRecord minipages[kMinipageLevels];
  int32_t minipage_depth;       // the current level

  // Line engine state.
  int32_t minipage_sequence;
  int32_t measure_indent, draw_indent;  // hanging-indent positions
  int32_t default_colours[2];           // the device's default foreground and background
  int32_t default_colours_read;
  unsigned char colour_specs[3][12];    // descriptions of the two defaults and blue (RGB in bytes 8 to 10)
  Object* colour_objects[3];            // their colour objects (the environment manager's table owns them)
  int32_t device_colour;                // the colour last set on the drawing device
  int32_t device_colour_set;
  int32_t pending_x, pending_y;         // shifts of "x" and "y" commands
  double line_count;                    // of the last "n" command
  GenString specials[3];                // the special characters 1, 2 and 4 as text
  GenString raw_text;                   // raw device text on its way to the device
  int32_t image_box[2];                 // override of the image box (width, height); 0 none
  int32_t image_box_set;
  int32_t no_default_image_box;
  int32_t tile_set;
  int16_t tile[4];                      // left, top, right, bottom from the minipage origin
  int32_t leader_state;
  int32_t leader_unit_end, leader_line_end;
  int32_t leader_limit;                 // right limit of leaders from the minipage's left; 0: its width
  int32_t image_scaling;                // the image library may scale fast (9015)
  struct ImageLibrary* images;          // the image library, made on first use
  int32_t image_page;
  int32_t forced_break[2];
  int32_t current_panel;
  int32_t highest_layout_mode;
  char escape_text[2];                  // the escape character as the text of a piece

  // Table column widths.
  Object* measured_table;               // the table whose sections are being measured
  int32_t panels_laid_out;              // the last column-width computation made panels
  int32_t fewer_page_columns;           // fewer page columns are being tried
  int32_t size_percentage;              // measured cells grow by this many per cent (0 none)
  int32_t row_keep;                     // every table row keeps with this many more rows

  // Layout grids.
  int32_t layout_open;                  // a layout is open
  int32_t container_pending;            // a nested layout's container waits to be closed
  int32_t region_environment;           // a region's environment waits to be closed
  int32_t region_width, region_height;  // of the current region

  // Where the destination keeps the space beside its first title line: a
  // horizontal letter (L, C, R) and a vertical one (T, B); 0 when none.
  char title_space_horizontal;
  char title_space_vertical;
  int32_t section_titles_active;        // a section header or footer is being laid out in a region

  // Releases what the formatting engine keeps in the record (its minipages'
  // objects, the default font); the engine sits above the document model, so
  // the document's set-up hands it over when the record is taken.
  void (*release_engine)(PageGlobals* g);
};

// The engine's release for every record made from now on, set by the document
// layer before it asks for one, so that a record given up before a document
// takes it (a failed hand-over) still releases what the engine made in it.
void gendoc_set_engine_release(void (*release)(PageGlobals* g));

// A length in device units: a value and its unit (lunit) across (horizontal)
// or down the page; truncated toward zero, not-a-number 2147483647.
int32_t pg_device_units(const PageGlobals* g, double value, int32_t unit, bool horizontal);
// A size slot of an environment record in device units (0 when unset).
int32_t pg_slot_units(const PageGlobals* g, const AttributeItem& slot, bool horizontal);

// The string manager the page globals' anchor names, or null.
Object* pg_string_manager(const PageGlobals* g);
// Announces the output file to the results window (action filenotice::opened
// or finished) for PostScript, PDF and PCL; other kinds send nothing.
Status send_xam(PageGlobals* g, int32_t action);
