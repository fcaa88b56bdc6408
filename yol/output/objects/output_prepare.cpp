// YOL.OUTPUT's requests besides its life: preparing (422) and refreshing (428)
// its interface record, notes, forcing the end of its data, the output trace
// lines, scalars and the document path.
#include <cstring>
#include <string>
#include <vector>

#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/output/objects/document_path.h"
#include "yol/output/objects/graph_template.h"
#include "yol/output/objects/output_object.h"
#include "yol/strings/quote_me.h"

namespace {
// Turns an output's own fields into the interface record the destinations read, and answers the
// later requests on the same OutputData. On add_output, prepare finds the template, collects scope
// objects, lets the template export labels, adds the output's path level and fills the record. The
// order counts: the scopes are read from the path above before the output's own node replaces it,
// and the new level takes the labels and flag the export left. The other methods use those fields
// for notes, scalars, trace lines and the document path. Forcing ends the data object first, then
// the output itself.
OutputData* data(Object* self, const ClassRecord* context) { return data_of<OutputData>(self, context); }

constexpr int16_t kNoteGrowth = 5;
constexpr int32_t kAnswerRecordSize = 16;
constexpr uint8_t kPathFlagBit = 0x10;
constexpr int32_t kNameModeOutput = 4;

// Answers -1 for a missing data object, a failed request or a nonzero item status, so a caller can
// tell "no value" from a stored count of 0.
int32_t data_value(Object* data_object) {
  if (!data_object) return -1;
  AttributeItem it = item_of(attr::rows_stored, ty::i32);
  if (failed(send(data_object, sel::get_attrs, it)) || it.status != 0) return -1;
  return it.v.i32;
}

// The name must be one the string store accepts as an output name.
bool name_accepted(Object* self, OutputData* d) {
  if (!d->name) return false;
  // The check works on a local copy of the handle and an empty local registry, and registers
  // nothing, so d->name stays as it was whatever the call does to its arguments.
  StringHandle copy = d->name;
  NameNode* registry = nullptr;
  return !failed(yoluniq(d->string_manager, self->pool, &registry, &copy, kPathNameMax, kNameModeOutput,
                         uniqueness::no_register)) &&
         copy;
}

Status make_attribute_set(Object* self, OutputData* d) {
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, 31),
                                   item_i32(attr::collection_size, 20)};
  Status s = host_new_inst("Collection", "AssociativeArray", &d->attribute_set, &placement, 3, options);
  // The ownership mark is set only once the set exists; a set that was already there when
  // restore_template ran never gets it.
  if (!failed(s)) d->own_attribute_set = 1;
  return s;
}

// The template by name along the template path. Restored templates belong to
// the attribute set's cache, so they live in its pool, not in this object's.
Status restore_template(Object* self, OutputData* d) {
  // A template object already held wins over the name, and an output without a template name is no
  // failure. swap_graph_template relies on this test and clears templ first to force a new
  // restore.
  if (d->templ || !d->template_name) return 0;
  // This comes before a missing set is made, so only a set that was already there receives the
  // name, paired with a null object. The answer is not looked at: the restore goes on either way.
  if (d->attribute_set && d->add_name_to_set) {
    AttributeItem add[] = {item_i64(0, static_cast<int64_t>(reinterpret_cast<intptr_t>(d->template_name))),
                           item_obj(0, nullptr)};
    send(d->attribute_set, sel::add, std::span<AttributeItem>(add));
  }
  if (!d->attribute_set) {
    if (Status s = make_attribute_set(self, d); failed(s)) return s;
  }
  SessionControlBlock* b = d->base.session;
  if (!b || !b->path_manager) return st::class_not_found;
  AttributeItem name = item_of(0, ty::handle);
  name.v.ptr = d->template_name;
  // The items are positional: the name, its string manager, the attribute set, then the place for
  // the restored object. That is why the result is picked up from restore[3] below.
  AttributeItem restore[] = {name, item_obj(0, d->string_manager), item_obj(0, d->attribute_set),
                             item_obj_out(0), item_ptr(attr::pool, d->attribute_set->pool)};
  Status s = send(b->path_manager, sel::restore, std::span<AttributeItem>(restore));
  if (restore[3].type == ty::object) d->templ = restore[3].v.obj;
  return s;
}

Status build_scopes(Object* self, OutputData* d) {
  // A count of -1 means not built yet. Any other value, 0 included, is a finished result and is
  // kept, so the list does not follow later changes of scalars or path.
  if (d->scope_count != -1) return 0;
  std::vector<Object*> scopes;
  if (Object* data_object = d->data.object) {
    AttributeItem it = item_of(attr::owned, ty::object);
    if (!failed(send(data_object, sel::get_attrs, it)) && it.status == 0 && it.v.obj) scopes.push_back(it.v.obj);
  }
  if (Object* scalars = d->scalars) scopes.push_back(scalars);
  // The list runs from the nearest scope outwards: the data object's, the output's scalars, then
  // the path from the current node up through its parents. Nodes that own no object add nothing.
  for (OutputPathNode* n = d->node; n; n = n->parent)
    if (n->owned) scopes.push_back(n->owned);
  d->scope_count = size32(scopes.size());
  if (scopes.empty()) return 0;
  d->scopes = static_cast<Object**>(pool_alloc(self->pool, static_cast<int64_t>(scopes.size() * sizeof(Object*))));
  if (!d->scopes) {
    // Back to "not built", so that a later call tries again and the count never stands without its
    // array.
    d->scope_count = -1;
    return st::out_of_memory;
  }
  std::memcpy(d->scopes, scopes.data(), scopes.size() * sizeof(Object*));
  return 0;
}

Status export_from_template(OutputData* d) {
  if (!d->templ) {
    // Without a template the flag is 0 only for a path label that was given and is empty. A given
    // label "Means" has length 5 and yields 1; a label not marked as given yields 1 whatever its
    // text.
    d->path_flag = d->path_label_given && yolslen(d->path_label) == 0 ? 0 : 1;
    return 0;
  }
  uint8_t answer[kAnswerRecordSize] = {};
  AttributeItem sources = item_of(0, 26);
  // The scopes travel as a counted array: the number of pointers in the length, the array itself
  // in the pointer part. A count below 0 is sent as 0.
  sources.v.counted.len = static_cast<uint16_t>(d->scope_count > 0 ? d->scope_count : 0);
  sources.p.ptr = d->scopes;
  AttributeItem items[] = {sources, item_ptr(0, answer), item_of(attr::label, ty::handle),
                           item_of(attr::third_text, ty::handle)};
  Status s = send(d->templ, sel::export_interface, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  if (items[2].status == 0 && items[2].v.ptr) d->label = static_cast<StringHandle>(items[2].v.ptr);
  // Three cases for the template's path label. A positive status or a null handle means it has
  // none, and the output's label fills in if no path label is set. Status 0 with a handle replaces
  // the path label and marks it as given. A negative status changes nothing.
  if (items[3].status > 0 || (items[3].status == 0 && !items[3].v.ptr)) {
    if (!d->path_label) d->path_label = d->label;
  } else if (items[3].status == 0) {
    d->path_label = static_cast<StringHandle>(items[3].v.ptr);
    d->path_label_given = 1;
  }
  // Must follow the label choice above, since a path label may just have been filled in. With one
  // present, bit 0x10 of answer byte 7 decides: 0x30 gives 1, 0x20 gives 0. Without one the flag
  // is 0.
  d->path_flag = d->path_label ? ((answer[7] & kPathFlagBit) ? 1 : 0) : 0;
  return 0;
}

Status add_path_level(OutputData* d) {
  // An output kept out of the path must not hold on to the parent's node: output_document_path and
  // rendered_path take a null node to mean that there is no path.
  if (!d->directory || d->no_path) {
    d->node = nullptr;
    return 0;
  }
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = d->name;
  AttributeItem label = item_of(attr::label, ty::handle);
  label.v.ptr = d->path_label ? d->path_label : d->label;
  // The first item works both ways: it carries the current node in and the output's own node out.
  // After the call d->node is one level deeper, which is why rendered_path starts from its parent.
  AttributeItem add[] = {item_ptr(attr::level_out, d->node),     name,
                         label,                                  item_flag(attr::dir_leaf, 1),
                         item_flag(attr::path_node_flag, 1),      item_flag(attr::contents_flag, d->path_flag),
                         item_i32(attr::ordinal, 2),             item_flag(attr::under_group, d->manager_under_group),
                         item_flag(attr::route, d->route)};
  Status s = send(d->directory, sel::add, std::span<AttributeItem>(add));
  if (failed(s)) return s;
  d->node = static_cast<OutputPathNode*>(add[0].v.ptr);
  d->own_node = 1;
  return s;
}

// A statistical graph template, while the graph document is open, is kept
// aside: the output is stored as a table in the internal document only, and
// the manager draws the graph from that table when the output ends. An
// output routed with -1 is such a graph already and keeps its template.
Status swap_graph_template(Object* self, OutputData* d, Object* manager, Status* restored) {
  if (!d->templ || d->route == -1 || !yol_graph_document_open(d->base.session) || !yol_is_statgraph(d->templ))
    return 0;
  const StringHandle table =
      yolstxt(d->string_manager, kGraphTableTemplate, static_cast<int32_t>(sizeof kGraphTableTemplate - 1));
  // The table name is made before any field changes, so running out of memory here leaves the
  // graph template in place.
  if (!table) return st::out_of_memory;
  d->graph_template = d->templ;
  d->graph_template_name = d->template_name;
  d->templ = nullptr;
  d->template_name = table;
  *restored = restore_template(self, d);
  // The route is set before add_path_level runs, which passes it on with the new level. The
  // restore's status goes to the caller through restored and does not stop the change of
  // destination.
  d->route = 1;
  return manager ? send(manager, sel::dest, item_text(attr::query_name, "INTERNAL_DOCUMENT")) : 0;
}

Status prepare(Object* self, OutputData* d, OutputInterface* out, Object* manager) {
  const int32_t value = data_value(d->data.object);
  if (!name_accepted(self, d)) return outstatus::no_name;
  d->data_at_add = value;
  // A failed restore does not end the preparation: the remaining steps still run and the interface
  // record is filled. The restore's status is answered only at the very end, while a failure in
  // one of those steps returns at once with the record unfilled.
  Status restored = restore_template(self, d);
  Status s = swap_graph_template(self, d, manager, &restored);
  if (!failed(s)) s = build_scopes(self, d);
  if (!failed(s)) s = export_from_template(d);
  if (!failed(s)) s = add_path_level(d);
  if (failed(s)) return s;
  output_fill_interface(self, out);
  return failed(restored) ? restored : s;
}

// The first byte of a justification item, upper-cased.
char justification(const AttributeItem& it) {
  // Only the first letter counts, so the text "center" gives 'C', as does the character code 99
  // ('c'). An empty text gives a zero byte, which matches no justification.
  if (it.type == ty::text) return it.v.counted.len > 0 ? upper_char(it.p.text[0]) : '\0';
  return upper_char(static_cast<char>(item_int(it)));
}

// "C" (centred) is not a note justification: such a note is aligned as "A".
void centred_to_a(AttributeItem& it) {
  if (justification(it) != 'C') return;
  if (it.type == ty::text) it = item_text(it.id, "A");
  else it.v.b = 'A';
}

Status append_note(Object* self, OutputNoteList& list, Object* note) {
  if (list.count == list.capacity) {
    // The list grows by five: from capacity 0 the first note makes room for 5, and the sixth,
    // finding count 5 equal to capacity 5, makes room for 10.
    const int16_t capacity = static_cast<int16_t>(list.capacity + kNoteGrowth);
    auto* grown = static_cast<Object**>(pool_alloc(self->pool, static_cast<int64_t>(capacity) * sizeof(Object*)));
    if (!grown) return st::out_of_memory;
    // The old array is copied before it is freed, and a failed allocation returns before either,
    // so the list and its notes stay intact.
    if (list.count > 0) std::memcpy(grown, list.notes, static_cast<size_t>(list.count) * sizeof(Object*));
    if (list.notes) pool_free(self->pool, list.notes);
    list.notes = grown;
    list.capacity = capacity;
  }
  list.notes[list.count++] = note;
  return 0;
}

Status new_note(Object* self, OutputData* d, const AttributeItem& it, Object** note) {
  *note = nullptr;
  // A note handed over as an object is used as it is. Otherwise a title object is made in this
  // object's pool, and the class found for it is kept in title_class for the next note.
  if (it.type == ty::object) {
    *note = it.v.obj;
    return 0;
  }
  if (!d->title_class) {
    if (Status s = host_find_class("template", "title", &d->title_class); failed(s)) return s;
  }
  AttributeItem make[] = {item_obj_out(attr::result_object), item_ptr(attr::pool, self->pool)};
  Status s = call_fixed(d->title_class->class_object, d->title_class, sel::new_, 2, make);
  if (failed(s)) return s;
  *note = make[0].v.obj;
  AttributeItem text = item_of(attr::text, ty::handle);
  text.v.ptr = it.type == ty::handle ? it.v.ptr
                                     : yolstxt(d->string_manager, it.p.text, static_cast<int32_t>(it.v.counted.len));
  s = send(*note, sel::set_attrs, text);
  // A title that could not take its text is deleted here and the result is null, so the caller has
  // nothing to clean up when this fails.
  if (failed(s)) {
    host_delete(*note);
    *note = nullptr;
  }
  return s;
}

Status add_one_note(Object* self, OutputData* d, AttributeItem& it) {
  switch (it.id) {
    // The cases fall through on purpose: a horizontal justification is renamed to a text
    // alignment, then "C" becomes "A", then the item goes to the last note. A note_extra item
    // enters at the end and is sent unchanged.
    case attr::horizontal_justify:
      it.id = attr::text_align;
      [[fallthrough]];
    case attr::text_align:
      centred_to_a(it);
      [[fallthrough]];
    case attr::note_extra:
      // Attributes apply to the note added last, so they must come after it in the item list.
      // last_note outlives the call, so a later request can still style that note; before the
      // first note such items are ignored.
      return d->last_note ? send(d->last_note, sel::set_attrs, std::span<AttributeItem>(&it, 1)) : 0;
    case attr::first_notes:
    case attr::second_notes: {
      Object* note = nullptr;
      if (Status s = new_note(self, d, it, &note); failed(s)) return s;
      AttributeItem name = item_of(attr::name, ty::handle);
      name.v.ptr = d->note_name;
      Status s = send(note, sel::set_attrs, name, item_flag(attr::entire_page, 0), item_flag(attr::note_flag, 1));
      if (!failed(s)) s = append_note(self, it.id == attr::first_notes ? d->first_notes : d->second_notes, note);
      if (failed(s)) {
        // Only a note made here is deleted on failure. One that came in as an object still belongs
        // to the caller.
        if (it.type != ty::object) host_delete(note);
        return s;
      }
      d->last_note = note;
      return 0;
    }
    default: return 0;
  }
}

// The trace lines' quoting of a name: as it stands when it is a plain name,
// else as a name literal.
std::string shown_name(std::string text, int32_t mode) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (mode == 3 && output_path_plain_name(text.data(), size32(text.size()))) return text;
  if (mode == 2 && !text.empty() && text.front() != ' ' && text.back() != ' ') return text;
  std::string quoted = text;
  // Room for doubling every character plus four more: a text of 3 gets 10 bytes. The result is
  // then cut to the length quote_me returns, and a negative answer falls back to the unquoted
  // text.
  quoted.resize(text.size() * 2 + 4);
  const int32_t n = quote_me(quoted.data(), size32(text.size()), mode, 0,
                             size32(quoted.size()));
  if (n < 0) return text;
  quoted.resize(static_cast<size_t>(n));
  return quoted;
}

std::string text_of(OutputData* d, StringHandle h) { return h ? yolgstr_copy(d->string_manager, h) : std::string(); }

StringHandle data_handle(Object* data_object, int16_t id) {
  if (!data_object) return nullptr;
  AttributeItem it = item_of(id, ty::handle);
  if (failed(send(data_object, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<StringHandle>(it.v.ptr);
}

std::string rendered_path(Object* self, OutputData* d, uint32_t trace_mask) {
  char* text = nullptr;
  int32_t length = 0;
  const int32_t form = trace_mask & trace::generic_names ? pathform::labels : pathform::names;
  // The levels above the object's own: a leaf hangs below the current path.
  OutputPathNode* above = d->node ? d->node->parent : nullptr;
  // An output directly at the top has no parent, so the path is empty and output_info shows the
  // name alone.
  if (!above || failed(yolforp(above, self->pool, form, '.', 0, nullptr, &text, &length)) || !text) return {};
  std::string path(text, static_cast<size_t>(length));
  // The text was allocated from this object's pool, so it goes back there once the string holds
  // its own copy.
  pool_free(self->pool, text);
  return path;
}
}  // namespace

YOL_METHOD(output_prepare) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  auto* out = static_cast<OutputInterface*>(items[0].v.ptr);
  // The manager is optional. Without one, a graph template is still swapped, but no destination is
  // switched.
  if (selector == sel::add_output) return prepare(self, d, out, count > 1 && items[1].type == ty::object ? items[1].v.obj : nullptr);
  // The refresh reads the stored row count again and leaves data_at_add alone, so the two fields
  // hold the counts from before and after.
  d->data_at_end = data_value(d->data.object);
  output_fill_interface(self, out);
  return 0;
}

YOL_METHOD(output_add_note) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  // Items are taken in order and the first failure ends the call; notes added before it stay in
  // their lists.
  for (AttributeItem& it : Items(count, items))
    if (Status s = add_one_note(self, d, it); failed(s)) return s;
  return 0;
}

// Ends what the procedure left open: the data object is terminated (a data
// class that has no request 530 answers that it has none, which changes
// nothing) and the manager ends the output.
YOL_METHOD(output_force) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  Object* manager = count > 0 ? items[0].v.obj : nullptr;
  Object* data_object = d->data.object;
  if (!data_object) return 0;
  AttributeItem progress = item_of(attr::progress, ty::i32);
  const Status read = send(data_object, sel::get_attrs, progress);
  Status term = 0;
  // Progress 3 skips both calls, as does a progress that cannot be read. The termination's status
  // is kept and answered only after the manager has ended the output, so a failed termination does
  // not leave the output open.
  if (!failed(read) && progress.status == 0 && progress.v.i32 != 3) {
    send(data_object, sel::dirf, item_ptr(0, nullptr));
    term = send(data_object, sel::term, item_i32(attr::group_end_second, 1));
  }
  trace.exit();  // the end deletes this object
  const Status ended = manager ? send(manager, sel::end_output, item_obj(0, self)) : 0;
  // Only local values may be used from here on, because self and d may be gone.
  return failed(term) ? term : ended;
}

YOL_METHOD(output_info) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  if (d->no_path) return 0;
  const uint32_t mask = d->base.trace ? *d->base.trace : 0;
  const int32_t kinds = count > 0 ? item_int(items[0]) : 0;
  xpmout(580, kinds != 0 ? 118 : 744);
  const std::string name = text_of(d, d->name);
  xpmout(580, 119, {shown_name(name, 3)});
  // The same choice as in add_path_level: the path label, or the label when there is none, so the
  // trace shows what the path level was given.
  const StringHandle shown_label = d->path_label ? d->path_label : d->label;
  xpmout(580, 120, {shown_name(text_of(d, shown_label), 2)});
  if (d->template_name) xpmout(580, 121, {text_of(d, d->template_name)});
  Object* data_object = d->data.object;
  const std::string data_name = text_of(d, data_handle(data_object, attr::name));
  // The data object's name gets a line only when it adds something. The raw texts are compared,
  // before trailing blanks are cut or quotes added.
  if (!data_name.empty() && data_name != name) xpmout(580, 122, {shown_name(data_name, 3)});
  StringHandle data_label = data_handle(data_object, attr::third_text);
  if (!data_label) data_label = data_handle(data_object, attr::label);
  const std::string data_label_text = text_of(d, data_label);
  if (!data_label_text.empty() && data_label_text != text_of(d, shown_label))
    xpmout(580, 123, {shown_name(data_label_text, 2)});
  const std::string path = rendered_path(self, d, mask);
  // With path "A.B" and name "C" the line shows "A.B.C"; the name is quoted by itself, so the
  // separating dot stays outside the quotes.
  xpmout(580, 125, {path.empty() ? shown_name(name, 3) : path + "." + shown_name(name, 3)});
  if (mask & trace::labels) xpmout(580, 126, {shown_name(text_of(d, shown_label), 2)});
  xpmout(580, 128);
  return 0;
}

YOL_METHOD(output_print_scalars) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  Object* target = count > 0 ? items[0].v.obj : nullptr;
  Object* scalars = d->scalars;
  AttributeItem entries = item_of(attr::element_count, ty::i32);
  if (scalars && target && !failed(send(scalars, sel::get_attrs, entries)) && entries.v.i32 > 0) {
    AttributeItem made = item_obj_out(0);
    if (!failed(send(scalars, sel::new_iter, made)) && made.v.obj) {
      Object* iterator = made.v.obj;
      // The body reads the current entry before it asks for the next, so it needs at least one
      // entry; the count test above ensures that.
      for (bool more = true; more;) {
        AttributeItem key = item_of(attr::current_key, ty::handle);
        AttributeItem value = item_of(attr::current_value, 0);
        // Entries whose value is a 64-bit word, an object or a pointer are passed over, and so are
        // those that cannot be read; the loop still moves on to the next.
        if (!failed(send(iterator, sel::get_attrs, key)) && !failed(send(iterator, sel::get_attrs, value)) &&
            value.type != ty::v64 && value.type != ty::object && value.type != ty::pointer) {
          AttributeItem label = item_of(attr::label, ty::handle);
          label.v.ptr = key.v.ptr;
          value.id = attr::scalar_value;
          send(target, sel::add, label, value);
        }
        more = send(iterator, sel::next) == 0;  // positive at the end
      }
      host_delete(iterator);
    }
    // Sent after the scalars, and also when no iterator could be made, but not when the output has
    // no scalars.
    send(target, sel::add, item_text(attr::label, "Output"), item_i32(attr::print_group, 2));
  }
  // The data object prints its own scalars whether or not the output had any, and it receives only
  // the first item.
  return d->data.object ? send(d->data.object, sel::print_scalars, std::span<AttributeItem>(items, count > 0 ? 1 : 0))
                        : 0;
}

// The scalars of the array's "_OUTPUT_" entry become the object's own: they
// are copied into a collection the object owns, so that neither owner frees
// what the other still holds. No such entry clears the object's scalars.
YOL_METHOD(output_override_scalars) {
  TraceGuard trace(self, context, selector);
  OutputData* d = data(self, context);
  Object* source = count > 0 ? items[0].v.obj : nullptr;
  if (!source) return st::bad_item;
  AttributeItem get[2] = {item_of(0, ty::handle), item_obj_out(0)};
  get[0].v.ptr = yolstxt(d->string_manager, "_OUTPUT_", 8);
  Status s = send(source, sel::get, std::span<AttributeItem>(get));
  // Only "absent" counts as a normal answer. Any other failure returns before the old scalars are
  // deleted.
  if (failed(s) && !status_is(s, st::assoc_absent)) return s;
  if (d->scalars) host_delete(d->scalars);
  // Cleared right after the delete, so that no return below leaves a pointer to the deleted
  // collection.
  d->scalars = nullptr;
  if (!failed(s) && get[1].v.obj) {
    if (s = output_make_scalars(self, d); failed(s)) return s;
    if (s = send(get[1].v.obj, sel::copy_into, item_obj(0, d->scalars)); failed(s)) return s;
  }
  // The data object gets the same array, even when it had no "_OUTPUT_" entry. One item is certain
  // here, as source came from it.
  return d->data.object ? send(d->data.object, sel::override_scalars, std::span<AttributeItem>(items, 1)) : 0;
}

// Accessor 784: the document path, only while a graph document is open; null
// otherwise.
YOL_METHOD(output_document_path) {
  (void)selector;
  (void)count;
  OutputData* d = data(self, context);
  AttributeItem& it = items[0];
  // The answer is set to a null handle first, so the early returns below leave a valid empty
  // result. The caller must supply one item.
  it = item_of(attr::document_path, ty::handle);
  if (!d->node) return 0;
  Status s = 0;
  const std::string name = d->name ? yolgstr_copy(d->string_manager, d->name, &s) : std::string();
  if (failed(s)) return s;
  StringHandle path = nullptr;
  s = yol_document_path(yolggcb(nullptr), d->node, name, d->string_manager, host_current_context(), self->pool, &path);
  it.v.ptr = path;
  return s;
}
