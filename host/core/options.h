// System options: set by the OPTIONS statement, read by name or by number.
// An option is a flag (NAME turns it on, NONAME off), a text, or a whole number
// within a range.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/status.h"

namespace option {
constexpr int32_t debug = 4163;  // the diagnostic keywords (DEBUG=)
constexpr int32_t center = 4132;  // CENTER: the default justification (1 centred, 0 left)
constexpr int32_t generic = 4218;       // GENERIC: output notes leave out file paths
constexpr int32_t sysprint = 4246;      // SYSPRINT: the host's own printing target
constexpr int32_t byline_option = 4124;  // BYLINE: by-group lines are written
constexpr int32_t header_lines = 4159;   // HEADERLINES: lines kept above the page's titles
constexpr int32_t header_skip = 4305;    // HEADERSKIP: the header's offset is kept
constexpr int32_t orientation = 4313;    // ORIENTATION: PORTRAIT or LANDSCAPE
constexpr int32_t pageno = 4316;        // PAGENO: the number of the first page
constexpr int32_t printdevice = 4317;   // PRINTDEVICE: the host's printing device
constexpr int32_t printer_path = 4325;  // PRINTERPATH: printing through the system's own drivers
constexpr int32_t device = 4167;        // DEVICE: the graphics device a destination names
// RAWTEXT (off by default): documents may write the raw device text of inline
// escapes into their files. Raw bytes can carry device commands (PostScript
// is a program), so only a session that trusts its users' text turns it on.
constexpr const char* raw_text = "RAWTEXT";

constexpr Status unknown = st::make(0x8001B009u);  // no such option; or, when read, no value set
constexpr Status needs_value = st::make(0x8001B00Au);
constexpr Status takes_no_value = st::make(0x8001B00Bu);
constexpr Status bad_value = st::make(0x8001B00Cu);
constexpr Status too_long = st::make(0x8001B00Du);  // a text value longer than the option holds
}  // namespace option

enum class OptionKind { flag, text, number };

struct OptionInfo {
  const char* name;
  int32_t number;  // 0 when it cannot be read by number
  OptionKind kind;
  int64_t min;  // number options: the range of values
  int64_t max;  // text options: the longest value they hold
  bool initially_on;  // flags
  const char* initial = nullptr;  // text and number options: the value before any is set
};

// The option of a name (case-insensitive); NONAME finds the flag NAME. Null when unknown.
const OptionInfo* host_option_info(std::string_view name);
// One item of the OPTIONS statement: NAME or NONAME (flags), NAME=value (others).
Status host_option_item(std::string_view name, std::optional<std::string_view> value);
// Sets an option by name: a flag by NAME or NONAME with an empty value, any
// other option with its value.
Status host_option_set(std::string_view name, std::string_view value);
// Whether a flag is on (false for an unknown name).
bool host_option_on(std::string_view flag);
// A flag option by the name the system calls it (BYLINE, DATE, LABEL,
// GENERIC ...): *value 1 or 0; option::unknown when no flag has the name.
Status xoptbgt(std::string_view name, int32_t* value);
// Forgets every value set (between runs and tests).
void host_options_reset();
// A text option by name; 0x8001B009 when it has no value. A flag answers its
// name, or its name with NO before it when it is off.
Status xoptcgt(std::string_view name, std::string* value);
// A number option by number; a flag answers 1 when on and 0 when off.
// 0x8001B009 when the option cannot be read.
Status xyrngef(int32_t number, int64_t* value);
// A character option by number into a buffer of up to capacity bytes.
Status xyrcgef(int32_t number, char* buffer, int32_t capacity, int32_t* length);
// Sets a character option by number; a null text (length -1) takes its value
// away again, so that a value set for a while can be put back as it was.
Status xyrcsef(int32_t number, const char* text, int32_t length);

// ---- Options by name, as the report client saves and sets them ----
// A flag reads 1 or 0, a number option its value; a text option is no number
// (option::bad_value).
Status xyrngef(std::string_view name, int64_t* value);
// Sets a flag (non-zero: on) or a number option.
Status xyrnset(std::string_view name, int64_t value);
// A copy of a text or number option's value, at most 256 bytes: a longer value
// cannot be copied whole and answers option::too_long. Free it with xyrfree.
Status xyrcgef(std::string_view name, char** copy, int32_t* length);
Status xyrcset(std::string_view name, const char* text, int32_t length);
void xyrfree(char* copy);
