// DATASTEP.YOLOUT: the requests that go to the task's output manager: title
// lines, notes, the adding and ending of output objects, groups and element
// events.
#include <new>
#include <string_view>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "xml/item_walk.h"
#include "xml/yolout_data.h"

namespace {
// Turns data-step requests into calls on the output manager, repacking the caller's items except
// for element events, which pass through unchanged. The handlers are tied together by d->output
// and output_explicit: add_output closes the current output before it opens the next and sets the
// flag, and end_output acts only while the flag is set. Notes and group changes answer 0 without
// effect while a table is open. Nested groups sit on a stack in d->groups, and group_depth follows
// its size.
constexpr char kDefaultJustify = 'A';
// Stands for a line number the caller did not give, so an explicit -1 reads the same as none.
constexpr int32_t kNoLine = -1;

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The name and label a request gives (items 138 and 296).
struct Naming {
  std::string_view name;
  std::string_view label;
};
// When an id repeats, the last item visited counts; an id that is missing leaves its view empty.
Naming naming_of(int32_t count, AttributeItem* items) {
  Naming n;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::name) n.name = item_as_text(it);
    if (it.id == attr::label) n.label = item_as_text(it);
  });
  return n;
}

// An open table and an open paragraph end with the output that holds them.
Status end_open_content(Object* self, YoloutData* d) {
  Status s = 0;
  // The table goes first because its end runs yolout_closeup, which closes an open paragraph too;
  // the next check then finds paragraph_open at 0 and sends nothing more.
  if (d->table_open) s = yolout_self(self, sel::table_end);
  if (!failed(s) && d->paragraph_open) s = yolout_self(self, sel::paragraph_end);
  return s;
}
}  // namespace

Status yolout_open_output(YoloutData* d, std::string_view name, std::string_view label) {
  // Slot 0 receives the new output object and is read back below, so it must stay first.
  // output_explicit is left to the caller, since table_start opens outputs through here as well.
  AttributeItem items[] = {item_obj_out(attr::positional), item_obj(attr::positional, d->data),
                           handle_item(attr::view_name, yolout_handle(d, "NULL_VIEW")),
                           handle_item(attr::name, yolout_handle(d, name)),
                           handle_item(attr::label, yolout_handle(d, label))};
  const Status s = send(d->manager, sel::add_output, std::span<AttributeItem>(items));
  if (!failed(s)) d->output = items[0].v.obj;
  return s;
}

Status yolout_title(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  std::string_view text, justify;
  int32_t line = kNoLine, clear = kNoLine;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::horizontal_justify) justify = item_as_text(it);
    if (it.id == attr::title_line) line = item_as_i32(it);
    if (it.id == attr::clear_first) clear = item_as_i32(it);
    if (it.id == attr::text) text = item_as_text(it);
  });
  std::vector<AttributeItem> call = {item_obj_out(attr::positional)};
  if (clear != kNoLine) call.push_back(item_i32(attr::clear_lines_too, clear));
  else if (line != kNoLine) call.push_back(item_i32(attr::title_line, line));
  call.push_back(item_flag(attr::title_also_note, 1));
  call.push_back(item_i32(attr::separator, -1));
  call.push_back(handle_item(attr::text, yolout_handle(d, text)));
  // Only the first character of the justification counts, so "Right" is sent as 'R'.
  call.push_back(item_byte(attr::horizontal_justify, justify.empty() ? kDefaultJustify : justify.front()));
  return send(d->manager, sel::new_title, std::span<AttributeItem>(call));
}

Status yolout_note(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  if (d->table_open) return 0;
  std::string_view text, justify;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::text) text = item_as_text(it);
    if (it.id == attr::horizontal_justify) justify = item_as_text(it);
  });
  return send(d->manager, sel::note, handle_item(attr::text, yolout_handle(d, text)),
              item_byte(attr::horizontal_justify, justify.empty() ? kDefaultJustify : justify.front()));
}

Status yolout_add_output(Object* self, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  const Naming n = naming_of(count, items);
  if (d->output) {
    Status s = end_open_content(self, d);
    // If the open table had opened the output itself, table_end has already ended it and
    // output_explicit is 0, so this request does nothing; otherwise it ends the output an earlier
    // add_output made.
    if (!failed(s)) s = yolout_self(self, sel::end_output);
    if (failed(s)) return s;
  }
  const Status s = yolout_open_output(d, n.name, n.label);
  // From here table_end leaves the output open, so several tables can share it until end_output.
  if (!failed(s)) d->output_explicit = 1;
  return s;
}

Status yolout_end_output(Object* self, YoloutData* d, int32_t, int32_t, AttributeItem*) {
  if (!d->output_explicit) return 0;
  Status s = end_open_content(self, d);
  // The data object is terminated before its output ends, with delete_on_term 0 because the same
  // object is handed to the next output opened.
  if (!failed(s)) s = send(d->data, sel::term, item_i32(attr::delete_on_term, 0));
  if (!failed(s)) s = send(d->manager, sel::end_output, item_obj(attr::positional, d->output));
  if (failed(s)) return s;
  // Cleared only after every step succeeded; a failure above leaves both fields describing an
  // output that is still held.
  d->output = nullptr;
  d->output_explicit = 0;
  return s;
}

// Groups are a stack: each open_dir keeps its group, close_dir closes the
// innermost, so no group is lost or closed twice.
Status yolout_open_dir(Object*, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  if (d->table_open) return 0;
  if (!d->groups) d->groups = new (std::nothrow) std::vector<Object*>;
  if (!d->groups) return st::out_of_memory;
  const Naming n = naming_of(count, items);
  AttributeItem call[] = {item_obj_out(attr::result_object), item_text(attr::name, n.name),
                          item_text(attr::label, n.label)};
  const Status s = send(d->manager, sel::group_nested, std::span<AttributeItem>(call));
  if (failed(s)) return s;
  // A request that succeeds without returning a group adds nothing, which keeps null out of the
  // stack that close_dir deletes from.
  if (call[0].v.obj) d->groups->push_back(call[0].v.obj);
  d->group_depth = size32(d->groups->size());
  return s;
}

Status yolout_close_dir(Object*, YoloutData* d, int32_t, int32_t, AttributeItem*) {
  if (d->table_open || !d->groups || d->groups->empty()) return 0;
  const Status s = host_delete(d->groups->back());
  if (failed(s)) return s;
  // Popped only after the delete succeeded. With groups A and B open, a failed delete of B leaves
  // depth 2, and a good one leaves A at depth 1.
  d->groups->pop_back();
  d->group_depth = size32(d->groups->size());
  return s;
}

Status yolout_element(Object*, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items) {
  if (!d->manager) return 0;
  // count must be the real length of items, as it is not checked here.
  return send(d->manager, selector, std::span<AttributeItem>(items, static_cast<size_t>(count)));
}
