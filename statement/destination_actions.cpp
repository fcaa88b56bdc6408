// Destination statements: the keyword and its items, CLOSE, sending the
// request, and the general options with the file references.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/encodings.h"
#include "host/stores/files.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/parsing/names.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"
#include "hostcm/strings.h"
#include "statement/actions.h"
#include "yol/include/yol_services.h"

namespace {
// Table number handed to both xpmlog and wkread: some entries below are messages, others are the
// names and words that registry_text and its callers look up in the registry.
constexpr int32_t kMessages = 580;

// Message numbers of table 580 the destination options write or read.
namespace msg {
constexpr int32_t tagset_refused = 8;
constexpr int32_t measured_note = 196;
[[maybe_unused]] constexpr int32_t name_not_split = 453;
constexpr int32_t datapanel_below_one = 461;
constexpr int32_t bad_fileref = 541;
constexpr int32_t unknown_encoding = 681;
constexpr int32_t unknown_trantab = 682;
constexpr int32_t html_preference = 649;
constexpr int32_t html_classic = 654;
constexpr int32_t html_markup = 655;
constexpr int32_t report_tagset = 745;
}  // namespace msg

// Destination keyword codes (group 1).
namespace dest {
// Compared with c.value(2) in destination_keyword. A code without a case there takes the default
// branch, which adds the keyword itself as the package.
constexpr int16_t listing = 1;
constexpr int16_t html = 2;
// Dispatched by option group, not by keyword: kept so the list is whole.
[[maybe_unused]] constexpr int16_t document = 5;
[[maybe_unused]] constexpr int16_t printer = 7;
[[maybe_unused]] constexpr int16_t rtf = 9;
constexpr int16_t markup = 11;
constexpr int16_t tagset = 12;
constexpr int16_t pdf = 13;
constexpr int16_t ps = 14;
constexpr int16_t pcl = 15;
constexpr int16_t display = 16;
constexpr int16_t data_sets = 17;
constexpr int16_t measured = 18;
constexpr int16_t measured_tagset = 19;
constexpr int16_t pmml = 20;
constexpr int16_t tagset_level = 21;  // a further level of a two-level tagset name
constexpr int16_t all = 99;
}  // namespace dest

// Both lengths are passed, so neither view needs a terminating NUL. Only a result of 1 counts as
// equal.
bool same_word(std::string_view a, std::string_view b) {
  return wzsteqn(a.data(), size32(a.size()), b.data(), size32(b.size())) == 1;
}

// A view into the statement's own buffer, not a copy. Items that Adder::name builds from it keep
// pointing there, which is what update_dest_name_items relies on.
std::string_view dest_name(const StatementData* d) {
  return std::string_view(d->dest_name, static_cast<size_t>(d->dest_name_length));
}

// Cuts at kTextMax and writes no terminating NUL; dest_name_length alone marks the end. The name
// must not overlap the buffer, because memcpy is used: the dotted case builds its grown name in a
// separate string first.
void set_dest_name(StatementData* d, std::string_view name) {
  if (name.size() > static_cast<size_t>(kTextMax)) name = name.substr(0, kTextMax);
  std::memcpy(d->dest_name, name.data(), name.size());
  d->dest_name_length = size32(name.size());
}

// Items of the request that point at the destination name follow it when it grows.
void update_dest_name_items(StatementData* d, const char* old_text) {
  // Matches by address, not by content. The buffer was extended in place, so the pointers are
  // still right and only the stored length is stale: "tagsets" (7) growing to "tagsets.rtf" needs
  // its items raised to 11.
  for (int32_t i = 0; i < d->count; ++i)
    if (d->items[i].type == ty::text && d->items[i].p.text == old_text)
      d->items[i].v.counted.len = static_cast<uint16_t>(d->dest_name_length);
}

// Collects the result of a run of adds. After the first failure ok stays false and the && skips
// the later adds, so callers can add item after item and report a full block once, through
// status().
struct Adder {
  const ActionCall& c;
  bool ok = true;
  void text(int16_t id, std::string_view t) { ok = ok && block_add_text(c.d, id, bounded_text(c, t)); }
  void name(int16_t id) { ok = ok && block_add(c.d, item_text(id, dest_name(c.d))); }
  void i32(int16_t id, int32_t v) { ok = ok && block_add_i32(c.d, id, v); }
  Status status() const { return ok ? 0 : block_full(c); }
};

// A registry text of the "YOL" key, or empty; false when the key cannot be opened.
bool registry_text(const ActionCall& c, int32_t message, const int32_t* words, int32_t word_count, std::string* out,
                   int32_t* index) {
  // The value's name is itself a text of table 580, read with wkread. If that read or the lookup
  // fails the function still returns true and leaves out alone, so callers set their own starting
  // values for out and index. Once the key is open, each path reaches xaaclos.
  RegKey key = 0;
  TaskContext* context = c.self->pool ? c.self->pool->owner : nullptr;
  if (failed(xaaopen(context, 0, "YOL", 3, &key))) return false;
  const char* name = nullptr;
  int32_t name_length = 0;
  if (!failed(wkread(kMessages, message, &name, &name_length))) {
    char text[kTextMax];
    int32_t length = sizeof text;
    // The reported length is clamped to the buffer, so a negative or oversized length cannot make
    // assign read outside text.
    if (!failed(yolv::yolqnm(context, key, name, name_length, words, word_count, text, &length, index)))
      out->assign(text, static_cast<size_t>(std::clamp<int32_t>(length, 0, kTextMax)));
  }
  xaaclos(key);
  return true;
}

// Picks between the classic HTML package and MARKUP with type HTML4. The keyword HTML3 settles it
// without the registry. Otherwise the preference decides: index 0, the first of kWords, means
// classic, and so does a key that cannot be opened. An index still at -1 after the lookup gives
// MARKUP.
Status html_keyword(const ActionCall& c, Adder& add) {
  bool classic = same_word(dest_name(c.d), "HTML3");
  if (!classic) {
    static constexpr int32_t kWords[] = {msg::html_classic, msg::html_markup};
    std::string value;
    int32_t index = -1;
    classic = !registry_text(c, msg::html_preference, kWords, 2, &value, &index) || index == 0;
  }
  if (classic) {
    add.text(attr::dest_package, "HTML");
  } else {
    add.text(attr::dest_package, "MARKUP");
    add.text(attr::dest_type, "HTML4");
  }
  add.name(attr::dest_name);
  return add.status();
}

// The report tagset: the registry's choice, kept upper-cased in the session block.
std::string report_tagset(const ActionCall& c) {
  // Falls back to the fixed name when the key cannot be opened or holds no text; the session block
  // is then left untouched.
  std::string value;
  int32_t index = -1;
  if (!registry_text(c, msg::report_tagset, nullptr, 0, &value, &index) || value.empty()) return "QUVREPORT11";
  for (char& ch : value) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (SessionControlBlock* b = c.block()) {
    RoomText& t = b->report_tagset;
    Pool* pool = b->context ? b->context->pool : nullptr;
    // Allocates only when the value outgrows the room: with room 8 and a value of 11 characters,
    // an 11-byte buffer replaces the old one, which is freed only once the new one is in hand. If
    // the allocation fails, the old text stays.
    if (pool && size32(value.size()) > t.room) {
      auto* memory = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(value.size())));
      if (memory) {
        if (t.room > 0) pool_free(pool, t.text);
        t = RoomText{size32(value.size()), 0, memory};
      }
    }
    // Tested again because the growth above may not have happened. In that case the copy is
    // skipped, yet the caller still gets the value.
    if (size32(value.size()) <= t.room) {
      std::memcpy(t.text, value.data(), value.size());
      t.length = size32(value.size());
    }
  }
  return value;
}

// Items of a keyword that names a printer type: package, type, its flag, name.
void printer_keyword(Adder& add, int16_t flag_id) {
  // The keyword as written serves twice, as printer type and as destination name; flag_id adds a
  // numeric item that tells the printer types apart.
  add.text(attr::dest_package, "PRINTER");
  add.name(attr::dest_type);
  add.i32(flag_id, 1);
  add.name(attr::dest_name);
}
}  // namespace

Status destination_keyword(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t code = c.value(2);
  Adder add{c};
  // Handled before set_dest_name below, since a further level extends the stored name instead of
  // replacing it. No item is added: those already pointing at the name are lengthened.
  if (code == dest::tagset_level) {
    // "tagsets" "." "name": the destination name and the tagset become the dotted name.
    std::string grown = std::string(dest_name(d)) + "." + std::string(c.text());
    set_dest_name(d, grown);
    update_dest_name_items(d, d->dest_name);
    return 0;
  }
  // Has to come before the switch, because add.name takes the buffer and its length as they stand
  // at that moment.
  set_dest_name(d, c.text());
  switch (code) {
    case dest::listing:
      // The fixed name overwrites the keyword first, so the package item carries MONOSPACE
      // whatever was written. DS below works the same way.
      set_dest_name(d, "MONOSPACE");
      add.name(attr::dest_package);
      break;
    case dest::html: return html_keyword(c, add);
    case dest::markup:
      add.text(attr::dest_package, "MARKUP");
      add.name(attr::dest_name);
      break;
    case dest::tagset:
      add.text(attr::dest_package, "MARKUP");
      // Only the type is swapped for the registry's tagset; the destination name item added
      // afterwards keeps the word from the statement.
      if (same_word(dest_name(d), "QUVREPORT"))
        add.text(attr::dest_type, report_tagset(c));
      else
        add.name(attr::dest_type);
      add.name(attr::dest_name);
      break;
    case dest::pdf: printer_keyword(add, attr::pdf); break;
    case dest::ps: printer_keyword(add, attr::postscript); break;
    case dest::pcl: printer_keyword(add, attr::pcl); break;
    case dest::display: printer_keyword(add, attr::display); break;
    case dest::data_sets:
      set_dest_name(d, "DS");
      add.name(attr::dest_package);
      break;
    case dest::measured:
    case dest::measured_tagset:
      add.text(attr::dest_package, "MEASURED");
      // The plain keyword has the fixed type "rtf", while the tagset form uses its own keyword as
      // the type.
      if (code == dest::measured) add.text(attr::dest_type, "rtf");
      else add.name(attr::dest_type);
      xpmlog(kMessages, msg::measured_note, {"MEASURED"});
      add.name(attr::dest_name);
      break;
    case dest::pmml:
      add.text(attr::dest_package, "PMML");
      add.text(attr::dest_type, "tagsets.pmml");
      add.text(attr::dest_package, "PMML");
      break;
    case dest::all: add.name(attr::all_destinations); break;
    default: add.name(attr::dest_package); break;
  }
  return add.status();
}

namespace {
// Tagset events: EVENT= name with its options, TEXT= alone, OPTIONS( name = value ... ).
Status event_option(const ActionCall& c) {
  // Pairs an option code with the item id that takes its text. The codes listed in kTexts are
  // absent from the switch below, so an option is handled by one or the other.
  struct EventItem {
    int16_t code;
    int16_t id;
  };
  static constexpr EventItem kTexts[] = {{1, attr::dest_event}, {2, attr::text},         {3, attr::event_name},
                                         {4, attr::label},      {5, attr::url},          {6, attr::event_target},
                                         {8, attr::event_file}};
  const int16_t code = c.value(2);
  Adder add{c};
  for (const EventItem& e : kTexts)
    if (e.code == code) add.text(e.id, c.text());
  switch (code) {
    case 9: add.i32(attr::region_start, 1); break;
    case 10: add.i32(attr::event_finish, 1); break;
    // TEXT= without an event stands for a paragraph event, so two items are added: the event name,
    // then its text.
    case 11:
      add.text(attr::dest_event, "paragraph");
      add.text(attr::text, c.text());
      break;
    case 12:
    case 13: {
      // block_add_copy returns a status, not a bool. Only its block_full is turned into the report
      // made by block_full(c); other failures go back unchanged.
      Status s = block_add_copy(c.d, c.self->pool, code == 12 ? attr::event_option_name : attr::event_option_value,
                                c.text());
      return status_is(s, stmtst::block_full) ? block_full(c) : s;
    }
    default: break;
  }
  return add.status();
}
}  // namespace

Status request_action(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t which = c.value(1);
  // Turns a full block away before the dispatch. The groups named here still run on a full block,
  // among them reset and send, as does selection when its second value is 2.
  if (which != group::reset && which != group::layout && d->count >= kBlockItems && which != group::send &&
      which != group::entry_end && which != group::which && !(which == group::selection && c.value(2) == 2))
    return block_full(c);
  switch (which) {
    case group::reset: block_reset(d, c.self->pool); return 0;
    case group::destination: return destination_keyword(c);
    case group::printer: return printer_option(c);
    case group::close: return block_add_i32(d, attr::close_request, 1) ? 0 : block_full(c);
    case group::general: return general_option(c);
    case group::document: return document_option(c);
    case group::selection:
    case group::which:
    case group::entry_end:
    case group::persist:
    case group::nowarn: return selection_action(c);
    case group::datapanel: {
      // A nonzero value from the action is used as it is; 0 means the number stands in the token.
      // A token of 5 gives 5, a token of 0 is reported and becomes -1, and a token that is no
      // number adds nothing.
      int32_t v = c.value(2);
      if (v == 0) {
        if (!token_int32(c, &v)) return 0;
        if (v < 1) {
          xpmlog(kMessages, msg::datapanel_below_one, {std::string(c.text())});
          v = -1;
        }
      }
      return block_add_i32(d, attr::datapanel, v) ? 0 : block_full(c);
    }
    case group::colsep: {
      AttributeItem it = item_of(attr::colsep, ty::byte);
      const std::string_view t = c.text();
      // The item holds a single byte: "||" is kept as "|", and an empty text becomes a blank.
      it.v.b = static_cast<int8_t>(t.empty() ? ' ' : t[0]);
      return block_add(d, it) ? 0 : block_full(c);
    }
    case group::event: return event_option(c);
    case group::layout: return layout_action(c);
    case group::send: return block_send(c, sel::presentation);
    // An unknown group is logged and answered with 0, so it does not stop the statement.
    default: xpmlog(kMessages, 57, {std::to_string(which)}); return 0;
  }
}

// ---- General options (group 4) ----
namespace {
// The item ids for one file option, by the way its file is given: quoted path, fileref or catalog
// entry.
struct FileIds {
  int16_t quoted, fileref, catalog;
  const char* word;  // in message 541
};
// By the option's code; 0 ids where a code names no file.
constexpr FileIds kFileIds[kFileAreas] = {
    {0, 0, 0, ""},
    {attr::file_path, attr::file_fileref, attr::file_catalog, "FILEREF"},
    {attr::frame_path, attr::frame_fileref, attr::frame_catalog, "FRAME"},
    {attr::contents_path, attr::contents_fileref, attr::contents_catalog, "CONTENTS"},
    {attr::page_path, attr::page_fileref, attr::page_catalog, "PAGE"},
    {attr::path_path, attr::path_fileref, attr::path_catalog, "PATH"},
    {attr::gpath_path, attr::gpath_fileref, attr::gpath_catalog, "GPATH"},
    {attr::stylesheet_path, attr::stylesheet_fileref, attr::stylesheet_catalog, "STYLESHEET"},
    {attr::code_path, attr::code_fileref, attr::code_catalog, "CODE"},
    {attr::instance_id, attr::instance_id, attr::instance_id, "ID"},
    {0, 0, 0, ""},
    {attr::data_path, attr::data_fileref, attr::data_catalog, "UNKNOWN"},
};
// Code 12 (DATA) sits after the two XPOPT codes.
int32_t area_of(int32_t code) { return code == 12 ? 11 : code; }

// Whether a translation table of that name is stored (user profile, then the shipped one).
bool translation_table_exists(std::string_view name) {
  // Names over 32 characters are answered without an open. The file is opened only to see whether
  // it exists and is closed at once.
  if (name.empty() || name.size() > 32) return false;
  FileNameBlock block = file_name_block("", "", name, "TRANTAB", file_read);
  HostFile* file = nullptr;
  if (failed(xhoopen(&block, &file))) return false;
  xhoclos(file);
  return true;
}

// Depends on file_code, which general_option sets when it meets the file option itself. That
// action therefore has to come before the file parts and the INCLUDE= suboption that use the same
// code.
FileArea& current_area(StatementData* d) { return d->files[area_of(d->file_code)]; }

// Keeps the name in the statement's own area, since the items made in file_part point at a.name.
// Text beyond kTextMax is cut, and the result is always true.
bool area_set(FileArea& a, std::string_view text) {
  if (text.size() > static_cast<size_t>(kTextMax)) text = text.substr(0, kTextMax);
  std::memcpy(a.name, text.data(), text.size());
  a.length = size32(text.size());
  return true;
}

Status file_part(const ActionCall& c, int16_t code) {
  StatementData* d = c.d;
  FileArea& a = current_area(d);
  const FileIds& ids = kFileIds[area_of(d->file_code)];
  switch (code) {
    case 100:
      area_set(a, c.text());
      // Taken before the add, so it is the index the new item will get. Code 102 uses it to
      // recognise the item it may extend.
      d->file_item = d->count;
      return block_add(d, item_text(ids.quoted, std::string_view(a.name, a.length))) ? 0 : block_full(c);
    case 101:
      area_set(a, c.text());
      // The message does not stop the option: the fileref item is still added. Code 9 is left out
      // of the check because its text is an ID.
      if (d->file_code != 9 && xtokvnm(c.token, nullptr, 0, nullptr) == 1) xpmlog(kMessages, msg::bad_fileref, {ids.word, std::string(c.text())});
      d->file_item = d->count;
      return block_add(d, item_text(ids.fileref, std::string_view(a.name, a.length))) ? 0 : block_full(c);
    case 102: {
      // A dotted part may only extend the file item that is still the last one. If anything was
      // added since, or no name has been read (file_item is -1), the part is ignored.
      if (d->file_item < 0 || d->file_item != d->count - 1) return 0;
      const std::string_view part = c.text();
      // Counts the dot as well: "LIB" plus "CAT" needs 3 + 1 + 3 = 7 bytes. A part that does not
      // fit is left off whole, not cut.
      if (a.length + 1 + size32(part.size()) <= kTextMax) {
        a.name[a.length++] = '.';
        std::memcpy(a.name + a.length, part.data(), part.size());
        a.length += size32(part.size());
      }
      // Drops the fileref item so that the catalog item takes its slot. The index stays equal to
      // file_item, so a third or fourth level can extend the entry in the same way.
      --d->count;
      return block_add(d, item_text(ids.catalog, std::string_view(a.name, a.length))) ? 0 : block_full(c);
    }
    case 103:
      // The file was given without a name: the area is emptied and a path item of length 0 still
      // goes into the request.
      a.length = 0;
      return block_add(d, item_text(ids.quoted, std::string_view(a.name, 0))) ? 0 : block_full(c);
    default: return 0;
  }
}

// INCLUDE= among a file's options: a quoted path (detail 1) under the
// area's path id, a fileref (2) under its fileref id, and each dotted part of
// a catalog entry (3), which turns the item just added into the entry's
// dotted name under the catalog id. The name itself always reaches the item.
Status include_option(const ActionCall& c, int16_t detail) {
  StatementData* d = c.d;
  const FileIds& ids = kFileIds[area_of(d->file_code)];
  Adder add{c};
  if (detail == 1) add.text(ids.quoted, c.text());
  if (detail == 2) add.text(ids.fileref, c.text());
  if (detail == 3) {
    if (d->count == 0) return 0;
    const int16_t last = d->items[d->count - 1].id;
    // A dotted part needs a fileref or catalog item of the same file option directly before it;
    // otherwise it is ignored.
    if (last != ids.fileref && last != ids.catalog) return 0;
    const AttributeItem& first = d->items[d->count - 1];
    // Copied out before the count drops, because first refers to the very slot that the following
    // add fills again.
    std::string name(first.p.text, first.v.counted.len);
    name.append(".").append(c.text());
    --d->count;
    add.text(ids.catalog, name);
  }
  return add.status();
}

Status file_suboption(const ActionCall& c, int16_t code, int16_t detail) {
  Adder add{c};
  switch (code) {
    case 200: {
      // Detail 2 and an empty text both end up as a URL of one blank, so the item is never empty.
      std::string_view t = detail == 2 ? std::string_view{} : c.text();
      add.text(attr::url, t.empty() ? std::string_view(" ") : t);
      break;
    }
    case 201: add.i32(attr::no_bottom_matter, 1); break;
    case 202: add.i32(attr::no_top_matter, 1); break;
    case 203: add.i32(attr::dynamic, 1); break;
    case 204: add.text(attr::printer_title, c.text()); break;
    case 205: return include_option(c, detail);
    default: break;
  }
  return add.status();
}

// ATTRIBUTES=( ... ) (detail 1) and PARAMETERS=( ... ) (detail 2).
Status list_option(const ActionCall& c, int16_t code, int16_t detail) {
  StatementData* d = c.d;
  Pool* pool = c.self->pool;
  // The sign of detail plays no part in choosing the list: 2 and -2 mean PARAMETERS (index 1),
  // anything else ATTRIBUTES (index 0). The sign matters only for values, in code 53.
  const int32_t which = (detail < 0 ? -detail : detail) == 2 ? 1 : 0;
  AttributeList& list = d->lists[which];
  switch (code) {
    case 50:
      // Entries are released only when the list is marked as empty; without the mark, new entries
      // join the existing ones. The array and its room are kept for reuse.
      if (d->list_empty[which]) {
        for (int32_t i = 0; i < list.count; ++i) {
          pool_free(pool, const_cast<char*>(list.entries[i].name));
          pool_free(pool, const_cast<char*>(list.entries[i].value));
        }
        list.count = 0;
        d->list_empty[which] = 0;
      }
      return 0;
    case 51:
    case 52: {
      // Room goes 10, 20, 40 and so on. The entries are moved bytewise, so the name and value
      // pointers carry over and only the old array is freed. If the allocation fails, the list is
      // unchanged.
      if (list.count >= list.room) {
        const int32_t room = list.room ? list.room * 2 : 10;
        auto* grown = static_cast<AttributeListEntry*>(pool_alloc(pool, room * int64_t{sizeof(AttributeListEntry)}));
        if (!grown) return st::out_of_memory;
        if (list.count) std::memcpy(grown, list.entries, sizeof(AttributeListEntry) * list.count);
        pool_free(pool, list.entries);
        list.entries = grown;
        list.room = room;
      }
      const std::string_view t = c.text();
      // The name is copied into the pool with a terminating NUL. Its value stays null until code
      // 53 supplies one, so a name without a value is a valid entry.
      auto* name = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(t.size()) + 1));
      if (!name) return st::out_of_memory;
      std::memcpy(name, t.data(), t.size());
      name[t.size()] = '\0';
      list.entries[list.count++] = AttributeListEntry{name, nullptr};
      return 0;
    }
    case 53: {
      // A value belongs to the entry added last. It is skipped when detail is negative or when no
      // name has been read yet.
      if (detail < 0 || list.count == 0) return 0;
      const std::string_view t = c.text();
      auto* value = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(t.size()) + 1));
      if (!value) return st::out_of_memory;
      std::memcpy(value, t.data(), t.size());
      value[t.size()] = '\0';
      AttributeListEntry& e = list.entries[list.count - 1];
      // Frees the earlier value only after the new one is allocated and filled, so a failed
      // allocation leaves the entry as it was.
      pool_free(pool, const_cast<char*>(e.value));
      e.value = value;
      return 0;
    }
    case 55:
      return block_add(d, item_ref(which ? attr::parameter_list : attr::attribute_list, &list)) ? 0 : block_full(c);
    default: return 0;
  }
}

// Options that only put their text under an item id. With copied set, the text goes through
// copied_text and the pool; otherwise it passes bounded_text first.
struct TextOption {
  int16_t code;
  int16_t id;
  bool copied;
};
constexpr TextOption kTextOptions[] = {
    {30, attr::html_mark, false},           {60, attr::anchor, false},        {61, attr::base, false},
    {62, attr::metatext, false},       {63, attr::headtext, false},      {64, attr::archive, false},
    {65, attr::codebase, false},       {66, attr::classid, false},       {67, attr::charset, false},
    {69, attr::author, false},         {70, attr::operator_name, false}, {73, attr::keywords, false},
    {74, attr::subject, false},        {75, attr::alias, false},         {76, attr::sectiondata, true},
    {77, attr::trowdata, true},        {78, attr::wordstyle, true},      {79, attr::headerrulestyle, true},
    {80, attr::footerrulestyle, true}, {22, attr::device, false},
};

struct FlagOption {
  int16_t code;
  int16_t id;
};
// Options whose detail is the item's value.
constexpr FlagOption kDetailOptions[] = {
    {28, attr::gtitle}, {29, attr::gfootnote}, {32, attr::outline},  {33, attr::lstpipe},
    {34, attr::keepn},  {35, attr::bodytitle}, {40, attr::newfile}, {31, attr::css},
};

// Gives the text to block_add_copy without bounded_text, and maps statuses as event_option does
// for codes 12 and 13.
Status copied_text(const ActionCall& c, int16_t id) {
  Status s = block_add_copy(c.d, c.self->pool, id, c.text());
  return status_is(s, stmtst::block_full) ? block_full(c) : s;
}

// TYPE= or TAGSET=: the tagset "rtf" is not a markup tagset.
Status tagset_option(const ActionCall& c, int16_t code) {
  StatementData* d = c.d;
  if (code == 71) {
    // A further level: the item just added grows by "." and the name.
    if (d->count == 0 || d->items[d->count - 1].id != attr::dest_type) return 0;
    AttributeItem& it = d->items[d->count - 1];
    const std::string grown = std::string(it.text_view()) + "." + std::string(c.text());
    --d->count;
    return block_add_text(d, attr::dest_type, grown) ? 0 : block_full(c);
  }
  // Only the bare word "rtf" under MARKUP is refused. A dotted name such as "tagsets.rtf" arrives
  // in two steps, and its second level takes the branch above.
  if (same_word(dest_name(d), "MARKUP") && same_word(c.text(), "rtf")) {
    xpmlog(kMessages, msg::tagset_refused, {std::string(c.text())});
    c.fail();
    return stmtst::too_many_numbers;  // -1: refused, already reported
  }
  return block_add_text(d, attr::dest_type, c.text()) ? 0 : block_full(c);
}
}  // namespace

Status general_option(const ActionCall& c) {
  StatementData* d = c.d;
  const int16_t code = c.value(2);
  const int16_t detail = c.value(3);
  // The file option itself adds no item. It selects the area for the parts that follow, and
  // clearing file_item keeps a stray dotted part from joining an earlier file's item.
  if ((code >= 1 && code <= 9) || code == 12) {
    d->file_code = code;
    d->file_item = -1;
    return 0;
  }
  if (code >= 100 && code <= 103) return file_part(c, code);
  if (code >= 200 && code <= 205) return file_suboption(c, code, detail);
  if (code >= 50 && code <= 55) return list_option(c, code, detail);
  // The tables are searched before the switch, so a code listed in one of them never reaches a
  // case below; a new code belongs in one place only.
  for (const TextOption& t : kTextOptions)
    if (t.code == code)
      return t.copied ? copied_text(c, t.id) : (block_add_text(d, t.id, bounded_text(c, c.text())) ? 0 : block_full(c));
  for (const FlagOption& f : kDetailOptions)
    if (f.code == code) return block_add_i32(d, f.id, detail) ? 0 : block_full(c);
  switch (code) {
    case 10: {
      // XPOPTn: n is the digits after the first five letters of the keyword.
      const std::string_view word = c.text();
      // "XPOPT12" gives 12 and a bare "XPOPT" gives 0. The number waits in the statement until
      // code 11 brings the value.
      d->xpopt_number = word.size() > 5 ? std::atoi(std::string(word.substr(5)).c_str()) : 0;
      return 0;
    }
    case 11: {
      int32_t value = 0;
      if (!token_int32(c, &value)) return 0;
      // Holds option number and value together. This function frees the pair only when block_keep
      // refuses it; after that the block keeps track of it, so a failing block_add must not free
      // it here.
      auto* pair = static_cast<int32_t*>(pool_alloc(c.self->pool, 2 * sizeof(int32_t)));
      if (!pair) return st::out_of_memory;
      pair[0] = d->xpopt_number;
      pair[1] = value;
      if (!block_keep(d, pair)) {
        pool_free(c.self->pool, pair);
        return block_full(c);
      }
      AttributeItem it = item_ptr(attr::xpopt, pair);
      it.type = 23;
      it.v.counted.len = 2;
      it.p.ptr = pair;
      it.v.ptr = pair;
      return block_add(d, it) ? 0 : block_full(c);
    }
    case 23: return block_add_text(d, attr::style, bounded_text(c, c.text())) ? 0 : block_full(c);
    case 24: {
      // STYLE= library.name: the style item grows by the second level.
      if (d->count == 0 || d->items[d->count - 1].id != attr::style) return 0;
      // Built before the count drops, since it reads the item being replaced: WORK, then MYSTYLE,
      // leaves one style item, WORK.MYSTYLE.
      const std::string grown = std::string(d->items[d->count - 1].text_view()) + "." + std::string(c.text());
      --d->count;
      return block_add_text(d, attr::style, grown) ? 0 : block_full(c);
    }
    case 25: {
      const std::string_view t = detail == 2 ? std::string_view{} : c.text();
      // Without a text, or with detail 2, the separator is the single byte 0x01. The length is
      // given explicitly.
      return block_add_text(d, attr::record_separator, t.empty() ? std::string_view("\x01", 1) : t) ? 0 : block_full(c);
    }
    case 26: {
      // An unknown table is reported and only this option is dropped; the statement carries on.
      if (!translation_table_exists(c.text())) {
        xpmlog(kMessages, msg::unknown_trantab, {std::string(c.text())});
        return 0;
      }
      return block_add_text(d, attr::translation_table, c.text()) ? 0 : block_full(c);
    }
    case 36: return block_add_i32(d, attr::quvdate, 0) ? 0 : block_full(c);
    case 37:
    case 38: {
      int32_t y = 0;
      // A token that is no integer is skipped without adding an item.
      if (!token_int32(c, &y)) return 0;
      return block_add_i32(d, code == 37 ? attr::headery : attr::footery, y) ? 0 : block_full(c);
    }
    case 68: {
      int32_t encoding = 0;
      const std::string_view t = c.text();
      // The lookup serves only as a check: the request receives the name as written, not the
      // number found.
      if (failed(wztxcei(t.data(), size32(t.size()), &encoding))) {
        xpmlog(kMessages, msg::unknown_encoding, {std::string(t)});
        return 0;
      }
      return block_add_text(d, attr::encoding_name, t) ? 0 : block_full(c);
    }
    case 71:
    case 72: return tagset_option(c, code);
    default: return 0;
  }
}
