// append_gen_string: user text into a formatted string. Inline escapes become
// commands, a split character line breaks, blanks may become hard spaces.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "destinations/generic/gendoc/escape_handlers.h"
#include "destinations/generic/gendoc/gen_walk.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/anchor.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNoRoom = 591;

struct Settings {
  bool off = false;
  char escape = esc::introducer;
  char open = '{';
  char close = '}';
};

Settings settings_of(const PageGlobals* g) {
  Settings s;
  if (g && g->escapes) {
    s.off = g->escapes->escape_off != 0;
    s.escape = static_cast<char>(g->escapes->escape_char);
    s.open = static_cast<char>(g->escapes->function_open);
    s.close = static_cast<char>(g->escapes->function_close);
  }
  return s;
}

// A byte 3 the user wrote that would spell a command only the engine writes
// becomes the escape character as text (byte 3 twice).
void disarmed_introducer(std::string& w) { w.append(2, esc::introducer); }

// Verbatim text: bytes unchanged, but no reference or raw text can be forged.
std::string disarm(const char* t, int32_t n) {
  std::string w;
  w.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (t[i] != esc::introducer) {
      w += t[i];
      continue;
    }
    if (i + 1 < n && t[i + 1] == esc::introducer) {  // an escaped introducer: keep the pair
      w.append(2, esc::introducer);
      ++i;
      continue;
    }
    if (esc_reserved_command(t + i + 1, n - i - 1)) disarmed_introducer(w);
    else w += t[i];
  }
  return w;
}

struct Translation {
  PageGlobals* g;
  Pool* pool;
  int32_t flags;
  Settings set;
  const char* t;
  int32_t n;
  int32_t split = -1;  // -1: none
  bool protect = false;
  std::string w;
  GenString work{};
  size_t last_split_break = std::string::npos;
  bool multi_byte = false;  // the session's encoding record is in multi-byte mode

  // The bytes of the character that begins at i: in a multi-byte session a
  // lead byte and the continuation bytes after it (at most four in all), so
  // that a split character, a blank or an introducer is recognised only where
  // a character begins; one byte otherwise.
  int32_t character_at(int32_t i) const {
    if (!multi_byte) return 1;
    const auto lead = static_cast<unsigned char>(t[i]);
    const int32_t want = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    int32_t k = 1;
    while (k < want && i + k < n && (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80) ++k;
    return k;
  }

  // The length of the introducer at i (1, or 7 for "(*ESC*)"), 0 for none.
  int32_t introducer_at(int32_t i) const {
    const char c = t[i];
    if (c == set.escape || c == esc::introducer) return 1;
    if ((flags & genflag::percent) && c == esc::percent) return 1;
    if (c == '(' && n - i > esc::kEscWordLength && std::memcmp(t + i, esc::kEscWord, esc::kEscWordLength) == 0)
      return esc::kEscWordLength;
    return 0;
  }

  static bool zcode_at(const char* p, int32_t remaining) {
    int32_t i = 1;
    if (i < remaining && p[i] == '-') ++i;
    if (i < remaining && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    return i < remaining && p[i] == 'z' && (i > 1 || p[1] == 'z');
  }

  // The handler for what follows the introducer ending at q; its answer.
  int32_t expand(int32_t q, bool percent_introducer) {
    const char* p = t + q;
    const int32_t remaining = n - q;
    Object* document = g ? g->document : nullptr;
    const char next = p[1];
    if (percent_introducer) return zcode_at(p, remaining) ? get_zcode(p, remaining, &work, document, pool, w.empty()) : -1;
    if (next == esc::environment)
      return get_style(p, remaining, &work, document, pg_string_manager(g), pool, g, 1);
    if (zcode_at(p, remaining)) return get_zcode(p, remaining, &work, document, pool, w.empty());
    if (next == set.open) return get_func(p, remaining, &work, document, pool, g);
    if (next == esc::raw_text) {
      const char* name = gen_raw_destination(g);
      return get_raw(p, remaining, &work, name, static_cast<int32_t>(std::strlen(name)), pool, g);
    }
    return -1;  // no command this engine expands
  }

  void introducer(int32_t& i, int32_t length) {
    const int32_t q = i + length - 1;
    const bool percent = length == 1 && t[i] == esc::percent && t[i] != set.escape;
    if (set.off && !percent) {
      w.append(2, esc::introducer);
      i = q + 1;
      return;
    }
    const int32_t after = n - q - 1;
    const bool expandable = length == 1 ? after >= 2 : after >= 1;
    int32_t taken = expandable ? expand(q, percent) : -1;
    if (taken > 0) {
      // The result holds its own reference to each environment named.
      if (work.length > 0) {
        w.append(work.text, static_cast<size_t>(work.length));
        envScan(work.text, work.length, pool, envscan::bind);
      }
      i = q + taken + 1;
      return;
    }
    if (taken == 0 && !(length == 1 && t[i] == esc::introducer)) {
      w.append(t + i, static_cast<size_t>(length));  // stays text as written
      i = q + 1;
      return;
    }
    // Written as byte 3: the characters after it are command letters.
    if (esc_reserved_command(t + q + 1, after)) {
      disarmed_introducer(w);
      i = q + 1;
      return;
    }
    w += esc::introducer;
    i = q + 1;
    doubled(i);
  }

  // After a byte 3 written for an introducer, a second introducer is the character itself.
  void doubled(int32_t& i) {
    if (i < n && (t[i] == set.escape || t[i] == esc::introducer || ((flags & genflag::percent) && t[i] == '%')))
      w += t[i++];
  }

  void run(int32_t from) {
    for (int32_t i = from; i < n;) {
      const char c = t[i];
      if (const int32_t width = character_at(i); width > 1) {
        w.append(t + i, static_cast<size_t>(width));
        i += width;
        continue;
      }
      if (split >= 0 && static_cast<unsigned char>(c) == split) {
        if (!w.empty()) {
          last_split_break = w.size();
          w += esc::introducer;
          w += esc::line_break;
        }
        ++i;
        continue;
      }
      if (protect && c == ' ') {
        w += esc::introducer;
        w += esc::hard_space;
        ++i;
        continue;
      }
      const int32_t length = introducer_at(i);
      if (length == 0) {
        w += c;
        ++i;
      } else if (length == 1 && i >= n - 2 && t[i] != esc::introducer) {
        w += esc::introducer;  // the last two bytes expand nothing
        ++i;
        doubled(i);
      } else {
        introducer(i, length);
      }
    }
    drop_trailing_breaks();
  }

  void drop_trailing_breaks() {
    if (last_split_break == std::string::npos) return;
    for (size_t k = last_split_break; k < w.size(); k += 2)
      if (w[k] != esc::introducer || k + 1 >= w.size() || w[k + 1] != esc::line_break) return;
    w.resize(last_split_break);
  }

  // The room to take before translating: the text, one more for every split
  // character, protected blank and introducer, more for what escapes expand to.
  int32_t estimate(int32_t from) const {
    int64_t need = n - from;
    for (int32_t i = from; i < n; ++i) {
      const char c = t[i];
      if (const int32_t width = character_at(i); width > 1) i += width - 1;
      else if (split >= 0 && static_cast<unsigned char>(c) == split) ++need;
      else if (protect && c == ' ') ++need;
      else if (i < n - 1 && introducer_at(i)) {
        const int32_t length = introducer_at(i);
        ++need;
        const char next = i + length < n ? t[i + length] : 0;
        if (next == esc::environment) need += 16;
        else if (next == 'z' || std::isdigit(static_cast<unsigned char>(next)) || next == '-') need += 52;
        else if (next == set.open) need += 100;
      }
    }
    return static_cast<int32_t>(need > INT32_MAX ? INT32_MAX : need);
  }
};

// The bytes translating may change: the escape character, byte 3, the "(" of
// "(*ESC*)", the split character and, when they are protected, blanks. The
// last setting's table is kept: a document's texts are translated with one.
const std::array<bool, 256>& stop_bytes(char escape, int32_t split, bool blanks) {
  struct Kept {
    int32_t key = -1;
    std::array<bool, 256> stops{};
  };
  thread_local Kept kept;
  const int32_t key = (static_cast<unsigned char>(escape) << 10) | ((split + 1) & 0x1FF) << 1 | (blanks ? 1 : 0);
  if (key == kept.key) return kept.stops;
  kept.stops.fill(false);
  for (const char c : {escape, esc::introducer, '('}) kept.stops[static_cast<unsigned char>(c)] = true;
  if (split >= 0) kept.stops[static_cast<size_t>(split)] = true;
  if (blanks) kept.stops[static_cast<unsigned char>(' ')] = true;
  kept.key = key;
  return kept.stops;
}

// Whether translating leaves the text as it is: no byte of it is one
// translating may change (most texts, and nothing to bind among them either).
bool untouched(std::string_view text, const std::array<bool, 256>& stops) {
  return std::none_of(text.begin(), text.end(), [&](char c) { return stops[static_cast<unsigned char>(c)]; });
}

int32_t resolve_split(const char* t, int32_t n, int32_t split, int32_t* from) {
  *from = 0;
  if (split < -128) return -1;
  if (split != kSplitFromText) return static_cast<unsigned char>(static_cast<char>(split));
  if (n < 1) return -1;
  const auto c = static_cast<unsigned char>(t[0]);
  if (c >= 0x80 || std::isalnum(c) || c == ' ' || c == '-' || c == '_') return -1;
  *from = 1;
  return c;
}

Status no_room(PageGlobals* g) {
  if (!g || !g->document) return st::reported;
  xpmlog(kMessages, kNoRoom, {"append_string"});
  Status s = send(g->document, sel::set_attrs, item_i32(attr::failed, 1));
  return failed(s) ? s : st::reported;
}

// Puts the bytes at the end (or the front) of the string and binds the
// references among them.
Status place(PageGlobals* g, Pool* pool, GenString* s, std::string_view w, int32_t reserve, int32_t flags,
             bool bind = true) {
  // Bytes of the string's own area are copied out first: making room may move them.
  const std::less<const char*> before;
  if (!w.empty() && s->text && !before(w.data(), s->text) && before(w.data(), s->text + s->capacity)) {
    const std::string own(w);
    return place(g, pool, s, own, reserve, flags, bind);
  }
  const auto size = size32(w.size());
  if (!gen_reserve(pool, s, reserve > size ? reserve : size)) return no_room(g);
  if (flags & genflag::prepend) {
    if (s->length > 0) std::memmove(s->text + size, s->text, static_cast<size_t>(s->length));
    if (size > 0) std::memcpy(s->text, w.data(), w.size());
  } else if (size > 0) {
    std::memcpy(s->text + s->length, w.data(), w.size());
  }
  s->length += size;
  if (!bind) return 0;
  const char* written = (flags & genflag::prepend) ? s->text : s->text + s->length - size;
  return envScan(written, size, pool, envscan::bind);
}
}  // namespace

Status append_gen_string(PageGlobals* g, Pool* pool, GenString* s, const char* text, int32_t length, int32_t split,
                         int32_t flags) {
  if (!s || length < 0) return st::bad_item;
  if (length == 0) return 0;
  if (!text) {  // reserve room for the caller to fill
    if (!gen_reserve(pool, s, length)) return no_room(g);
    std::memset(s->text + s->length, 0, static_cast<size_t>(length));
    s->length += length;
    return 0;
  }
  const std::string_view given(text, static_cast<size_t>(length));
  if (flags & genflag::formatted) return place(g, pool, s, given, 0, flags);
  if ((flags & genflag::verbatim) || !g) return place(g, pool, s, disarm(text, length), 0, flags);

  const Settings set = settings_of(g);
  int32_t from = 0;
  const int32_t split_byte = resolve_split(text, length, split, &from);
  const bool split_present =
      split_byte >= 0 && (split_byte != 0 || std::memchr(text + from, 0, static_cast<size_t>(length - from)));
  const bool protect = (flags & genflag::protect_blanks) || (split_present && !(flags & genflag::keep_blanks));
  const std::string_view as_given(text + from, static_cast<size_t>(length - from));
  if (!(flags & genflag::percent) && untouched(as_given, stop_bytes(set.escape, split_byte, protect)))
    return place(g, pool, s, as_given, length - from, flags, false);
  Translation tr{g, pool, flags, set, text, length};
  tr.split = split_byte;
  tr.protect = protect;
  const EncodingRecord* encoding = host_anchor()->encoding;
  tr.multi_byte = encoding && (encoding->mode & 0xFF) != 0;
  const int32_t need = tr.estimate(from);
  if (need == length - from && !(flags & genflag::percent)) return place(g, pool, s, as_given, need, flags);
  tr.run(from);
  // The references in the translation were bound as the handlers wrote them.
  Status placed = place(g, pool, s, tr.w, need, flags, false);
  if (failed(placed)) envScan(tr.w.data(), size32(tr.w.size()), pool, envscan::release);
  free_gen_string(pool, &tr.work);
  return placed;
}
