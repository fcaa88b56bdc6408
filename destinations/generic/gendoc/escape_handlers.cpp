// The inline-escape handlers: style overrides, message banners, inline
// functions and raw text.
#include "destinations/generic/gendoc/escape_handlers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/parsing/tokens.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kStyleNotParsed = 526;
constexpr int32_t kRawRefused = 590;

// The cast keeps characters above 127 from reaching isalnum as negative numbers, which is
// undefined.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The escape settings of the document's session; null when it cannot be read.
const SessionControlBlock* escapes_of(Object* document) {
  if (!document) return nullptr;
  AttributeItem ask = item_of(attr::session_block, ty::pointer);
  // The answer must also come back as a pointer. The block is borrowed from the session, so
  // callers only read it.
  if (failed(send(document, sel::get_attrs, ask)) || ask.type != ty::pointer) return nullptr;
  return static_cast<const SessionControlBlock*>(ask.v.ptr);
}

// False means that the attribute could not be read; an unset attribute is a success with a null
// object. override_environment relies on the difference.
bool read_object(Object* o, int16_t id, Object** out) {
  AttributeItem ask = item_obj_out(id);
  if (failed(send(o, sel::get_attrs, ask))) return false;
  *out = ask.type == ty::object ? ask.v.obj : nullptr;
  return true;
}

// Empties out, releasing the references it held.
void clear_out(Pool* pool, GenString* out) {
  // The references have to be released while their text is still there to be scanned. The buffer
  // itself is kept for the next text.
  if (out->text && out->length > 0) envScan(out->text, out->length, pool, envscan::release);
  out->length = 0;
}

// Writes the reference of a record (the reference the caller already holds
// moves into out); false when the record cannot be named.
bool write_reference(Pool* pool, GenString* out, AttributeItem* record) {
  // On false nothing has been written and the reference still belongs to the caller, who has to
  // release it.
  const uint64_t handle = gen_ref_of_record(record);
  if (!handle || !gen_reserve(pool, out, esc::kReference)) return false;
  char* w = out->text + out->length;
  *w++ = esc::introducer;
  *w++ = esc::environment;
  *w++ = esc::reference_colon;
  set_encoded(w, handle);
  out->length += esc::kReference;
  return true;
}

bool append_plain(Pool* pool, GenString* out, const char* text, int32_t length) {
  // Nothing to append counts as success, so empty labels and empty raw text need no test by the
  // caller.
  if (length <= 0) return true;
  if (!gen_reserve(pool, out, length)) return false;
  std::memcpy(out->text + out->length, text, static_cast<size_t>(length));
  out->length += length;
  return true;
}

// The offset of the close character matching the open one before `from`
// (opens and closes nest), or -1.
int32_t matching_close(const char* p, int32_t remaining, int32_t from, char open, char close) {
  // The character at from is already inside one open pair. In "{a{b}c}" with from 1, the inner
  // pair raises the depth to 2 and back, and the result is 6. When open and close are the same
  // character nothing can nest, and the first one found matches.
  int32_t depth = 1;
  for (int32_t i = from; i < remaining; ++i) {
    if (p[i] == close && --depth == 0) return i;
    if (p[i] == open && open != close) ++depth;
  }
  return -1;
}

// As matching_close, for a style override, whose values may be quoted strings
// holding the close character (a link target "a'}b" is written 'a''}b', the
// quote doubled). Quoted text is passed over; an override whose quote is
// never closed is read as before, by its characters alone.
int32_t matching_style_close(const char* p, int32_t remaining, int32_t from, char open, char close) {
  // In "{x='a''}b'}" the scan passes the quoted text from 3 to 9 and returns 10; by characters
  // alone it would stop at the brace at 7.
  int32_t depth = 1;
  for (int32_t i = from; i < remaining; ++i) {
    if (p[i] == '\'' || p[i] == '"') {
      const char quote = p[i];
      int32_t end = i + 1;
      // A doubled quote is passed in one step of two characters, so its second half is not taken
      // for the end of the string.
      while (end < remaining && (p[end] != quote || (end + 1 < remaining && p[end + 1] == quote)))
        end += p[end] == quote ? 2 : 1;
      // Starts again from the beginning, since closes inside what looked like quoted text now
      // count. "{it's}" is still closed by its brace at 5.
      if (end >= remaining) return matching_close(p, remaining, from, open, close);
      i = end;
      continue;
    }
    if (p[i] == close && --depth == 0) return i;
    if (p[i] == open && open != close) ++depth;
  }
  return -1;
}

AttributeItem* record_of(Object* environment, bool resolved) {
  // A null environment gives a null record, and the result points into the environment, so it is
  // valid only as long as that lives.
  if (!environment) return nullptr;
  EnvironmentData* e = genenv_data(environment);
  return resolved ? e->resolved : e->specified;
}

// The document's override environment, made on first use.
Object* override_environment(Object* document, Object* current, Object* manager, Object* string_manager) {
  // One such environment serves all overrides of a document. get_style loads it with a new style
  // each time, which empties its record first, so the base it was made from does not show through.
  Object* made = nullptr;
  if (!read_object(document, attr::override_environment, &made)) return nullptr;
  if (made) return made;
  AttributeItem items[5] = {gen_record_item(attr::base_record, record_of(current, false)),
                            item_obj(attr::manager, manager), item_obj(attr::env_string_manager, string_manager),
                            item_i32(attr::no_resolve, 1), item_i32(attr::style_flag, 1)};
  if (failed(gendoc_new_object(document, "environment", &made, 5, items)) || !made) return nullptr;
  AttributeItem keep[2] = {item_obj(attr::override_environment, made),
                           gen_record_item(attr::override_record, record_of(made, false))};
  send(document, sel::set_attrs, keep[0]);
  send(document, sel::set_attrs, keep[1]);
  return made;
}

// The environment of a style override: the current one with the override's
// style laid over it.
Object* override_result(Object* document, Object* current, Object* overrider, Object* manager,
                        Object* string_manager, PageGlobals* globals, int32_t new_environment) {
  // With new_environment the current settings are the base and the override lies over them.
  // Without it the result is raw and holds the override's own settings only, with no justification
  // derived. Both are resolved on creation, since the reference names the resolved record.
  AttributeItem items[8] = {
      item_ptr(attr::page_globals, globals),
      item_obj(attr::manager, manager),
      item_obj(attr::env_string_manager, string_manager),
      item_i32(attr::depth_value, globals ? globals->env_depth : 0),
      new_environment ? gen_record_item(attr::base_record, record_of(current, false)) : item_i32(attr::raw, 1),
      gen_record_item(attr::override_style, record_of(overrider, false)),
      item_i32(attr::no_resolve, 0),
      item_i32(attr::style_flag, 1),
  };
  Object* made = nullptr;
  if (failed(gendoc_new_object(document, "environment", &made, 8, items))) return nullptr;
  return made;
}
}  // namespace

// The style an override text parses into, kept by the document under its text
// until the document goes: environments made from it keep the addresses of its
// values (colours, lengths, fonts), so it must outlive them; an override written
// again reuses it. Null when the text does not parse.
Object* override_style(const char* text, int32_t length, Object* document, Object* string_manager) {
  DocumentData* d = gendoc_data(document);
  if (length <= 0 || !d) return nullptr;
  if (!d->override_styles) {
    const AttributeItem placement = item_ptr(attr::pool, document->pool);
    if (failed(host_new_inst("collection", "associativearray", &d->override_styles, &placement))) return nullptr;
  }
  const std::string_view key(text, static_cast<size_t>(length));
  // The text itself is the key, so two overrides that differ by a blank are parsed and kept
  // separately. A failed lookup is treated as not found.
  AttributeItem found[2] = {item_text(0, key), item_obj_out(0)};
  if (!failed(send(d->override_styles, sel::get, found)) && found[1].type == ty::object && found[1].v.obj)
    return found[1].v.obj;
  Object* style = parse_style(text, length, document, string_manager);
  // A text that does not parse is not remembered, so it is parsed, and its message logged, each
  // time it occurs.
  if (!style) return nullptr;
  AttributeItem keep[2] = {item_text(0, key), item_obj(0, style)};
  if (failed(send(d->override_styles, sel::add, keep))) {
    host_delete(style);  // not kept: the override goes without it
    return nullptr;
  }
  return style;
}

// Handles a style override and returns the offset of its close character, or 0 when it is not
// taken. With braces as the function characters, "^S={color=red}" has its open character at 3 and
// its close at 13, so the style text is 9 characters long and the result is 13. The syntax is
// checked before out is emptied, so text that is no override leaves out untouched.
int32_t get_style(const char* p, int32_t remaining, GenString* out, Object* document, Object* string_manager,
                  Pool* pool, PageGlobals* globals, int32_t new_environment) {
  if (remaining < 4 || p[1] != esc::environment || p[2] != '=') return 0;
  const SessionControlBlock* settings = escapes_of(document);
  if (!settings) return 0;
  // A name may stand between "S=" and the open character; it selects nothing.
  int32_t open = 3;
  while (open < remaining && name_char(p[open])) ++open;
  if (open >= remaining || p[open] != static_cast<char>(settings->function_open)) return 0;
  const int32_t close = matching_style_close(p, remaining, open + 1, static_cast<char>(settings->function_open),
                                             static_cast<char>(settings->function_close));
  if (close < 0) return 0;  // unterminated: stays text
  Object* current = nullptr;
  Object* manager = nullptr;
  if (!read_object(document, attr::environment, &current) || !current ||
      !read_object(document, attr::environment_manager, &manager))
    return 0;
  clear_out(pool, out);
  const int32_t length = close - open - 1;
  if (length == 0) {  // "S={}": the current environment itself
    // The binding is the reference that moves into out; if it cannot be written it is released
    // again, so the count stays even.
    if (failed(send(current, sel::bind))) return 0;
    if (!write_reference(pool, out, record_of(current, true))) {
      send(current, sel::release, item_i32(attr::keep, 0));
      return 0;
    }
    return close;
  }
  Object* overrider = override_environment(document, current, manager, string_manager);
  if (!overrider) return 0;
  Object* style = override_style(p + open + 1, length, document, string_manager);
  // A text that did not parse gives a null style, which empties the override layer: the escape is
  // still consumed but changes nothing.
  send(overrider, sel::set_style, item_obj(0, style));
  Object* made = override_result(document, current, overrider, manager, string_manager, globals, new_environment);
  if (!made) return 0;
  // Slot 7 is emptied in the resolved record before the reference is handed out, so nobody who
  // follows the reference finds a value there.
  record_of(made, true)[7] = item_of(0, 0);
  if (!write_reference(pool, out, record_of(made, true))) {
    // The new environment holds only its creation reference, so this release deletes it.
    send(made, sel::release, item_i32(attr::keep, 0));
    return 0;
  }
  return close;
}

// Makes the style in the document's pool and hands it to the caller, who has to keep or delete it.
// On a parse error it logs the text, deletes the style and returns null.
Object* parse_style(const char* text, int32_t length, Object* document, Object* string_manager) {
  if (length <= 0) return nullptr;
  Object* style = nullptr;
  AttributeItem items[2] = {item_obj(attr::string_manager, string_manager), item_i32(attr::self_inherit, 1)};
  AttributeItem pool = item_ptr(attr::pool, document->pool);
  if (failed(host_new_inst("template", "style", &style, &pool, 2, items)) || !style) return nullptr;
  // The tokenizer is built on a view of the caller's text, which must stay in place until the
  // parse is over.
  Tokenizer tokens(std::string_view(text, static_cast<size_t>(length)));
  Status s = send(style, sel::parse_over, item_ptr(0, &tokens), item_text(0, "}"), item_i32(0, 0), item_i32(0, 1));
  if (failed(s) || s < 0) {
    xpmlog(kMessages, kStyleNotParsed, {std::string(text, static_cast<size_t>(length))});
    host_delete(style);
    return nullptr;
  }
  return style;
}

// Handles a message banner and returns the offset of its 'z'. "^-2z" skips the sign, takes
// severity 2, picks the WarnBanner and WarnContent styles and returns 3. Without a digit, or with
// one outside 1 to 4, the severity is 1. Only one digit is read, so "^12z" is not taken. out
// receives the banner reference, its label, a blank with a mark, and the content reference, in
// that order.
int32_t get_zcode(const char* p, int32_t remaining, GenString* out, Object* document, Pool* pool, int32_t at_start) {
  static constexpr const char* kBanners[] = {"ErrorBanner", "WarnBanner", "NoteBanner", "FatalBanner"};
  static constexpr const char* kContents[] = {"ErrorContent", "WarnContent", "NoteContent", "FatalContent"};
  int32_t i = 1;
  if (i < remaining && p[i] == '-') ++i;
  int32_t severity = 1;
  if (i < remaining && p[i] >= '0' && p[i] <= '9') {
    severity = p[i] >= '1' && p[i] <= '4' ? p[i] - '0' : 1;
    ++i;
  }
  if (i >= remaining || p[i] != 'z') return 0;
  Object* current = nullptr;
  if (!read_object(document, attr::environment, &current) || !current) return 0;
  // Read before the banner environments are opened: the heading takes over the justification of
  // the surrounding text, while the content is set to the left.
  const char justify = gen_slot_letter(record_of(current, true)[envslot::horizontal]);
  clear_out(pool, out);
  auto banner = [&](const char* name, char letter) -> AttributeItem* {
    AttributeItem start[5] = {item_text(attr::style, name), item_i32(attr::element_kind, sel::cell_start),
                              item_of(attr::text_align, ty::byte), item_obj_out(attr::environment),
                              item_of(attr::resolved, ty::list)};
    start[2].v.b = static_cast<int8_t>(letter ? letter : 'L');
    if (failed(send(document, sel::env_start, std::span<AttributeItem>(start)))) return nullptr;
    Object* env = start[3].v.obj;
    // Bound between start and end, so the environment outlives its closing. This is the reference
    // that write_reference then moves into out.
    if (env) send(env, sel::bind);
    send(document, sel::env_end, item_i32(attr::element_kind, sel::cell_start));
    return env ? record_of(env, true) : nullptr;
  };
  AttributeItem* head = banner(kBanners[severity - 1], justify);
  if (!head || !write_reference(pool, out, head)) return 0;
  if (!at_start) {
    // Slot 1 of the banner's resolved record supplies the label when it is text; with at_start set
    // no label is written.
    const AttributeItem& label = head[1];
    if (label.type == ty::text) append_plain(pool, out, label.p.text, label.v.counted.len);
  }
  const char mark[3] = {' ', esc::introducer, esc::mark};
  append_plain(pool, out, mark, 3);
  AttributeItem* body = banner(kContents[severity - 1], 'L');
  if (!body || !write_reference(pool, out, body)) return 0;
  return i;
}

// Handles an inline function and returns the offset of its close character. In "^{super 2}" the
// name runs from 2 to 7, the blank is skipped, the argument is "2" and the result is 9. Functions
// nested in the argument are passed on as written, since matching_close finds the outer end.
int32_t get_func(const char* p, int32_t remaining, GenString* out, Object* document, Pool* pool,
                 PageGlobals* globals) {
  const SessionControlBlock* settings = escapes_of(document);
  if (!settings || remaining < 3 || p[1] != static_cast<char>(settings->function_open)) return 0;
  const char open = static_cast<char>(settings->function_open);
  const char close = static_cast<char>(settings->function_close);
  int32_t i = 2;
  while (i < remaining && name_char(p[i])) ++i;
  const int32_t name_end = i;
  while (i < remaining && p[i] == ' ') ++i;
  const int32_t end = matching_close(p, remaining, i, open, close);
  if (end < 0) return 0;  // unterminated: stays text
  clear_out(pool, out);
  // The result is freed with the document's pool, whereas out grows in the pool passed in; the two
  // may differ and must not be mixed up.
  GenString result{};
  Status s = send(document, sel::format_function,
                  item_text(attr::function_name, std::string_view(p + 2, static_cast<size_t>(name_end - 2))),
                  item_text(attr::function_argument, std::string_view(p + i, static_cast<size_t>(end - i))),
                  item_ptr(attr::function_result, &result));
  (void)s;  // a document without the method gives no text; the escape is still consumed
  if (result.length > 0 && result.text) {
    // The result is user text again: escapes in it are translated once, and
    // without page globals copied with any forged reference disarmed.
    const int32_t flags = globals ? 0 : genflag::verbatim;
    append_gen_string(globals, pool, out, result.text, result.length, kNoSplit, flags);
  }
  free_gen_string(document->pool, &result);
  return end;
}

const char* gen_raw_destination(const PageGlobals* globals) {
  if (!globals) return "PRINTER";
  // The order decides when several flags are set: measuring for RTF comes before PDF, and PDF
  // before PostScript.
  if (globals->flags & pgopt::rtf_measure) return "RTF";
  if (globals->flags & pgopt::pdf) return "PDF";
  if (globals->flags & pgopt::postscript) return "PS";
  return "PRINTER";
}

// Handles raw text with an optional destination name and returns the offset of the closing quote.
// For destination "PDF", "^R/PDF'abc'" has its name at 3 to 6 and its text at 7 to 10; out
// receives the introducer, "3R" and "abc", and the result is 10. A doubled quote has no special
// meaning here: the first matching one ends the text.
int32_t get_raw(const char* p, int32_t remaining, GenString* out, const char* destination, int32_t destination_length,
                Pool* pool, PageGlobals* globals) {
  if (remaining < 4 || p[1] != esc::raw_text) return 0;
  int32_t i = 2;
  int32_t name_from = i, name_end = i;
  if (p[i] == '/') {
    name_from = ++i;
    while (i < remaining && std::isalpha(static_cast<unsigned char>(p[i]))) ++i;
    name_end = i;
  }
  if (i >= remaining || (p[i] != '\'' && p[i] != '"')) return 0;
  const char quote = p[i];
  const int32_t text_from = i + 1;
  int32_t end = text_from;
  while (end < remaining && p[end] != quote) ++end;
  if (end >= remaining) return 0;  // unterminated: stays text
  if (globals && !globals->trusted) {
    // Raw bytes go into device and file formats as they are: only a document
    // trusted to write them may. Measuring set-ups are no exception.
    if (globals->raw_permission >= 0) xpmlog(kMessages, kRawRefused);
    // The negative value also silences the message, so it is logged once for these globals however
    // many raw texts are refused.
    globals->raw_permission = -1;
    return 0;
  }
  clear_out(pool, out);
  const int32_t name_length = name_end - name_from;
  if (name_length > 0) {
    // The name must match in full and in case. Text meant for another destination is consumed and
    // leaves out empty, so it does not appear in this one.
    const bool same = name_length == destination_length &&
                      std::strncmp(p + name_from, destination, static_cast<size_t>(name_length)) == 0;
    if (!same) return end;
  }
  char number[16];
  // The length stands ahead of the text, so the bytes can be taken by count even when they contain
  // quotes or introducers.
  const int32_t n = std::snprintf(number, sizeof number, "%d", end - text_from);
  const char intro = esc::introducer, letter = esc::raw_text;
  if (!append_plain(pool, out, &intro, 1) || !append_plain(pool, out, number, n) ||
      !append_plain(pool, out, &letter, 1) || !append_plain(pool, out, p + text_from, end - text_from))
    return 0;
  return end;
}

// Compares without regard to case in one of two ways. With prefix set, the part of the keyword
// from start on must open the text: "perhaps" matches "super" with start 2, as "per" agrees.
// Otherwise the text must equal the whole keyword.
int32_t match(const char* text, int32_t length, const char* keyword, int32_t keyword_length, int32_t start,
              int32_t prefix) {
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  if (prefix) {
    if (start < 0) start = 0;
    // The text must be as long as the full keyword, even though only the part from start on is
    // compared. A start equal to keyword_length compares nothing and matches.
    if (length < keyword_length || start > keyword_length) return 0;
    for (int32_t i = 0; i + start < keyword_length; ++i)
      if (!same(text[i], keyword[start + i])) return 0;
    return 1;
  }
  if (start < 0) return 0;
  // The whole comparison measures the keyword itself, so it must end in a zero, and keyword_length
  // is not used.
  const auto n = static_cast<int32_t>(std::strlen(keyword));
  if (length != n) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (!same(text[i], keyword[i])) return 0;
  return 1;
}
