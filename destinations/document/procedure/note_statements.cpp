// NOTE, the object notes and system titles (OBANOTEn, OBBNOTEn, OBSTITLEn),
// the object titles and footnotes (OBTITLEn, OBFOOTNn) and OBPAGE: notes and
// page breaks kept with a stored output, changed in the store.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace docproc {
namespace {
constexpr int32_t kPoolExtent = 1024;

// The titles and notes a statement makes or reads back live in a pool of its
// own, released (objects first) when the statement ends.
class NotePool {
 public:
  // The constructor can't report a failure, so a missing pool stays null until new_title() answers
  // no_memory.
  NotePool() : pool_(wmrpc(0, kPoolExtent, 0, nullptr)) {}
  ~NotePool() {
    // Titles are created with this pool as their attr::pool, so they must be deleted while it
    // still exists.
    for (Object* o : objects_) host_delete(o);
    if (pool_) xmpoold(pool_);
  }
  NotePool(const NotePool&) = delete;
  NotePool& operator=(const NotePool&) = delete;
  Pool* pool() const { return pool_; }
  // Hand over an object once only: the destructor deletes each entry, and a repeated one would be
  // deleted twice.
  void keep(Object* o) {
    if (o) objects_.push_back(o);
  }
  Status new_title(Object** out) {
    *out = nullptr;
    if (!pool_) return dpst::no_memory;
    AttributeItem pool = item_ptr(attr::pool, pool_);
    Status st = host_new_inst("template", "title", out, nullptr, 1, &pool);
    // Kept before the status is looked at, so an object left by a failed creation is released too.
    keep(*out);
    return st;
  }

 private:
  Pool* pool_;
  std::vector<Object*> objects_;
};

// JUST= as the note's alignment: L, A (centre) or R.
AttributeItem alignment(const Slot& just) {
  AttributeItem it = item_of(attr::text_align, ty::byte);
  const int32_t code = just.kind == slotkind::number ? int32_t(just.number) : 0;
  // The grammar stores 1 for LEFT, 2 for CENTER and 3 for RIGHT; 2 and a missing JUST= both end up
  // as 'A'.
  it.v.b = static_cast<int8_t>(code == 1 ? 'L' : code == 3 ? 'R' : 'A');
  return it;
}

// The handle can come back null, which callers check and report as no_memory.
AttributeItem text_in(Object* strings, std::string_view text) {
  AttributeItem it = item_of(attr::text, ty::handle);
  it.v.ptr = yolv::yolstxt(strings, text.data(), int32_t(text.size()));
  return it;
}

// The note's items: its text (made in the document's string manager) and its alignment.
Status set_note(ProcState& s, Object* note, Object* strings, const Slot& text, const Slot& just,
                bool centre_without_just) {
  std::vector<AttributeItem> items;
  // Absent or empty text adds no item, so a note being edited keeps the text it has.
  if (text.kind == slotkind::text && !text.text.empty()) {
    const std::string bounded_text = bounded(s, text.text, kNoteTextMax, "The note text");
    items.push_back(text_in(strings, bounded_text));
    if (!items.back().v.ptr) return dpst::no_memory;
  }
  if (just.kind == slotkind::number || centre_without_just) items.push_back(alignment(just));
  // With neither text nor alignment to set, this succeeds without sending anything.
  return items.empty() ? 0 : send(note, sel::set_attrs, std::span<AttributeItem>(items));
}

// The statement is const and resolve_doc completes the path in place, so it works on a copy. The
// mode is update because these statements change the store.
Status entry_for(ProcState& s, const Statement& t, Object** document, DocPath* path) {
  *path = t.slot(1).path;
  return resolve_doc(s, openmode::update, "", "", document, path);
}

// The grammar puts the keyword's number in slot 2: OBTITLE gives 0 and OBTITLE3 gives 3. Its
// highest value is kObLines, which keeps line - 1 inside StoredLines::room.
int32_t line_number(const Statement& t) { return t.slot(2).kind == slotkind::number ? int32_t(t.slot(2).number) : 0; }

// An empty quoted string counts as no text, so it takes the same branch as leaving the text out.
bool has_text(const Statement& t, int32_t slot) { return t.slot(slot).kind == slotkind::text && !t.slot(slot).text.empty(); }

// The stored list read back: room for ten lines, `count` the lines there are.
struct StoredLines {
  AttributeItem room[kObLines];
  int32_t count = 0;
};

// The caller picks the entry type: ty::object for note lists, ty::handle for titles and footnotes.
// The store fills lines->room through the list item and the number of lines is then read from that
// item.
Status read_lines(ProcState& s, Object* document, const DocPath& path, int16_t id, uint16_t type, NotePool& pool,
                  StoredLines* lines) {
  for (AttributeItem& it : lines->room) it = item_of(attr::positional, type);
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)),
                                      item_list(id, lines->room, kObLines),
                                      item_ptr(attr::template_pool, pool.pool())};
  Status st = store_call(s, document, path, sel::restore_context_of, items);
  if (failed(st)) return st;
  // Capped at the room there is, since callers index the array by this count.
  lines->count = std::min<int32_t>(items[1].v.counted.len, kObLines);
  // Only objects are handed to the pool for deletion; handles are not.
  if (type == ty::object)
    for (int32_t i = 0; i < lines->count; ++i) pool.keep(lines->room[i].v.obj);
  return 0;
}

// Sends the first count entries as the whole list, so a smaller count shortens it and 0 empties
// it.
Status write_lines(ProcState& s, Object* document, const DocPath& path, int16_t id, StoredLines& lines, int32_t count) {
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)),
                                      item_list(id, lines.room, uint16_t(count))};
  return store_call(s, document, path, sel::make_context, items);
}

// The third letter decides: OBANOTE has 'A', OBSTITLE has 'S', and OBBNOTE falls to the default.
int16_t obnote_list(const Statement& t) {
  const char which = t.name.size() > 2 ? t.name[2] : 'B';
  return which == 'A' ? attr::second_note_list : which == 'S' ? attr::template_titles : attr::first_note_list;
}
}  // namespace

// Slot 1 is the path, 2 the text, 3 the position's reference and 4 the alignment. A last level
// without a sequence number makes a new note; with one, the stored note is fetched, changed and
// sent back through the same make_note call.
Status run_note(ProcState& s, const Statement& t) {
  Object* document = nullptr;
  DocPath path;
  Status st = entry_for(s, t, &document, &path);
  if (failed(st)) return st;
  const Position position = position_of(t, 3);
  // Lives to the end of the function, so the note still exists while the final store call uses it.
  NotePool pool;
  Object* note = nullptr;
  const int32_t sequence = path.levels.empty() ? 0 : path.levels.back().sequence;
  if (sequence < 1) {
    st = pool.new_title(&note);
  } else {
    // name#n: the n-th note of that name, edited in place.
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)), item_obj_out(attr::positional),
                                        item_ptr(attr::template_pool, pool.pool())};
    st = store_call(s, document, path, sel::restore_note, items);
    note = failed(st) ? nullptr : items[1].v.obj;
    pool.keep(note);
  }
  // A restore that succeeds but returns no note must stop here, before set_note() sends to a null
  // object.
  if (!failed(st) && !note) st = dpst::no_memory;
  if (!failed(st)) st = set_note(s, note, strings_of(document), t.slot(2), t.slot(4), false);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)), item_obj(attr::positional, nullptr),
                                      item_obj(attr::positional, note)};
  position.add_to(items);
  return store_call(s, document, path, sel::make_note, items);
}

Status run_obnote(ProcState& s, const Statement& t) {
  Object* document = nullptr;
  DocPath path;
  Status st = entry_for(s, t, &document, &path);
  if (failed(st)) return st;
  const int16_t id = obnote_list(t);
  const int32_t n = line_number(t);
  const bool text = has_text(t, 3);
  const bool just = t.slot(4).kind == slotkind::number;
  NotePool pool;
  StoredLines lines;
  if (!text && !just && n == 0) return write_lines(s, document, path, id, lines, 0);  // every line goes
  st = read_lines(s, document, path, id, ty::object, pool, &lines);
  if (failed(st)) return st;
  const int32_t line = n == 0 ? 1 : n;
  if (text) {
    Object*& title = lines.room[line - 1].v.obj;
    // Fresh means there is no title object to edit: the line lies past the stored ones, or is a
    // gap left empty earlier.
    const bool fresh = !title || line > lines.count;
    // Fills the gap up to the new line with null objects: with 3 lines stored, OBANOTE5 blanks
    // entries 4 and 5, and 5 then gets its title.
    for (int32_t i = lines.count; i < line; ++i) lines.room[i] = item_obj(attr::positional, nullptr);
    if (fresh) {
      st = pool.new_title(&title);
      lines.room[line - 1] = item_obj(attr::positional, title);
    }
    // Replacing an existing title's text without JUST= sets it back to centre; otherwise it would
    // keep the alignment of the old text. A fresh title gets an alignment only from JUST=.
    if (!failed(st)) st = set_note(s, title, strings_of(document), t.slot(3), t.slot(4), !fresh && !just);
    if (failed(st)) return st;
    return write_lines(s, document, path, id, lines, line);  // lines after n are dropped
  }
  if (line > lines.count) return 0;  // nothing there to change
  // n is at least 1 here, as the case without a number returned earlier. With 4 lines stored,
  // OBANOTE3 alone writes back 2.
  if (!just) return write_lines(s, document, path, id, lines, line - 1);
  for (int32_t i = line - 1; i < lines.count; ++i) {
    Object* title = lines.room[i].v.obj;
    // Entries may be null where a higher line was set before the ones below it.
    if (title) st = send(title, sel::set_attrs, alignment(t.slot(4)));
    if (failed(st)) return st;
  }
  return write_lines(s, document, path, id, lines, lines.count);
}

// Follows the same line rules as run_obnote(), but the entries are text handles instead of title
// objects, and there is no alignment.
Status run_title(ProcState& s, const Statement& t) {
  Object* document = nullptr;
  DocPath path;
  Status st = entry_for(s, t, &document, &path);
  if (failed(st)) return st;
  const int16_t id = t.name.size() > 2 && t.name[2] == 'T' ? attr::system_titles : attr::system_footnotes;
  const int32_t n = line_number(t);
  NotePool pool;
  StoredLines lines;
  if (!has_text(t, 3) && n == 0) return write_lines(s, document, path, id, lines, 0);
  st = read_lines(s, document, path, id, ty::handle, pool, &lines);
  if (failed(st)) return st;
  // With 4 titles stored, OBTITLE3 without text keeps 2; OBTITLE6 finds nothing to remove and
  // succeeds without a write.
  if (!has_text(t, 3)) return lines.count >= n ? write_lines(s, document, path, id, lines, n - 1) : 0;
  const int32_t line = n == 0 ? 1 : n;
  for (int32_t i = lines.count; i < line; ++i) lines.room[i] = item_of(attr::positional, ty::handle);
  lines.room[line - 1] = text_in(strings_of(document), bounded(s, t.slot(3).text, kNoteTextMax, "The title text"));
  // text_in() labels its item attr::text, but entries of this list are positional.
  lines.room[line - 1].id = attr::positional;
  if (!lines.room[line - 1].v.ptr) return dpst::no_memory;
  return write_lines(s, document, path, id, lines, line);
}

Status run_obpage(ProcState& s, const Statement& t) {
  Object* document = nullptr;
  DocPath path;
  Status st = entry_for(s, t, &document, &path);
  if (failed(st)) return st;
  // The grammar sets the second flag for AFTER and the first for DELETE, so the two combine:
  // DELETE with AFTER writes 0 to pages_after and leaves pages_before out of the call.
  const int16_t id = t.flags & stflag::second ? attr::pages_after : attr::pages_before;
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)),
                                      item_flag(id, t.flags & stflag::first ? 0 : 1)};
  return store_call(s, document, path, sel::make_context, items);
}

}  // namespace docproc
