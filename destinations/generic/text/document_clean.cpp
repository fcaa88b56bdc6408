// Text cleaning of the text-output document: the subclass's special
// characters are replaced, inline escapes and print directives interpreted,
// and long texts broken at blanks, into the clean buffer. Every rule that
// looks ahead checks the text's end first: nothing reads past the text.
#include <cctype>
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/gendoc/escape_handlers.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/text/clean_rules.h"
#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/document_internal.h"
#include "destinations/generic/text/streams.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/text_services.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

using textout::find_item;
using textout::item_text_of;
using textout::item_value;

namespace {
constexpr int32_t kDigitsMax = 5;
constexpr int32_t kWordTable = 205;
constexpr char kEscapeText[] = "(*ESC*)";
constexpr int32_t kEscapeTextLength = 7;
constexpr int32_t kNoSplitMode = 0x20000;

enum Decision { undecided = -1, replace = 0, leave = 1 };

struct CleanRun {
  Object* doc;
  GenioDocData* d;
  const char* text;
  int32_t length;
  bool blanks_only;
  bool print_directives;
  bool blank_mode;
  bool value_text;  // a data value: 0x03 stands for itself (and '%' does: no directives)
  bool wrap = false;
  int64_t threshold = 0;
  int64_t n = 0;
  bool percent_w = false;
  int32_t setting = 0;
  Decision decision = undecided;
  Decision decided = undecided;  // what was decided for this text, for 'P'
  uint8_t escape = 0;
  char open = '{';  // the session's function characters
  char close = '}';
  Status status = 0;
  // The environment current when the text began, restored at its end; the
  // override in effect holds its environment through `override`'s reference.
  Object* start_environment = nullptr;
  AttributeItem* start_record = nullptr;
  GenString override{};
  bool span_open = false;
};

void put(CleanRun& r, const char* bytes, int64_t length) {
  if (failed(r.status) || length <= 0) return;
  r.status = genio_clean_append(r.doc, r.d, bytes, length);
}

void copy(CleanRun& r, char c) {
  put(r, &c, 1);
  ++r.n;
}

void put_split(CleanRun& r) {
  put(r, r.d->split, r.d->split_length);
  r.n = 0;
}

// The protection setting of the current environment (its resolved 1798).
int32_t protection_setting(GenioDocData* d) {
  const AttributeItem* slot = d->record ? gen_slot_item(d->record, attr::protection) : nullptr;
  return slot && gen_slot_set(*slot) ? gen_slot_int(*slot) : 0;
}

void decide(CleanRun& r) {
  if (r.decision != undecided) return;
  const int32_t setting = r.setting ? r.setting : r.d->default_protection;
  if (setting == 0 || setting == 1) {
    AttributeItem ask[] = {item_text(0, std::string_view(r.text, static_cast<size_t>(r.length))), item_i32(0, 0)};
    Status s = send(r.doc, sel::no_clean, std::span(ask, 2));
    if (failed(s)) r.status = s;
    r.decision = ask[1].v.i32 ? leave : replace;
  } else {
    r.decision = setting == 2 ? leave : replace;
  }
  r.decided = r.decision;
  if (r.decision == leave) r.wrap = false;
}

// Writes a formatted string's text and frees it (it came from the document's pool).
void put_gen(CleanRun& r, GenString* text) {
  if (text->text && text->length > 0) put(r, text->text, text->length);
  free_gen_string(r.doc->pool, text);
}

// Calls the subclass's formatting function and writes what it gives.
void format_function(CleanRun& r, std::string_view name, std::string_view argument, int32_t state) {
  GenString result{};
  Status s = send(r.doc, sel::format_function, item_text(attr::function_name, name),
                  item_i32(attr::function_state, state), item_text(attr::function_argument, argument),
                  item_ptr(attr::function_result, &result));
  if (failed(s)) r.status = s;
  put_gen(r, &result);
}

void ordinary(CleanRun& r, int32_t p) {
  const char c = r.text[p];
  if (c == ' ' && r.wrap && !r.percent_w && p < r.length - 3 && r.n > r.threshold)
    put_split(r);
  else
    copy(r, c);
}

void special(CleanRun& r, int32_t p, uint8_t m) {
  decide(r);
  if (failed(r.status)) return;
  if (r.decision == leave) {
    copy(r, r.text[p]);
    return;
  }
  const std::string_view rep = replacement_text(r.d->special.replacements[m - 1]);
  put(r, rep.data(), size32(rep.size()));
  ++r.n;
}

// The length of an escape at p (1, or 7 for the text form), 0 when there is
// none or nothing follows it.
int32_t escape_length(const CleanRun& r, int32_t p) {
  const uint8_t c = static_cast<uint8_t>(r.text[p]);
  if (((c == 0x03 && !r.value_text) || (r.escape && c == r.escape)) && p + 1 < r.length) return 1;
  if (c == '(' && p + kEscapeTextLength < r.length && std::memcmp(r.text + p, kEscapeText, kEscapeTextLength) == 0)
    return kEscapeTextLength;
  return 0;
}

int32_t digits_end(const CleanRun& r, int32_t q) {
  int32_t end = q;
  while (end < r.length && end - q < kDigitsMax && r.text[end] >= '0' && r.text[end] <= '9') ++end;
  return end;
}

// An inline function after an escape (the escape's last byte at q - 1),
// through the shared handler; the escape is an ordinary byte when the function
// is not closed.
int32_t inline_function(CleanRun& r, int32_t p, int32_t q) {
  GenString out{};
  const int32_t last = get_func(r.text + q - 1, r.length - (q - 1), &out, r.doc, r.doc->pool, nullptr);
  if (last == 0) {
    free_gen_string(r.doc->pool, &out);
    ordinary(r, p);
    return p + 1;
  }
  put_gen(r, &out);
  return q + last;
}

// The destination tag raw text must name: a markup document's own name, else HTML.
std::string raw_tag(Object* doc) {
  if (!genio_package_is(doc, {"markup"})) return "HTML";
  AttributeItem name = item_text(attr::stream_option_text, "");
  if (failed(send(doc, sel::get_attrs, std::span(&name, 1))) || !name.p.text) return "HTML";
  std::string tag(name.text_view());
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tag;
}

// Raw text "R/TAG'text'" after an escape whose last byte is at q - 1: written
// unchanged when it is meant for this document; an escape that does not hold
// raw text leaves its bytes as they are.
int32_t raw_text(CleanRun& r, int32_t p, int32_t q) {
  const std::string tag = raw_tag(r.doc);
  GenString out{};
  const int32_t last = get_raw(r.text + q - 1, r.length - (q - 1), &out, tag.data(), size32(tag.size()),
                               r.doc->pool, nullptr);
  if (last == 0) {
    free_gen_string(r.doc->pool, &out);
    put(r, r.text + p, q - p);
    return q;
  }
  const std::string_view payload =
      genio_raw_payload(std::string_view(out.text ? out.text : "", static_cast<size_t>(out.length)));
  put(r, payload.data(), static_cast<int64_t>(payload.size()));
  free_gen_string(r.doc->pool, &out);
  return q + last;
}

// The environment a formatted string's single reference names, or null.
AttributeItem* referenced_record(const GenString& s) {
  if (s.length != esc::kReference || s.text[0] != esc::introducer || s.text[1] != esc::environment) return nullptr;
  uint64_t handle = 0;
  return get_encoded(s.text + 3, &handle) ? gen_ref_record(handle) : nullptr;
}

void make_current(GenioDocData* d, Object* environment, AttributeItem* record) {
  d->environment = environment;
  d->record = record;
}

// Ends the override in effect: its span is closed, the environment of the
// text's start is current again, and the override's environment let go.
void end_override(CleanRun& r) {
  if (r.span_open && !failed(r.status)) format_function(r, "span", "", 1);
  r.span_open = false;
  make_current(r.d, r.start_environment, r.start_record);
  if (r.override.length > 0 || r.override.capacity > 0) {
    Status s = free_gen_string(r.doc->pool, &r.override);
    if (failed(s) && !failed(r.status)) r.status = s;
  }
}

// A style override "S={style}" after an escape whose last byte is at q - 1:
// the rest of the text is written in the current environment with the style
// laid over it, inside a span. An override that does not parse stays text.
int32_t style_override(CleanRun& r, int32_t p, int32_t q) {
  end_override(r);
  const int32_t last = get_style(r.text + q - 1, r.length - (q - 1), &r.override, r.doc, r.d->string_manager,
                                 r.doc->pool, nullptr, 1);
  if (last == 0) {
    free_gen_string(r.doc->pool, &r.override);
    ordinary(r, p);
    return p + 1;
  }
  AttributeItem* record = referenced_record(r.override);
  if (!record || record == r.start_record) {  // nothing to change: no span
    free_gen_string(r.doc->pool, &r.override);
    return q + last;
  }
  make_current(r.d, record[envslot::self].v.obj, record);
  format_function(r, "span", "", 0);
  r.span_open = true;
  return q + last;
}

int32_t escape(CleanRun& r, int32_t p, int32_t length) {
  int32_t q = p + length;
  if (r.text[q] == r.open) return inline_function(r, p, q);
  const bool minus = r.text[q] == '-';
  if (minus) ++q;
  const int32_t digits_start = q;
  q = digits_end(r, q);
  if (q >= r.length) {  // no letter: the escape is an ordinary byte
    ordinary(r, p);
    return p + 1;
  }
  const std::string_view digits(r.text + digits_start, static_cast<size_t>(q - digits_start));
  switch (r.text[q]) {
    case 'n':
      format_function(r, "Newline", !minus && !digits.empty() && digits[0] != '0' ? digits : "", 69);
      return q + 1;
    case '_':
      format_function(r, "nbspace", "", 0);
      return q + 1;
    case 'S':
      return style_override(r, p, q);
    case 'R':
      return minus || !digits.empty() ? q + 1 : raw_text(r, p, q);
    case 'p':
      r.decision = leave;
      return q + 1;
    case 'P':
      r.decision = r.decided;
      return q + 1;
    case 'a':
    case 'h':
    case 'm':
    case 'w':
    case 'z':
      return q + 1;
    case '-': {
      int32_t end = digits_end(r, q + 1);
      return end < r.length && r.text[end] == 'n' ? end + 1 : end;
    }
    default:
      ordinary(r, q);
      return q + 1;
  }
}

void word_of_table(CleanRun& r, int32_t number) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!failed(wkread(kWordTable, number, &text, &length))) put(r, text, length);
}

// A print directive at p ('%'); the position after it.
int32_t directive(CleanRun& r, int32_t p) {
  int32_t q = p + 1;
  const bool minus = q < r.length && r.text[q] == '-';
  if (minus) ++q;
  const int32_t digits_start = q;
  q = digits_end(r, q);
  if (q >= r.length) {
    ordinary(r, p);
    return p + 1;
  }
  const std::string_view digits(r.text + digits_start, static_cast<size_t>(q - digits_start));
  const bool plain = !minus && digits.empty();
  switch (r.text[q]) {
    case '%':
      if (!plain) break;
      copy(r, '%');
      return q + 1;
    case 'n':
      if (p > 0) put_split(r);
      r.n = 0;
      return q + 1;
    case 'a':
    case 'h':
    case 'm':
      return q + 1;
    case 'w':
      if (!plain) break;
      put(r, "%w", 2);
      r.percent_w = true;
      return q + 1;
    case 'z':
      if (minus) break;
      if (digits.empty() || digits == "1")
        word_of_table(r, 95);
      else if (digits == "2")
        word_of_table(r, 97);
      else if (digits == "3")
        word_of_table(r, 96);
      else if (digits == "4")
        word_of_table(r, 98);
      else
        break;
      return q + 1;
    default:
      break;
  }
  ordinary(r, p);
  return p + 1;
}

// The second pass after a "%w": only blanks and "%w" act.
int32_t blanks_only_byte(CleanRun& r, int32_t p, uint8_t m) {
  const char c = r.text[p];
  if (c == '%' && p + 1 < r.length && r.text[p + 1] == 'w') {
    if (r.wrap && r.n > r.threshold && p < r.length - 3)
      put_split(r);
    else
      copy(r, ' ');
    return p + 2;
  }
  if (c == ' ' && m) {
    const std::string_view rep = replacement_text(r.d->special.replacements[m - 1]);
    put(r, rep.data(), size32(rep.size()));
    ++r.n;
  } else {
    copy(r, c);
  }
  return p + 1;
}

// The run of bytes at p that can only be copied as they are (the common case).
int32_t plain_run(const CleanRun& r, int32_t p) {
  const std::string_view rest(r.text + p, static_cast<size_t>(r.length - p));
  const CleanRule rule{r.wrap, r.blank_mode, r.print_directives, r.escape, r.value_text};
  return static_cast<int32_t>(genio_plain_run(r.d, rest, rule));
}

void run(CleanRun& r) {
  for (int32_t p = 0; p < r.length && !failed(r.status);) {
    if (!r.blanks_only) {
      const int32_t q = p + plain_run(r, p);
      if (q > p) {
        put(r, r.text + p, q - p);
        r.n += q - p;
        p = q;
        continue;
      }
    }
    const uint8_t c = static_cast<uint8_t>(r.text[p]);
    if (c >= 0x80 && !wzsxoff(r.text, r.length, p)) {
      copy(r, static_cast<char>(c));
      ++p;
      continue;
    }
    const uint8_t m = c == ' ' && !r.blank_mode ? 0 : r.d->map[c];
    if (r.blanks_only) {
      p = blanks_only_byte(r, p, m);
    } else if (c == '%' && r.print_directives) {
      p = directive(r, p);
    } else if (m) {
      special(r, p, m);
      ++p;
    } else if (const int32_t length = escape_length(r, p)) {
      p = escape(r, p, length);
    } else {
      ordinary(r, p);
      ++p;
    }
  }
}

void set_wrap(CleanRun& r, int32_t width) { genio_wrap_rule(r.d, r.length, width, &r.wrap, &r.threshold); }

// The session's escape and function characters.
void session_characters(CleanRun& r) {
  const SessionControlBlock* b = r.d->session ? r.d->session : yolv::yolggcb(host_current_context());
  if (!b) return;
  r.escape = genio_text_escape(b->escape_char, r.value_text);
  if (b->function_open) r.open = static_cast<char>(b->function_open);
  if (b->function_close) r.close = static_cast<char>(b->function_close);
}

// How a text is cleaned besides its width: the modes of clean_string's items.
struct CleanModes {
  bool blanks_only = false;
  bool print_directives = false;
  bool blank_mode = false;
  bool value_text = false;
};

Status clean(Object* doc, GenioDocData* d, std::string_view text, int32_t width, const CleanModes& m) {
  // A data value is text: no print directive acts in it whatever the caller asks.
  CleanRun r{doc,
             d,
             text.data(),
             size32(text.size()),
             m.blanks_only,
             m.print_directives && !m.value_text,
             m.blanks_only || m.blank_mode,
             m.value_text};
  session_characters(r);
  set_wrap(r, width);
  r.setting = protection_setting(d);
  if (r.setting >= 2) decide(r);  // known without asking: "leave" stops wrapping from the start
  r.start_environment = d->environment;
  r.start_record = d->record;
  const int32_t start = d->clean.fill;
  run(r);
  if (!failed(r.status) && r.percent_w && !m.blanks_only) {
    // A "%w" was kept: clean this call's text again, wrapping only there.
    const std::string first(d->clean.bytes + start, static_cast<size_t>(d->clean.fill - start));
    d->clean.fill = start;
    r.status = clean(doc, d, first, width, CleanModes{true, true, true, false});
  }
  end_override(r);
  return r.status;
}

int32_t int_of(int32_t count, AttributeItem* items, int16_t id) {
  const AttributeItem* it = find_item(count, items, id, 1);
  return it ? static_cast<int32_t>(item_value(*it)) : 0;
}

// The word-splitting mode: -1 or a low byte of 255 means no split.
int32_t split_mode(int32_t count, AttributeItem* items) {
  const int32_t mode = count > 1 ? static_cast<int32_t>(item_value(items[1])) : 0;
  return mode == -1 || (mode & 0xFF) == 0xFF ? kNoSplitMode : mode;
}

// The modes a clean_string or split_string call's items ask for.
CleanModes modes_of(int32_t count, AttributeItem* items) {
  CleanModes m;
  m.blanks_only = int_of(count, items, attr::blanks_only);
  m.print_directives = int_of(count, items, attr::print_directives);
  m.blank_mode = int_of(count, items, attr::blank_mode);
  m.value_text = int_of(count, items, attr::data_value_text);
  return m;
}

Status clean_piece(Object* self, std::string_view piece, int32_t width, int32_t first, const CleanModes& m) {
  AttributeItem call[] = {item_text(0, piece),
                          item_i32(attr::width, width),
                          item_i32(attr::clear_first, first),
                          item_i32(attr::blank_mode, m.blank_mode ? 1 : 0),
                          item_i32(attr::print_directives, m.print_directives ? 1 : 0),
                          item_i32(attr::data_value_text, m.value_text ? 1 : 0)};
  return send(self, sel::clean_string, std::span(call));
}
}  // namespace

Status genio_clean_append(Object* doc, GenioDocData* d, const char* bytes, int64_t length) {
  if (!genio_grow(doc->pool, &d->clean, d->clean.fill + length + 1, kCleanStep)) return st::out_of_memory;
  std::memcpy(d->clean.bytes + d->clean.fill, bytes, static_cast<size_t>(length));
  d->clean.fill += static_cast<int32_t>(length);
  return 0;
}

std::string_view genio_raw_payload(std::string_view raw) {
  if (raw.empty() || raw[0] == 'R') return raw;
  const size_t r = raw.find('R', 1);
  // Without an 'R' after the first byte the whole text is written.
  return r == std::string_view::npos ? raw : raw.substr(r + 1);
}

Status genio_clean_string(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  if (count < 1) return stream_refuse("%zclean_string: too few items (%d)", count);
  if (int_of(count, items, attr::clear_first) && !d->suppress) d->clean.fill = 0;
  return clean(self, d, item_text_of(items[0]), int_of(count, items, attr::width), modes_of(count, items));
}

Status genio_split_string(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  if (count < 1) return stream_refuse("%zsplit_string: too few items (%d)", count);
  const std::string_view text = item_text_of(items[0]);
  const int32_t mode = split_mode(count, items);
  const CleanModes modes = modes_of(count, items);
  if (mode >= kNoSplitMode || !ztxany(mode, text.data(), size32(text.size())))
    return clean_piece(self, text, int_of(count, items, attr::width), 1, modes);
  std::string split(d->split, static_cast<size_t>(d->split_length));
  if (const AttributeItem* given = find_item(count, items, attr::split_text, 1)) {
    split = std::string(item_text_of(*given));
  } else {
    AttributeItem asked = item_text(0, "");
    if (!failed(send(self, sel::get_split, std::span(&asked, 1)))) split = std::string(item_text_of(asked));
  }
  const int32_t length = size32(text.size());
  int32_t position = 0, start = 0, word = 0;
  ztxnext(mode, text.data(), length, 0, &position, &start, &word);
  for (bool first = true; position >= 0; first = false) {
    Status s = clean_piece(self, text.substr(size_t(start), size_t(word)), 0, first, modes);
    if (failed(s)) return s;
    ztxnext(mode, text.data(), length, 0, &position, &start, &word);
    if (position >= 0 && failed(s = genio_clean_append(self, d, split.data(), int64_t(split.size())))) return s;
  }
  return 0;
}

Status genio_append_2_clean(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  GenioDocData* d = genio_doc(self);
  if (count < 1) return stream_refuse("%zappend_2_clean: too few items (%d)", count);
  if (int_of(count, items, attr::clear_first) && !d->suppress) d->clean.fill = 0;
  const std::string_view text = item_text_of(items[0]);
  return genio_clean_append(self, d, text.data(), static_cast<int64_t>(text.size()));
}
