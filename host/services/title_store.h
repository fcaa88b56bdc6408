// The graphics title store: titles, footnotes and notes as lines of 24-byte
// commands (text pieces, fonts, colours, heights, justification ...), the way
// destinations read them through `ggtitle`. Lines set here (the builder, for
// programs and tests) are used as they stand; a kind without such lines is
// read from the TITLE and FOOTNOTE statements (host/services/titles.h), each a line of
// one T command. Also here: the graphics sub-library anchor `ggxget` with its
// colour map, and the fixed table of colour names.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

struct TaskContext;

// One command: 24 bytes whose fields depend on the letter.
//   0      letter
//   1..8   colour name (C, O) or argument letter (J), blank padded
//   3      unit letter (I)
//   4..7   integer (B, U)
//   8..15  height, a double (H), or the piece's offset in the text pool (T, X)
//   10..11 text length (F, V)
//   16..23 text address (F, V)
//   20..23 piece length (T, X)
constexpr int32_t kTitleCommandSize = 24;
struct TitleCommand {
  uint8_t bytes[kTitleCommandSize];

  char letter() const { return static_cast<char>(bytes[0]); }
  std::string_view name() const;  // 1..8, trailing blanks removed
  char argument() const { return static_cast<char>(bytes[1]); }
  char unit() const { return static_cast<char>(bytes[3]); }
  int32_t integer() const;
  double height() const;
  int64_t offset() const;
  int32_t piece_length() const;
  std::string_view text() const;  // F and V
};
static_assert(sizeof(TitleCommand) == kTitleCommandSize);

namespace titlestore {
constexpr char titles = 'T';
constexpr char footnotes = 'F';
constexpr char notes = 'N';
}  // namespace titlestore

// Builds one line of commands. The texts given to font() and link() are kept
// by the builder and by the stored line.
class TitleLineBuilder {
 public:
  TitleLineBuilder& text(std::string_view piece, char letter = 'T');
  TitleLineBuilder& justify(char letter);
  TitleLineBuilder& colour(std::string_view name);
  TitleLineBuilder& background(std::string_view name);
  TitleLineBuilder& font(std::string_view spec);  // "name/b/i/u"
  TitleLineBuilder& height(double value);
  TitleLineBuilder& unit(char letter);
  TitleLineBuilder& bold();
  TitleLineBuilder& italic();
  TitleLineBuilder& box(int32_t value);
  TitleLineBuilder& underline(int32_t value);
  TitleLineBuilder& link(std::string_view text);
  // A command as given (its other bytes zero): letters the reader skips, or a
  // damaged one. D and M take the next record with them.
  TitleLineBuilder& raw(char letter, int64_t offset = 0, int32_t length = 0);

  // Stores the line as line `number` (1 to 10) of the kind, replacing it.
  Status store(char kind, int32_t number) const;

 private:
  TitleCommand& add(char letter);
  std::string pool_;
  std::vector<TitleCommand> commands_;
  std::vector<std::string> texts_;
};

// Forgets every stored line (the statements' lines stay theirs).
void host_title_store_reset();

// Reads the store: with *line 0, the highest line number of the kind (for N
// the number of notes); otherwise the line's text pool and commands (all zero
// when the line does not exist). The pointers stay valid until the store or
// the statements change.
Status ggtitle(char kind, int32_t* line, int64_t* text_length, const char** text_pool, int64_t* command_length,
               const TitleCommand** commands);

// ---- The graphics sub-library anchor ----
struct ColourMapEntry {
  char name[8];         // blank padded
  char replacement[8];  // blank padded
};

namespace gopt {
struct GraphOptions;
}

struct GraphicsSubLibrary {
  gopt::GraphOptions* options;  // the graph-options block, once one is known
  std::vector<ColourMapEntry> colour_map;
  int32_t device_colours;  // the device has colour entries
  uint32_t device_flags;   // 0x01 or 0x10: the device draws in colour
};

// The anchor of the current task ("__GCB_GSUBLIB"), or null when none was made.
GraphicsSubLibrary* ggxget();
// Makes the current task's anchor (tests and graphics drivers); its context's
// end frees it.
GraphicsSubLibrary* host_graphics_sublibrary(TaskContext* context);

// The red, green and blue of a colour name (any case, blanks stripped): the
// names of the fixed table, or "CXrrggbb". False for a name it does not know.
bool host_colour_rgb(std::string_view name, uint8_t rgb[3]);
