/*
 * Keeps title lines as fixed-size commands beside a pool of text, and serves them through ggtitle.
 * Lines come either from TitleLineBuilder, which collects commands and copies them into the store,
 * or from the title statements, converted on demand when a kind has no stored lines. Both sources
 * live in one static store, and readers get pointers straight into it. The rest is separate: a
 * graphics anchor tied to a task context, and a lookup from colour names to RGB.
 */
#include "host/core/narrowing.h"
#include "host/services/title_store.h"

#include <array>
#include <cctype>
#include <cstring>
#include <map>

#include "host/core/tasks.h"
#include "host/services/titles.h"

namespace {

struct StoredLine {
  // T and X commands refer to this text by offset and length, so they stay right when the line is
  // copied; F and V commands hold addresses and do not.
  std::string pool;
  std::vector<TitleCommand> commands;
  std::vector<std::string> texts;  // F and V texts the commands point into
};

struct Store {
  std::map<char, std::map<int32_t, StoredLine>> set;  // lines the builder stored
  std::map<char, std::map<int32_t, StoredLine>> from_statements;
};

Store& store() {
  static Store s;
  return s;
}

// Command fields overlap and the byte array has no alignment guarantee, so values go through
// memcpy rather than a cast pointer.
template <class T>
T read_at(const uint8_t* bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}
template <class T>
void write_at(uint8_t* bytes, size_t offset, T v) {
  std::memcpy(bytes + offset, &v, sizeof v);
}

// Fills bytes 1 to 8 with blanks first, so "RED" is followed by five blanks; a name longer than 8
// bytes is cut.
void put_name(TitleCommand& c, std::string_view name) {
  std::memset(c.bytes + 1, ' ', 8);
  std::memcpy(c.bytes + 1, name.data(), std::min<size_t>(name.size(), 8));
}

// The commands point into the line's own texts: once the line is where it
// stays, the addresses are set.
void point_texts(StoredLine& line) {
  // Pairs the F and V commands with the texts by order of appearance, so each such command needs
  // its own entry in texts, as font() and link() add it.
  size_t next = 0;
  for (TitleCommand& c : line.commands) {
    if (c.letter() != 'F' && c.letter() != 'V') continue;
    const std::string& t = line.texts[next++];
    write_at<uint16_t>(c.bytes, 10, static_cast<uint16_t>(t.size()));
    write_at<const char*>(c.bytes, 16, t.data());
  }
}

// A kind without stored lines reads the statements: each a line of one piece.
const std::map<int32_t, StoredLine>& lines_of(char kind) {
  Store& s = store();
  auto set = s.set.find(kind);
  // One stored line is enough to hide all statements of its kind; the two sources are not merged.
  if (set != s.set.end() && !set->second.empty()) return set->second;
  auto& derived = s.from_statements[kind];
  // Rebuilt on each call, so a changed statement shows up at the next read. Kinds other than
  // titles and footnotes have no statements and stay empty.
  derived.clear();
  if (kind != titlestore::titles && kind != titlestore::footnotes) return derived;
  const TitleKind k = kind == titlestore::titles ? TitleKind::title : TitleKind::footnote;
  for (int32_t n = 1; n <= titles::kLines; ++n) {
    const std::string& text = host_title(k, n);
    // A blank statement gets no entry but the numbering is kept, so line numbers can have gaps.
    if (text.empty()) continue;
    StoredLine& line = derived[n];
    line.pool = text;
    TitleCommand c{};
    c.bytes[0] = 'T';
    write_at<int64_t>(c.bytes, 8, 0);
    write_at<int32_t>(c.bytes, 20, size32(text.size()));
    line.commands.push_back(c);
  }
  return derived;
}

// Names are in upper case because host_colour_rgb upper-cases its input before comparing.
constexpr struct {
  const char* name;
  uint8_t rgb[3];
} kColours[] = {
    {"BLACK", {0, 0, 0}},         {"WHITE", {255, 255, 255}}, {"RED", {255, 0, 0}},       {"GREEN", {0, 128, 0}},
    {"BLUE", {0, 0, 255}},        {"YELLOW", {255, 255, 0}},  {"CYAN", {0, 255, 255}},    {"MAGENTA", {255, 0, 255}},
    {"GRAY", {128, 128, 128}},    {"GREY", {128, 128, 128}},  {"ORANGE", {255, 165, 0}},  {"BROWN", {165, 42, 42}},
    {"PINK", {255, 192, 203}},    {"PURPLE", {128, 0, 128}},  {"LIME", {0, 255, 0}},      {"NAVY", {0, 0, 128}},
    {"MAROON", {128, 0, 0}},      {"OLIVE", {128, 128, 0}},   {"TEAL", {0, 128, 128}},    {"SILVER", {192, 192, 192}},
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

constexpr std::string_view kSubLibrary = "__GCB_GSUBLIB";

// Passed to wtrscrt by host_graphics_sublibrary; the anchor to delete is the data held under the
// resource's handle.
void free_sublibrary(TaskContext* context, int32_t handle) {
  delete static_cast<GraphicsSubLibrary*>(wtrsdata(context, handle));
  xytnr(context, kSubLibrary.data(), size32(kSubLibrary.size()));
}

}  // namespace

// ---- Commands ----

std::string_view TitleCommand::name() const {
  // The name starts at byte 1, so n is both the index of its last byte and its length. NULs are
  // stripped like blanks, and an unset name is empty.
  size_t n = 8;
  while (n > 0 && (bytes[n] == ' ' || bytes[n] == 0)) --n;
  return {reinterpret_cast<const char*>(bytes + 1), n};
}
int32_t TitleCommand::integer() const { return read_at<int32_t>(bytes, 4); }
double TitleCommand::height() const { return read_at<double>(bytes, 8); }
int64_t TitleCommand::offset() const { return read_at<int64_t>(bytes, 8); }
int32_t TitleCommand::piece_length() const { return read_at<int32_t>(bytes, 20); }
std::string_view TitleCommand::text() const {
  const char* at = read_at<const char*>(bytes, 16);
  // The address is null until the line is stored, which gives an empty view; the length is a
  // 16-bit field.
  return at ? std::string_view(at, read_at<uint16_t>(bytes, 10)) : std::string_view();
}

// ---- The builder ----

TitleCommand& TitleLineBuilder::add(char letter) {
  // The reference is good only until the next add, which may move the vector's elements, so
  // callers fill the command at once.
  TitleCommand& c = commands_.emplace_back();
  std::memset(c.bytes, 0, sizeof c.bytes);
  c.bytes[0] = static_cast<uint8_t>(letter);
  return c;
}

TitleLineBuilder& TitleLineBuilder::text(std::string_view piece, char letter) {
  TitleCommand& c = add(letter);
  // The offset is the pool's size before the piece is appended. "Sales " then "total" gives
  // offsets 0 and 6, lengths 6 and 5, and the pool "Sales total".
  write_at<int64_t>(c.bytes, 8, static_cast<int64_t>(pool_.size()));
  write_at<int32_t>(c.bytes, 20, size32(piece.size()));
  pool_ += piece;
  return *this;
}
TitleLineBuilder& TitleLineBuilder::justify(char letter) {
  put_name(add('J'), std::string_view(&letter, 1));
  return *this;
}
TitleLineBuilder& TitleLineBuilder::colour(std::string_view name) {
  put_name(add('C'), name);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::background(std::string_view name) {
  put_name(add('O'), name);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::font(std::string_view spec) {
  // Only the letter is set here; length and address are filled in by point_texts once the line is
  // stored.
  add('F');
  texts_.emplace_back(spec);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::height(double value) {
  write_at<double>(add('H').bytes, 8, value);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::unit(char letter) {
  add('I').bytes[3] = static_cast<uint8_t>(letter);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::bold() {
  add('E');
  return *this;
}
TitleLineBuilder& TitleLineBuilder::italic() {
  add('P');
  return *this;
}
TitleLineBuilder& TitleLineBuilder::box(int32_t value) {
  write_at<int32_t>(add('B').bytes, 4, value);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::underline(int32_t value) {
  write_at<int32_t>(add('U').bytes, 4, value);
  return *this;
}
TitleLineBuilder& TitleLineBuilder::link(std::string_view text) {
  add('V');
  texts_.emplace_back(text);
  return *this;
}
// Offset and length are written as given, with no check against the pool and nothing added to it.
TitleLineBuilder& TitleLineBuilder::raw(char letter, int64_t offset, int32_t length) {
  TitleCommand& c = add(letter);
  write_at<int64_t>(c.bytes, 8, offset);
  write_at<int32_t>(c.bytes, 20, length);
  return *this;
}

// Copies the builder's content, so the builder can be extended or stored again under another
// number. A number out of range is refused before an entry is created.
Status TitleLineBuilder::store(char kind, int32_t number) const {
  if (number < 1 || number > titles::kLines) return titles::bad_line;
  StoredLine& line = ::store().set[kind][number];
  line.pool = pool_;
  line.commands = commands_;
  line.texts = texts_;
  // Must follow the copy of the texts, since the addresses have to be those of the stored strings.
  // Map nodes do not move, so they hold until this line is replaced or the store is reset.
  point_texts(line);
  return 0;
}

// Frees the memory behind pointers that ggtitle handed out earlier.
void host_title_store_reset() {
  store().set.clear();
  store().from_statements.clear();
}

Status ggtitle(char kind, int32_t* line, int64_t* text_length, const char** text_pool, int64_t* command_length,
               const TitleCommand** commands) {
  if (!line) return st::bad_item;
  const auto& lines = lines_of(kind);
  if (*line == 0) {
    *line = lines.empty() ? 0 : (kind == titlestore::notes ? size32(lines.size()) : lines.rbegin()->first);
    return 0;
  }
  auto it = lines.find(*line);
  // A line that does not exist is no error: the call returns 0 with zero lengths and null
  // pointers. Each output may be null when the caller does not need it.
  const StoredLine* l = it == lines.end() ? nullptr : &it->second;
  if (text_length) *text_length = l ? static_cast<int64_t>(l->pool.size()) : 0;
  if (text_pool) *text_pool = l ? l->pool.data() : nullptr;
  // Counted in bytes, not commands: three commands give 72.
  if (command_length) *command_length = l ? static_cast<int64_t>(l->commands.size()) * kTitleCommandSize : 0;
  if (commands) *commands = l && !l->commands.empty() ? l->commands.data() : nullptr;
  return 0;
}

// ---- Graphics anchor and colours ----

GraphicsSubLibrary* ggxget() {
  // Looks the anchor up without making one; creation is left to host_graphics_sublibrary.
  TaskContext* context = host_current_context();
  int64_t value = 0;
  if (!context || failed(xytngl(context, 0, kSubLibrary.data(), size32(kSubLibrary.size()), &value)))
    return nullptr;
  return reinterpret_cast<GraphicsSubLibrary*>(value);
}

GraphicsSubLibrary* host_graphics_sublibrary(TaskContext* context) {
  if (!context) return nullptr;
  int64_t value = 0;
  // Returns the existing anchor when there is one, so repeated calls for a context share it.
  if (!failed(xytngl(context, 1, kSubLibrary.data(), size32(kSubLibrary.size()), &value)) && value)
    return reinterpret_cast<GraphicsSubLibrary*>(value);
  auto* anchor = new GraphicsSubLibrary{};
  int32_t handle = 0;
  // The resource is made before the name is set, so the anchor already has its end routine when it
  // can be found by name.
  if (failed(wtrscrt(context, &handle, anchor, free_sublibrary))) {
    delete anchor;
    return nullptr;
  }
  if (failed(xytnsl(context, 1, kSubLibrary.data(), size32(kSubLibrary.size()),
                    reinterpret_cast<int64_t>(anchor)))) {
    wtrsdel(context, handle);
    delete anchor;
    return nullptr;
  }
  return anchor;
}

bool host_colour_rgb(std::string_view name, uint8_t rgb[3]) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Six hex digits follow the prefix, two to a channel: "cxFF8000" gives 255, 128, 0. A bad digit
  // returns false after earlier channels may have been written, so rgb counts only when the result
  // is true.
  if (upper.size() == 8 && upper.compare(0, 2, "CX") == 0) {
    for (int i = 0; i < 3; ++i) {
      const int hi = hex(upper[static_cast<size_t>(2 + 2 * i)]), lo = hex(upper[static_cast<size_t>(3 + 2 * i)]);
      if (hi < 0 || lo < 0) return false;
      rgb[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
  }
  for (const auto& c : kColours)
    if (upper == c.name) {
      std::memcpy(rgb, c.rgb, 3);
      return true;
    }
  return false;
}
