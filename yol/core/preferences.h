// Destination preferences: default options that users keep in the registry
// below the key YOL\DESTINATIONS, one sub-key per destination kind and,
// optionally, one further sub-key per named instance of that kind. Each value
// is named by the text of a message of table 580; the preference table below
// says which item id the value becomes.
//
// The value names a user types (texts of table 580; case does not matter):
//
//   name              item  kind    what it holds
//   AUTHOR            2608  text    document author
//   OPERATOR          2611  text    document operator
//   PATH              1870  text    directory of the output files
//   USE_PATH          --    yes/no  read in every key; governs PATH while the
//                                   server applies preferences
//   FILE               527  text    output file
//   STYLE              380  text    style name
//   STYLESHEET        1879  text    style sheet file, or yes/no
//   RECORD_SEPARATOR   897  text    line-end text
//   ENCODING          2578  text    encoding name (checked)
//   METATEXT          1877  text
//   HEADTEXT          1878  text
//   GTITLE             554  yes/no  graph titles
//   GFOOTNOTE         1792  yes/no  graph footnotes
//   KEEPN             2507  yes/no
//   DATE              3035  yes/no
//   BODYTITLE         2803  yes/no
//   COLUMNS           2280  number  at least 1
//   COLOR              627  words   yes/no, or FULL, GRAY, GREY, MONO, BW with
//                                   NOBACKGROUND, BACKGROUND, TRANSPARENT,
//                                   OPAQUE (item 3413)
//   CONTENTS           295  yes/no
//   PDFNOTE           2528  yes/no
//   STARTUP            --    yes/no  open this destination at session start
//   LIBRARY            305  text
//   MEMBER             306  text
//   CATALOG_LIBRARY   2621  text    graphics catalog library
//   CATALOG_MEMBER    2622  text    graphics catalog member
//   PDFMARK           2263  yes/no
//   IMAGE_DPI         3351  number
//   CHARSET           2020  text
//   TRANTAB            898  text    translation table name (checked)
//   BOOKMARKLIST      3425  words   yes/no, SHOW, NONE, HIDE
//   COLUMN_SEPARATOR  3488  text    its first character
//
// Yes/no words are YES, NO, ON and OFF; a 32-bit integer value is taken as it
// stands. Below YOL\GUI\RESULTS, VIEW (yes/no) shows written files in a viewer
// and STATGRAPHICS (yes/no) switches statistical graphics on at session start.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/stores/registry.h"
#include "host/core/status.h"

struct Pool;
struct PreferenceList;
struct SessionControlBlock;
struct TaskContext;

struct PreferenceTemplate {
  uint64_t flag;
  int32_t message;
  int32_t attribute;
};

constexpr int32_t kPreferenceTable = 580;
extern const PreferenceTemplate kPreferenceTemplate[29];

// Message numbers of table 580 that the preference services use.
namespace prefmsg {
constexpr int32_t no = 656;
constexpr int32_t yes = 657;
constexpr int32_t off = 664;
constexpr int32_t on = 663;
constexpr int32_t use_path = 625;      // yes/no value read in every key
constexpr int32_t startup = 642;       // yes/no value: open at start-up
constexpr int32_t viewer = 278;        // yes/no value below YOL\GUI\RESULTS
constexpr int32_t statgraphics = 496;  // yes/no value below YOL\GUI\RESULTS
constexpr int32_t invalid_value = 659;
constexpr int32_t invalid_name = 683;
constexpr int32_t invalid_number = 706;
}  // namespace prefmsg

// The yes/no words, in this order: a word's index modulo 2 is its value.
constexpr int32_t kBooleanWords[4] = {prefmsg::no, prefmsg::yes, prefmsg::off, prefmsg::on};

// Bits of yolpref's mask besides the rows' flags.
namespace prefmask {
constexpr uint32_t mark_startup = 0x1;      // item 0 of a new entry gets id 525 when STARTUP is yes
constexpr uint32_t path_default = 0x8;      // (also row PATH) append the server's path default
constexpr uint32_t all = 0x7FFFFFFF;        // session start
constexpr uint32_t selected = 0x80000000u;  // the walk is inside the key the filter selected
}  // namespace prefmask

constexpr int16_t kPreferenceListCapacity = 25;
constexpr char kDestinationsKey[] = "YOL\\DESTINATIONS";
constexpr char kResultsKey[] = "YOL\\GUI\\RESULTS";

// Reads destination preferences into `list`. With key 0 it opens
// YOL\DESTINATIONS, empties the list (room for 25 entries from the pool) and
// walks the whole tree; a nested call walks the sub-key `key`. The filter is an
// array of counted texts (destination names) selecting one destination; count
// 0 reads every destination. The mask selects preference rows by their flags
// (plus the bits above). `inherited` counts the values of the keys above.
// 0, or st::out_of_memory when the pool gave out (what was built is kept).
Status yolpref(Pool* pool, const AttributeItem* filter, int32_t filter_count, RegKey key, uint32_t mask,
               SessionControlBlock* block, PreferenceList* list, int32_t* inherited);

// Reads a yes/no value: a yes/no word gives 1 or 0, another word -1 (after
// message 659), an integer its value. The value is left as it was when the
// registry has no such value (the answer is then not 0).
Status yolqbl(TaskContext* context, RegKey key, const char* name, int32_t length, int64_t* value);
// Writes a yes/no value: a text value (or a new one) as YES or NO, an integer
// value as the integer.
Status yolsbl(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* value);
// Reads a text value into `text` (blank-filled to *text_length, which then
// holds the value's length). With words (message numbers), *index is the first
// word equal to it, or -1 after message 659.
Status yolqnm(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* words,
              int32_t word_count, char* text, int32_t* text_length, int32_t* index);
// Writes a text value. With words and an index cell, only a text equal to one
// of the words is written (its index stored); another logs message 659.
Status yolsnm(TaskContext* context, RegKey key, const char* name, int32_t length, const int32_t* words,
              int32_t word_count, const char* text, int32_t text_length, int32_t* index);
