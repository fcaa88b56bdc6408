// yolgettf and yolfretf: the system titles and footnotes of the title store as
// segments placed on output lines, and ggclrst, which resolves their colours.
#include "destinations/generic/include/adapter/title_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/generic/adapter/graph_options.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "host/services/title_store.h"

namespace {

// Reads the stored title or footnote lines, turns their commands into text segments with resolved
// colour, font, height and justification, and links the segments in output order. For each stored
// line, `Reader` collects attributes on a pending node, completes it when a text piece arrives,
// and files it in a left, centre or right queue; the queues are then spread over output lines.
// Segment attributes come from the segment, then from the line so far, then from the graph
// options. The caller owns the finished list and gives it back to `yolfretf` with the same owner,
// since the nodes come from that owner's pool.
constexpr int32_t kTextRoom = 1024;
constexpr char kHex[] = "0123456789ABCDEF";

// ---- defaults from the graph options ----

struct Height {
  // Kept apart from the value so that a height of zero can still count as given.
  bool given = false;
  double value = 0;
  int32_t unit = 0;
};

struct Defaults {
  std::string colour;  // blank: none
  std::string title_font, text_font;
  Height title_height, text_height;
};

// Option fields have a fixed width and need no terminator, so the length is passed in, and
// trailing blanks and null bytes are dropped.
std::string trimmed(const char* field, size_t n) {
  std::string s(field, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The name UNKNOWN counts as no font, which lets the caller try the next choice.
std::string short_font(const char* field) {
  std::string s = trimmed(field, 8);
  return s == "UNKNOWN" ? std::string() : s;
}

// The stored length is clamped to the field, so a negative one gives an empty name and one that is
// too large can't read past the end.
std::string long_font(const gopt::LongFont& f) {
  return trimmed(f.name, static_cast<size_t>(std::clamp<int16_t>(f.length, 0, gopt::kLongFont)));
}

// The unit code of an I letter; `value` is doubled where the letter asks.
int32_t unit_code(char letter, bool use_options, char default_letter, double* value, int32_t line_unit) {
  // With options in use, a blank letter takes the default letter. If the default is L, a value of
  // 3 with a blank letter becomes 6 with unit 8, as if L had been written.
  if (use_options && letter == ' ') letter = default_letter;
  switch (letter) {
    case 'A':
    case 'D': return 0;
    case 'T': return 1;
    case 'I': return 2;
    case 'C': return 3;
    case 'P': return 5;
    case 'L':
      if (use_options) *value *= 2;
      return 8;
    default:
      // The default letter was blank as well, which is treated like L. An unrecognised letter, or
      // a blank one without options, keeps the unit the line already has.
      if (use_options && letter == ' ') {
        *value *= 2;
        return 8;
      }
      return line_unit;
  }
}

// An index outside 0 to 7 gives a blank, which the callers treat as no unit chosen.
char unit_letter(int16_t index) {
  return index >= 0 && index < 8 ? gopt::kUnitLetters[index] : ' ';
}

// Uses the height's own unit and falls back on the default unit. `unit_code` may double `h.value`,
// so the value must be stored before that call.
Height default_height(const gopt::GraphOptions& o, double value, int16_t unit) {
  Height h;
  h.given = true;
  h.value = value;
  char letter = unit_letter(unit);
  if (letter == ' ') letter = unit_letter(o.default_unit);
  h.unit = unit_code(letter, true, unit_letter(o.default_unit), &h.value, 0);
  return h;
}

Defaults read_defaults(const gopt::GraphOptions& o, int32_t kind) {
  Defaults d;
  d.colour = trimmed(o.title_colour, 8);
  if (d.colour.empty()) d.colour = trimmed(o.text_colour, 8);
  if (kind == titlekind::titles) {
    // Candidates in falling priority: the long name before the short one, and title fonts before
    // text fonts. The first that isn't empty stays.
    for (const std::string& f : {long_font(o.long_title_font), short_font(o.title_font), long_font(o.long_text_font),
                                 short_font(o.text_font)})
      if (d.title_font.empty()) d.title_font = f;
    // A title height of zero is accepted, while the text height must be above zero to stand in for
    // it.
    if (o.title_height >= 0) d.title_height = default_height(o, o.title_height, o.title_unit);
    else if (o.text_height > 0) d.title_height = default_height(o, o.text_height, o.text_unit);
  }
  d.text_font = long_font(o.long_text_font);
  if (d.text_font.empty()) d.text_font = short_font(o.text_font);
  if (o.text_height > 0 && (kind == titlekind::titles || kind == titlekind::footnotes))
    d.text_height = default_height(o, o.text_height, o.text_unit);
  return d;
}

// ---- building segments ----

struct LineState {
  // What the line's commands have set so far. `complete` gives these values to later segments that
  // don't set their own, and each stored line starts with a new state.
  std::string colour;
  std::string font;
  Height height;
  char justification = 0;
  // Unattributed text is added to this segment. It is null until the line's first text, which
  // therefore gets a node of its own.
  TitleNode* previous = nullptr;  // the last completed segment of the line
};

// An entry of a justification queue: a segment and those that continue it.
using Entry = std::vector<TitleNode*>;

struct Reader {
  int32_t kind;
  Pool* pool;
  char default_justification;
  bool use_options;
  char default_unit_letter;
  Object* substitution;
  Defaults defaults;
  TitleList* list;
  TitleNode* last = nullptr;  // the end of the result list

  // A node and its text buffer are made together; if the buffer can't be had, the node goes back
  // to the pool, so a caller gets both or null.
  TitleNode* fresh(int32_t line) {
    auto* n = static_cast<TitleNode*>(pool_alloc(pool, sizeof(TitleNode)));
    if (!n) return nullptr;
    n->text = static_cast<char*>(pool_alloc(pool, kTextRoom));
    if (!n->text) {
      pool_free(pool, n);
      return nullptr;
    }
    n->text_capacity = kTextRoom;
    n->title_line = line;
    return n;
  }
  void release(TitleNode* n) {
    if (!n) return;
    // The link string comes from `new`, while the node and its text come from the pool, so they
    // are released in different ways.
    delete n->link;
    if (n->text) pool_free(pool, n->text);
    pool_free(pool, n);
  }

  // Offers text[from, length) to the substitution object, which may rewrite it
  // in place within the buffer's room; the new length counts.
  Status substitute(char* buffer, int32_t from, int32_t* length, int32_t capacity) {
    // Only the range from `from` on is offered, so text that an earlier call has already rewritten
    // isn't substituted twice.
    if (!substitution) return 0;
    AttributeItem piece = item_of(0, ty::text);
    piece.p.ptr = buffer + from;
    piece.v.counted.len = static_cast<uint16_t>(*length - from);
    piece.v.counted.cap = static_cast<uint16_t>(std::min(capacity - from, 0xFFFF));
    Status s = send(substitution, sel::bytitle, piece);
    if (s < 0) return s;
    *length = from + std::min<int32_t>(piece.v.counted.len, capacity - from);
    return 0;
  }

  Status append(TitleNode* n, std::string_view piece) {
    // The text and the room a substitution may grow it by, in int32.
    int32_t room = 0;
    // The sum is formed in 64 bits and then narrowed, so a text too long for int32 gives a failure
    // status instead of a wrapped length.
    Status s = narrow_size(static_cast<uint64_t>(n->text_length) + piece.size() + kTextRoom, "a title's text", &room);
    if (failed(s)) return s;
    const int32_t needed = room - kTextRoom;
    // With 1000 bytes held and a piece of 100, `room` is 2124 and `needed` 1100, which exceeds
    // 1024, so a buffer of 2124 is taken. If the allocation fails, the node still owns its old
    // text.
    if (needed > n->text_capacity) {
      auto* grown = static_cast<char*>(pool_alloc(pool, room));
      if (!grown) return st::out_of_memory;
      std::memcpy(grown, n->text, static_cast<size_t>(n->text_length));
      pool_free(pool, n->text);
      n->text = grown;
      n->text_capacity = room;
    }
    const int32_t from = n->text_length;
    std::memcpy(n->text + from, piece.data(), piece.size());
    n->text_length = needed;
    return substitute(n->text, from, &n->text_length, n->text_capacity);
  }

  Status link(TitleNode* n, std::string_view text) {
    if (!n->link) n->link = new std::string;
    const size_t from = n->link->size();
    n->link->append(text);
    if (!substitution) return 0;
    // Room for the substitution to grow the piece, as a text buffer has.
    n->link->resize(from + text.size() + kTextRoom);
    auto length = size32(from + text.size());
    Status s = substitute(n->link->data(), static_cast<int32_t>(from), &length, size32(n->link->size()));
    n->link->resize(static_cast<size_t>(length));
    return s;
  }

  // Fills what the segment itself left open, first from the line and then from the defaults. It
  // has to run before `file`, which chooses the queue by justification.
  void complete(TitleNode* n, const LineState& line) {
    if (!n->colour_given) {
      const std::string& name = !line.colour.empty() ? line.colour : defaults.colour;
      if (!name.empty()) {
        ggclrst(name, &n->colour);
        n->colour_given = 1;
      }
    }
    // Title defaults apply to the first title line alone. Later title lines and all footnotes take
    // the text defaults.
    const bool first_title_line = kind == titlekind::titles && n->title_line == 1;
    if (!n->height_given) {
      const Height& h = line.height.given ? line.height
                        : first_title_line ? defaults.title_height
                                           : defaults.text_height;
      if (h.given) {
        n->height = h.value;
        n->height_unit = h.unit;
        n->height_given = 1;
      }
    }
    if (n->font_length == 0) {
      const std::string& f = !line.font.empty() ? line.font : first_title_line ? defaults.title_font : defaults.text_font;
      set_font(n, f);
    }
    if (!n->justification) n->justification = line.justification ? line.justification : default_justification;
  }

  // The name is cut to the field and not terminated; `font_length` tells where it ends.
  static void set_font(TitleNode* n, std::string_view name) {
    const size_t len = std::min(name.size(), sizeof n->font);
    std::memcpy(n->font, name.data(), len);
    n->font_length = static_cast<int32_t>(len);
  }

  void font(TitleNode* n, LineState& line, std::string_view spec) {
    // For "Name/b/i" the name is "Name", and the letter after each slash sets bold and italic.
    // Without a slash the loop doesn't run. An empty name before the slash leaves the font open,
    // so `complete` uses the default.
    const size_t slash = spec.find('/');
    std::string name(spec.substr(0, slash));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (size_t at = slash; at != std::string_view::npos; at = spec.find('/', at + 1)) {
      if (at + 1 >= spec.size()) break;
      switch (spec[at + 1]) {
        case 'b':
        case 'B': n->bold = 1; break;
        case 'i':
        case 'I': n->italic = 1; break;
        case 'u':
        case 'U': n->underline = 1; break;
        default: break;
      }
    }
    set_font(n, name);
    // The line remembers the name alone, so bold, italic and underline don't carry over to its
    // later segments.
    line.font = name;
  }

  // Queue 0 is left, 1 centre and 2 right. Anything but L or R counts as centre.
  static int queue_of(char justification) {
    switch (justification) {
      case 'L':
      case 'l': return 0;
      case 'R':
      case 'r': return 2;
      default: return 1;
    }
  }

  void file(TitleNode* n, std::array<std::vector<Entry>, 3>& queues) {
    n->justification = static_cast<char>(n->justification >= 'a' ? n->justification - 32 : n->justification);
    std::vector<Entry>& q = queues[static_cast<size_t>(queue_of(n->justification))];
    // A new justification command, or an empty queue, starts an entry of its own. A second entry
    // in the same queue needs a further output line.
    if (n->state == titlestate::further || q.empty()) {
      n->state = titlestate::further;
      // Later footnote entries go in front of earlier ones, while titles keep the order they were
      // read in.
      if (kind == titlekind::footnotes) q.insert(q.begin(), Entry{n});
      else q.push_back(Entry{n});
      int32_t* count = n->justification == 'L' ? &list->left : n->justification == 'R' ? &list->right : &list->centre;
      // Counts entries, not segments: a segment that continues an entry doesn't raise the number.
      ++*count;
    } else {
      n->state = titlestate::continues;
      q.back().push_back(n);
    }
  }

  void place(Entry& e, int32_t output_line, bool first) {
    for (size_t i = 0; i < e.size(); ++i) {
      TitleNode* n = e[i];
      n->output_line = output_line;
      // Just the entry's first segment changes state here; the others keep `continues`.
      // `title_lines` depends on `first` being set once on each output line.
      if (i == 0) n->state = first ? titlestate::first : titlestate::further;
      n->next = nullptr;
      // `last` lives in the reader, so each stored line is linked on after the one before.
      if (last) last->next = n;
      else list->first = n;
      last = n;
    }
  }

  // The queued entries of a line onto output lines.
  void arrange(std::array<std::vector<Entry>, 3>& queues) {
    size_t lines = 0;
    // The longest queue decides how many output lines the stored line needs. For footnotes with 3
    // left entries and 1 right entry that is 3, and the right one waits until one line remains,
    // landing on the third.
    for (const auto& q : queues) lines = std::max(lines, q.size());
    std::array<size_t, 3> next{};
    for (size_t k = 0; k < lines; ++k) {
      const int32_t output_line = ++list->output_lines;
      int32_t placed = 0;
      for (size_t j = 0; j < 3; ++j) {
        std::vector<Entry>& q = queues[j];
        if (next[j] >= q.size()) continue;
        // Footnotes fill from the bottom: a shorter queue ends on the last line.
        if (kind == titlekind::footnotes && q.size() - next[j] != lines - k) continue;
        place(q[next[j]++], output_line, placed == 0);
        ++placed;
      }
      // The most justified groups found side by side on one output line, from 1 to 3 once
      // something is placed.
      list->widest_line = std::max(list->widest_line, placed);
    }
  }

  // A style command of the line (colour, background, font, height,
  // justification, weight, slant, box, underline): true when it attributes the
  // segment that follows. Any other command changes nothing.
  bool style_command(TitleNode* n, LineState& line, const TitleCommand& c) {
    switch (c.letter()) {
      case 'C':
        line.colour = std::string(c.name());
        ggclrst(c.name(), &n->colour);
        n->colour_given = 1;
        return true;
      case 'O':
        ggclrst(c.name(), &n->background);
        n->background_given = 1;
        return false;
      case 'F': font(n, line, c.text()); return true;
      case 'H':
        // A new height resets the unit to 0. A unit command after it changes the unit: height 12
        // followed by C gives 12 with unit 3.
        line.height = {true, c.height(), 0};
        break;
      case 'I': {
        double value = line.height.value;
        const int32_t unit = unit_code(c.unit(), use_options, default_unit_letter, &value, line.height.unit);
        line.height = {true, value, unit};
        break;
      }
      case 'J':
        n->justification = c.argument();
        line.justification = c.argument();
        // Makes `file` open a new entry for the next text even when the queue already holds one.
        n->state = titlestate::further;
        return true;
      case 'E': n->bold = 1; return true;
      case 'P': n->italic = 1; return true;
      case 'B': n->box = static_cast<int16_t>(c.integer()); return false;
      case 'U': n->underline = static_cast<int16_t>(c.integer()); return false;
      default: return false;
    }
    // A height, in points or in the unit given.
    n->height = line.height.value;
    n->height_unit = line.height.unit;
    n->height_given = 1;
    return true;
  }

  // A text piece (T, X): it joins the previous segment when nothing has
  // attributed the node since; else it completes the node, which is filed,
  // and a fresh node follows. A piece past its line's text is refused: the
  // store is damaged.
  Status text_piece(int32_t number, std::string_view pool_text, const TitleCommand& c, TitleNode** n,
                    LineState& line, bool* attributed, std::array<std::vector<Entry>, 3>& queues) {
    // Both numbers are widened to 64 bits before they are added, so damaged values can't wrap
    // round and pass the range check.
    const int64_t at = c.offset(), length = c.piece_length();
    if (at < 0 || length < 0 || at + length > static_cast<int64_t>(pool_text.size())) return st::stream_unreadable;
    const std::string_view piece = pool_text.substr(static_cast<size_t>(at), static_cast<size_t>(length));
    if (!*attributed && line.previous) return append(line.previous, piece);
    const Status s = append(*n, piece);
    if (failed(s)) return s;
    complete(*n, line);
    file(*n, queues);
    // The filed node now belongs to the queues, and `*n` is replaced at once so that the caller
    // can't release it a second time.
    line.previous = *n;
    *n = fresh(number);
    *attributed = false;
    return *n ? 0 : st::out_of_memory;
  }

  Status read_line(int32_t number, std::string_view pool_text, const TitleCommand* commands, int64_t command_bytes) {
    std::array<std::vector<Entry>, 3> queues;
    LineState line;
    Status s = 0;
    TitleNode* n = fresh(number);
    if (!n) return st::out_of_memory;
    bool attributed = false;  // C E F H I J P V since the segment started
    // Whole commands only; leftover bytes shorter than one command are ignored.
    const int64_t count = command_bytes / kTitleCommandSize;
    for (int64_t i = 0; i < count && !failed(s); ++i) {
      const TitleCommand& c = commands[i];
      const char letter = c.letter();
      if (style_command(n, line, c)) attributed = true;
      if (letter == 'V') {
        s = link(n, c.text());
        attributed = true;
      } else if (letter == 'T' || letter == 'X') {
        s = text_piece(number, pool_text, c, &n, line, &attributed, queues);
      } else if (letter == 'D' || letter == 'M') {
        ++i;  // the next command belongs to it
      }
    }
    // The pending node was never filed, so it is dropped along with attributes that no text
    // followed. It may be null after a failed allocation, which `release` accepts.
    release(n);
    // Runs after a failure as well. It links the filed nodes into the list, where `yolfretf` can
    // find and free them; otherwise they would be lost.
    arrange(queues);
    return s;
  }

};

}  // namespace

void ggclrst(std::string_view name, TitleColour* out) {
  std::string wanted(name.substr(0, std::min<size_t>(name.size(), 8)));
  uint8_t rgb[3] = {0, 0, 0};
  const GraphicsSubLibrary* anchor = ggxget();
  bool black = false;
  if (anchor) {
    char padded[8];
    std::memset(padded, ' ', 8);
    // Map names are compared as eight characters padded with blanks, so a shorter name must be
    // padded first.
    std::memcpy(padded, wanted.data(), wanted.size());
    // Compares with the original name throughout, so one replacement doesn't lead on to another;
    // if several entries match, the last one counts.
    for (const ColourMapEntry& e : anchor->colour_map)
      if (std::memcmp(e.name, padded, 8) == 0) wanted.assign(e.replacement, 8);
    black = anchor->device_colours && !(anchor->device_flags & 0x11u);
  }
  if (!black && !host_colour_rgb(wanted, rgb)) std::memset(rgb, 0, 3);  // an unknown name is black
  std::memset(out, 0, sizeof *out);
  std::memset(out->lead, ' ', sizeof out->lead);
  out->red = rgb[0];
  out->green = rgb[1];
  out->blue = rgb[2];
  out->hex[0] = '#';
  for (int i = 0; i < 3; ++i) {
    // The upper four bits come first, then the lower four. Red 255, green 0 and blue 10 give
    // "#FF000A".
    out->hex[1 + 2 * i] = kHex[rgb[i] >> 4];
    out->hex[2 + 2 * i] = kHex[rgb[i] & 0x0F];
  }
}

Status yolgettf(int32_t kind, TitleList** out, Object* owner, char default_justification, int32_t use_options,
                Object* substitution) {
  if (!out) return st::bad_item;
  *out = nullptr;
  const char letter = kind == titlekind::titles ? titlestore::titles : titlestore::footnotes;
  int32_t highest = 0;
  // Called with null outputs, this only asks for the highest line number. Without any lines the
  // function returns here and `*out` stays null.
  Status s = ggtitle(letter, &highest, nullptr, nullptr, nullptr, nullptr);
  if (failed(s) || highest <= 0) return s;
  gopt::GraphOptions own;
  gopt::GraphOptions* options = ggzge_t(nullptr, nullptr);
  // Without shared options, a local set is initialised. It lives long enough because
  // `read_defaults` copies its strings.
  if (!options) {
    own.context = nullptr;
    ggzinit(&own);
    options = &own;
  }
  Pool* pool = owner ? owner->pool : nullptr;
  auto* list = static_cast<TitleList*>(pool_alloc(pool, sizeof(TitleList)));
  if (!list) return st::out_of_memory;
  *out = list;
  // The list has already been handed to the caller, so an error from here on leaves a partial list
  // in `*out` that still has to go to `yolfretf`.
  Reader r{kind, pool, default_justification, use_options != 0, unit_letter(options->default_unit), substitution,
           use_options ? read_defaults(*options, kind) : Defaults{}, list};
  for (int32_t number = 1; number <= highest; ++number) {
    // The store gets a copy through a pointer, which keeps the loop counter out of its reach.
    int32_t line = number;
    int64_t text_length = 0, command_length = 0;
    const char* text = nullptr;
    const TitleCommand* commands = nullptr;
    s = ggtitle(letter, &line, &text_length, &text, &command_length, &commands);
    if (failed(s)) return s;
    // A number without commands is passed over and takes no output line.
    if (!commands || command_length <= 0) continue;
    // A missing text becomes an empty view, so a command that points into it with a length above
    // zero is refused as unreadable.
    s = r.read_line(number, std::string_view(text ? text : "", static_cast<size_t>(text ? text_length : 0)), commands,
                    command_length);
    if (failed(s)) return s;
  }
  return 0;
}

// The owner must be the one given to `yolgettf`, because its pool made the nodes. The caller's
// pointer is cleared, so a repeated call does nothing.
void yolfretf(TitleList** list, Object* owner) {
  if (!list || !*list) return;
  Pool* pool = owner ? owner->pool : nullptr;
  for (TitleNode* n = (*list)->first; n;) {
    // Read before the node goes back to the pool, since its memory must not be touched afterwards.
    TitleNode* next = n->next;
    delete n->link;
    if (n->text) pool_free(pool, n->text);
    pool_free(pool, n);
    n = next;
  }
  pool_free(pool, *list);
  *list = nullptr;
}

// Groups the nodes by output line. The result points into the list and becomes invalid once
// `yolfretf` has run. A null list gives no lines.
std::vector<std::vector<const TitleNode*>> title_lines(const TitleList* list) {
  std::vector<std::vector<const TitleNode*>> lines;
  for (const TitleNode* n = list ? list->first : nullptr; n; n = n->next) {
    // The first node opens a line whatever its state, so `back()` below has something to return.
    if (lines.empty() || n->state == titlestate::first) lines.emplace_back();
    lines.back().push_back(n);
  }
  return lines;
}

std::span<const std::string_view> title_column_widths(int32_t columns) {
  // The arrays are static, so the returned span stays valid after the call.
  static constexpr std::string_view kOne[] = {"100%"};
  static constexpr std::string_view kTwo[] = {"50%", "50%"};
  static constexpr std::string_view kFour[] = {"33%", "17%", "17%", "33%"};
  if (columns == 4) return kFour;
  if (columns == 2) return kTwo;
  return kOne;
}
