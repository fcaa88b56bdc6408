// The manager's titles and notes: up to ten title lines, sent to every open
// destination only before output appears and only when they changed; notes,
// each routed by a path of its own and held back while an output is open.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "yol/strings/format_specs.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/manager/manager_data.h"

namespace {
// Default text alignment for a note that manager_note makes itself; it is set before the caller's
// items, so one of those can replace it.
constexpr uint8_t kNoteAlignment = 0x6C;  // "l"
constexpr char kNotesPath[] = "NOTES";
constexpr int16_t kFirstHeldCapacity = 10;
// An item of this type carries a run of object pointers: counted.len holds how many, p.ptr where
// they start. The titles go out as one such run, a note as a run of one.
constexpr uint16_t kObjectArray = 26;

ManagerData* data(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

// "C" (centred) is no justification of titles and notes: it becomes "A".
void centred_to_a(AttributeItem& it) {
  if (it.id != attr::horizontal_justify) return;
  // Justification can arrive as text or as a number, and both forms are changed in place in the
  // caller's item. Just the first letter counts, in either case, so "center" becomes "A"; an empty
  // text is left as it is.
  if (it.type == ty::text) {
    if (it.v.counted.len > 0 && upper_char(it.p.text[0]) == 'C') it = item_text(it.id, "A");
  } else if (upper_char(static_cast<char>(item_int(it))) == 'C') {
    it.v.b = 'A';
  }
}

// Makes an empty title object, used for titles and notes alike, in the task's pool. The new object
// comes back through the first item, and *title is null on failure, so a caller can test either
// the status or the pointer.
Status new_title(ManagerData* d, Object** title) {
  AttributeItem make[] = {item_obj_out(attr::result_object), item_ptr(attr::pool, d->task_pool)};
  Status s = call_fixed(d->title_class->class_object, d->title_class, sel::new_, 2, make);
  *title = failed(s) ? nullptr : make[0].v.obj;
  return s;
}

Status bad_line(const ClassRecord* context, int32_t selector) {
  xobmksb(context, selector);
  return manstatus::bad_line;
}

// Drops line n and all lines after it. With five titles and n = 3, slots 2 to 4 are deleted and
// the count becomes 2; with two titles and n = 3 there is nothing to drop and the answer is still
// 0.
Status clear_lines(ManagerData* d, int32_t n) {
  if (n - 1 >= d->title_count) return 0;
  for (int32_t i = n - 1; i < d->title_count; ++i) {
    // Slots below title_count can be empty, because a title may be set on a line beyond the last
    // one.
    if (d->title_slots[i]) host_delete(d->title_slots[i]);
    d->title_slots[i] = nullptr;
  }
  d->title_count = static_cast<int16_t>(n - 1);
  if (d->title_mark == n) d->title_mark = 0;
  return 0;
}

// What a title request asks for.
struct TitleRequest {
  int32_t line = 0;   // 440, 1-based; 0: after the last
  int32_t clear = 0;  // 441 or 442
  bool as_note = false;
  bool mark = false;
  int32_t own_from = -1;  // index of the 148 item
};

// Reads the request's options up to the separator; items from there on belong to the title itself.
// The scan starts at 1 because item 0 is where manager_title returns the title. When an option is
// repeated, the last one counts, and a line outside 1 to kTitleLines ends the scan with bad_line.
Status read_title(const ClassRecord* context, int32_t selector, Items in, TitleRequest* r) {
  for (int32_t i = 1; i < in.size(); ++i) {
    const AttributeItem& it = in[i];
    if (it.id == attr::separator) {
      r->own_from = i;
      break;
    }
    if (it.id == attr::title_line || it.id == attr::clear_lines || it.id == attr::clear_lines_too) {
      const int32_t n = item_int(it);
      if (n < 1 || n > kTitleLines) return bad_line(context, selector);
      if (it.id == attr::title_line) r->line = n;
      else r->clear = n;
    } else if (it.id == attr::note_object) {
      r->as_note = true;
    } else if (it.id == attr::mark_title) {
      r->mark = true;
    }
  }
  return 0;
}

// Gives each title the name "PT". The string handle is kept in the manager and reused, except
// while forward_to.object is set, when it is made afresh for every title.
Status name_title(Object* title, ManagerData* d) {
  if (!d->pt_handle || d->forward_to.object) d->pt_handle = yolstxt(d->string_manager, "PT", 2);
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = d->pt_handle;
  return send(title, sel::set_attrs, name);
}

// Puts a note at the end of the held list and so takes it over. The capacity goes from 0 to 10 and
// then doubles to 20, 40 and so on. Until the larger array has been allocated nothing in the
// manager changes, so on failure the list is intact and the caller still owns the note.
Status hold(ManagerData* d, Object* note) {
  if (d->held_note_count == d->held_note_capacity) {
    const int16_t capacity = d->held_note_capacity == 0 ? kFirstHeldCapacity
                                                        : static_cast<int16_t>(d->held_note_capacity * 2);
    auto* grown = static_cast<Object**>(pool_alloc(d->manager_pool, int64_t{capacity} * int64_t{sizeof(Object*)}));
    if (!grown) return st::out_of_memory;
    if (d->held_note_count > 0)
      std::memcpy(grown, d->held_notes, static_cast<size_t>(d->held_note_count) * sizeof(Object*));
    d->held_notes = grown;  // the old array stays in the pool until the manager goes
    d->held_note_capacity = capacity;
  }
  d->held_notes[d->held_note_count++] = note;
  return 0;
}

// The note's name, or "NOTES".
std::string note_name(ManagerData* d, Object* note) {
  AttributeItem name = item_of(attr::name, ty::handle);
  // A failed request, a bad item status or a null handle all lead to the default, so do_titles has
  // a name for the path level even when the note has none.
  if (failed(send(note, sel::get_attrs, name)) || name.status != 0 || !name.v.ptr) return kNotesPath;
  std::string text = yolgstr_copy(d->string_manager, static_cast<StringHandle>(name.v.ptr));
  return text.empty() ? kNotesPath : text;
}

// Writes the note's name, text and full path to the trace when the notes bit is set. A request
// that fails in here just shortens the trace; it does not stop the note.
void trace_note(Object* self, ManagerData* d, Object* note, const std::string& name, OutputPathNode* path) {
  const uint32_t mask = d->base.trace ? *d->base.trace : 0;
  if (!(mask & trace::notes)) return;
  xpmout(580, 521);
  xpmout(580, 119, {name});
  AttributeItem text = item_of(attr::text, ty::handle);
  if (!failed(send(note, sel::get_attrs, text)) && text.status == 0 && text.v.ptr) {
    xpmout(580, 520, {yolgstr_copy(d->string_manager, static_cast<StringHandle>(text.v.ptr))});
    // The parent's path, then the note's own name (its level hangs detached).
    char* rendered = nullptr;
    int32_t length = 0;
    std::string shown;
    // For a parent rendered as "A.B" and a note named "N", the path shown is "A.B.N". Without a
    // parent, or when rendering fails, shown stays empty and the name stands alone.
    if (path->parent &&
        !failed(yolforp(path->parent, self->pool, mask & trace::generic_names ? pathform::labels : pathform::names,
                        '.', 0, nullptr, &rendered, &length)) &&
        rendered) {
      shown.assign(rendered, static_cast<size_t>(length));
      shown += '.';
      pool_free(self->pool, rendered);
    }
    xpmout(580, 125, {shown + name});
  }
  xpmout(580, 128);
}

// The order matters: the manager is initialised first if its procedure state calls for it, then
// the server is looked up, then flushed output goes ahead of the note. With no server the note is
// dropped and the answer is 0.
Status send_note(Object* self, ManagerData* d, Object* note, bool is_title, int32_t line) {
  if (d->procedure_state <= 0) {
    if (Status s = manager_init(self, d); failed(s)) return s;
  }
  if (!manager_server(d)) return 0;
  if (Status s = manager_flush(self, d); failed(s)) return s;
  Object* array[] = {note};
  return do_titles(self, d, array, 1, true, is_title, d->current_parent, line);
}
}  // namespace

// Sends either the titles or one note. With notes false, array is the title slots and is_title,
// parent and line are not used; with notes true, just array[0] is read, whatever count says.
Status do_titles(Object* self, ManagerData* d, Object** array, int32_t count, bool notes, bool is_title,
                 OutputPathNode* parent, int32_t line) {
  Object* server = manager_server(d);
  if (!notes) {
    int32_t first = 0;
    if (d->base.options && (*d->base.options & sessopt::no_proc_title) && d->title_mark > 0) {
      first = std::min(d->title_mark, count);
      while (first < count && !array[first]) ++first;
    }
    AttributeItem titles = item_of(0, kObjectArray);
    titles.v.counted.len = static_cast<uint16_t>(count - first);
    titles.p.ptr = array + first;
    AttributeItem items[] = {item_obj(0, d->string_manager), titles, item_i32(attr::note_line, 0)};
    Status s = yolsm(server, sel::title, 3, items, nullptr);
    // Set whether or not the send succeeded. manager_title reads it to decide if a later title
    // change needs a new page.
    d->titles_sent = 1;
    if (d->base.options) *d->base.options &= ~sessopt::proc_title_set;
    return s;
  }
  // A note's path: a transient level under the parent, as long as its name.
  const std::string name = note_name(d, array[0]);
  // yoladdp replaces path with the new level. If path still equals parent no level was made, and
  // going on would end with the caller's own node being freed.
  OutputPathNode* path = parent;
  Status s = yoladdp(&path, self->pool, 0, name.data(), size32(name.size()), 0, nullptr, 0, 0,
                     pathflag::leaf | pathflag::detached);
  // A name longer than a level's is kept whole: the level is made as long as it.
  if (path == parent) return failed(s) ? s : st::out_of_memory;
  trace_note(self, d, array[0], name, path);
  count_selections(d, path, nullptr);
  AttributeItem one = item_of(0, kObjectArray);
  one.v.counted.len = 1;
  one.p.ptr = array;
  AttributeItem items[] = {item_obj(0, d->string_manager),   one,
                           item_i32(attr::note_line, line),  item_flag(attr::note_object, 1),
                           item_flag(attr::title_object, is_title ? 1 : 0), item_ptr(attr::parent_node, path)};
  s = yolsm(server, sel::title, 6, items, path);
  // The level lives for this one send, so it must be released after yolsm has returned and not
  // before.
  pool_free(self->pool, path);
  d->titles_sent = 1;
  if (d->base.options) *d->base.options &= ~sessopt::proc_title_set;
  return s;
}

// Sets, replaces or clears title lines. A clear request wins over a line number given in the same
// call, and the changed flag is raised before the options are read, so even a rejected request
// leaves the titles marked as changed.
YOL_METHOD(manager_title) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  // The result item starts out null, so a caller finds no title after a clear or a failure.
  if (count > 0) items[0] = item_obj(0, nullptr);
  d->title_capacity = kTitleLines;
  d->titles_changed = 1;
  // Titles changed after this procedure's output began belong to the outputs
  // that follow: a destination writes titles at the top of a page, so those
  // outputs start a new one (a step that runs several cases gives each case's
  // outputs the titles that case set).
  if (d->titles_sent || d->output_added) d->page_pending = 1;
  TitleRequest r;
  if (s = read_title(context, selector, Items(count, items), &r); failed(s)) return s;
  if (r.clear) return clear_lines(d, r.clear);
  // Without a line number the title is appended: with three titles the index is 3. The check below
  // catches an append to a full list, as read_title has already limited given lines to
  // kTitleLines.
  const int32_t index = r.line ? r.line - 1 : d->title_count;
  if (index >= kTitleLines) return manstatus::titles_full;
  if (r.mark) d->title_mark = index + 1;
  if (d->title_slots[index]) host_delete(d->title_slots[index]);
  // The slot is emptied at once, so a failure further down leaves an empty line and not a pointer
  // to a deleted object.
  d->title_slots[index] = nullptr;
  Object* title = nullptr;
  if (s = new_title(d, &title); failed(s)) return s;
  if (r.own_from >= 0) {
    // The separator item itself is part of what yolsetp receives. The conversion has to come
    // first, since yolsetp applies the items as they stand.
    for (int32_t i = r.own_from; i < count; ++i) centred_to_a(items[i]);
    s = yolsetp(title, items + r.own_from, count - r.own_from);
  }
  if (!failed(s)) s = name_title(title, d);
  if (failed(s)) {
    host_delete(title);
    return s;
  }
  if (count > 0) items[0] = item_obj(0, title);
  d->title_slots[index] = title;
  d->title_count = static_cast<int16_t>(std::max<int32_t>(d->title_count, index + 1));
  if (!r.as_note) return 0;
  // The title is also sent as a note by way of manager_note, marked as a title object so that it
  // is not deleted there while its slot still points to it.
  return send(self, sel::note, item_i32(attr::note_line, index + 1), item_obj(attr::title_object, title));
}

// Sends a note, or holds it while note_holder has an object. The note is either a single object
// passed in or one built here from the items. The method takes over a note object it is given and
// deletes it after sending; a title object stays with its slot.
YOL_METHOD(manager_note) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Items in(count, items);
  int32_t first = 0, line = 0;
  // A line number is recognised just as the first item; the remaining items are counted from after
  // it.
  if (count > 0 && items[0].id == attr::note_line) {
    line = item_int(items[0]);
    first = 1;
  }
  Object* note = nullptr;
  bool is_title = false, made = false;
  if (count - first == 1 && (items[first].id == attr::note_object || items[first].id == attr::title_object)) {
    note = items[first].v.obj;
    is_title = items[first].id == attr::title_object;
    if (!note) return 0;
  } else {
    if (s = new_title(d, &note); failed(s)) return s;
    made = true;
    AttributeItem align = item_of(attr::text_align, ty::byte);
    align.v.b = static_cast<int8_t>(kNoteAlignment);
    s = send(note, sel::set_attrs, align);
    // Items are applied one by one and the first failure ends the loop, after which the half-built
    // note is deleted.
    for (int32_t i = first; i < count && !failed(s); ++i) {
      centred_to_a(items[i]);
      s = send(note, sel::set_attrs, std::span<AttributeItem>(items + i, 1));
    }
    if (failed(s)) {
      host_delete(note);
      return s;
    }
  }
  (void)made;
  if (d->note_holder.object) {
    // A title is not held, because the held list owns its entries and this object belongs to the
    // title slots.
    if (is_title) return 0;
    s = hold(d, note);
    if (failed(s)) host_delete(note);
    return s;
  }
  s = send_note(self, d, note, is_title, line);
  if (!is_title) host_delete(note);
  return s;
}
