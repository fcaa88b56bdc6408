// The manager's group requests (yol/output/by_groups.h): by-groups with their
// output object and path levels, run groups, nested groups, and casts to the
// manager's dependents.
#include "yol/output/manager/by_groups.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/services/by_variables.h"
#include "host/stores/datasets.h"
#include "host/classes/dependents.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/manager/manager_data.h"

namespace {
// Turns group requests into levels of the output path, and by-groups also into rows of one data
// object per sequence. The methods at the end lend the manager's fields through link, mostly as
// addresses, so a request changes the manager itself; afterwards bygroup and group copy the
// procedure node to the current parent. The first by-group of a sequence makes the data object and
// its output, later ones add a row and, when there is a directory, a level, and end_sequence or
// bygroup_release closes both. Run and nested groups scan their items, flush pending work and only
// then choose a parent level. The suppression flag stops by-groups and casts but not run or nested
// groups.
constexpr int32_t kByLineMost = 256;    // the text column of a by-line given as text
constexpr int32_t kTextColumn = 20;     // counted text
constexpr int32_t kLevelText = 32;      // text width of a level of kind 1
constexpr int32_t kWideText = 256;      // kind 2
constexpr int32_t kMessages = 580;
constexpr int32_t kColumnTaken = 667;
constexpr int32_t kScalarKind = 3;
constexpr int32_t kScalarSize = 10;
constexpr char kByName[] = "_bygroup_";

// A counted-text record as producers build it: the length at byte 2, the
// address at byte 8.
struct CountedRecord {
  int16_t capacity;
  int16_t length;
  // Written out so that the address lands at byte 8: 2 + 2 + 4 bytes come before it, and with an
  // 8-byte pointer the record is the 16 bytes asserted below.
  int32_t pad;
  const char* text;
};
static_assert(sizeof(CountedRecord) == 16);

StringHandle text_handle(Object* strings, std::string_view s) {
  return yolstxt(strings, s.data(), size32(s.size()));
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// A text item: a counted text, or a string handle whose text is fetched.
std::string text_of(Object* strings, const AttributeItem& it) {
  if (it.type != ty::handle) return std::string(it.text_view());
  const char* t = nullptr;
  int32_t length = 0;
  // A null handle, a failed fetch and a null text all give an empty string, so callers get no
  // error from here and a by-line may simply be blank.
  if (!it.v.ptr || failed(yolgstr(strings, static_cast<StringHandle>(it.v.ptr), &t, &length)) || !t) return {};
  return std::string(t, static_cast<size_t>(length));
}

// One column per BY variable of the data set; a name already taken gets none.
Status by_variable_columns(ByGroupManager& m, Object* data, DsHandle set) {
  int32_t count = 0;
  // The first call passes no arrays and only learns the count; the second fills arrays of that
  // size. With a count of 0 the loop does not run and the data object gets no columns.
  if (Status s = xbyvinf(set, &count, nullptr, nullptr, 0); failed(s)) return s;
  std::vector<int32_t> numbers(static_cast<size_t>(count));
  std::vector<void*> values(static_cast<size_t>(count));
  if (Status s = xbyvinf(set, &count, numbers.data(), values.data(), count); failed(s)) return s;
  for (int32_t i = 0; i < count; ++i) {
    VariableDescriptor v{};
    // The variable number may be negative, so its sign is dropped before the lookup: both -3 and 3
    // ask for variable 3.
    if (Status s = xvname(set, std::abs(numbers[static_cast<size_t>(i)]), &v); failed(s)) return s;
    const std::string_view name(v.name ? v.name : "", static_cast<size_t>(std::max<int16_t>(v.name_length, 0)));
    StringHandle column = text_handle(m.string_manager, name);
    // The column keeps the address of the BY value as its source rather than text copied here.
    Status s = send(data, sel::new_col, item_ptr(attr::descriptor, &v), handle_item(attr::name, column),
                    item_ptr(attr::source, values[static_cast<size_t>(i)]));
    // This test must come before the general failure test. A taken name is only logged and the
    // loop goes on with the next variable; otherwise one duplicate would fail the whole start of
    // the sequence.
    if (status_is(s, bygroupstatus::column_taken)) {
      xpmlog(kMessages, kColumnTaken, {std::string(name)});
      continue;
    }
    if (failed(s)) return xprrlog(0, s);
  }
  return 0;
}

// The output object of a sequence of by-groups and its data object.
Status start_sequence(ByGroupManager& m, const AttributeItem& about, bool from_set) {
  ByGroupState& b = *m.state;
  StringHandle name = text_handle(m.string_manager, kByName);
  // The server hears of the sequence before any object is made. The result of this broadcast is
  // not looked at, so it cannot stop the by-groups.
  if (m.by_events && m.server) {
    AttributeItem manager = item_obj(attr::result_object, m.self);
    yolsm(m.server, sel::bygroup, 1, &manager, nullptr);
  }
  Object* data = nullptr;
  if (Status s = host_new_inst("yol", "data", &data, nullptr); failed(s)) return s;
  Status s = send(data, sel::set_attrs, item_i32(attr::every_row, 1), handle_item(attr::name, name));
  if (!failed(s)) {
    // The two sources of a by-group need different columns: a data set handle gives one per BY
    // variable, while a by-line given as text gets a single LABEL column of 256 characters at
    // offset 0.
    s = from_set ? by_variable_columns(m, data, static_cast<DsHandle>(about.v.i64))
                 : send(data, sel::new_col, item_i32(attr::value_type, kTextColumn),
                        item_i32(attr::length, kByLineMost), handle_item(attr::name, text_handle(m.string_manager, "LABEL")),
                        item_i32(attr::offset, 0),
                        handle_item(attr::template_name, text_handle(m.string_manager, "LABEL")));
  }
  // Columns are added before init, and a failure in any of these steps falls through to the one
  // delete below. The state has not been touched by then, so no pointer to the deleted object
  // stays behind.
  if (!failed(s)) s = send(data, sel::init);
  if (failed(s)) {
    host_delete(data);
    return s;
  }
  // Stored before the output is requested, so that when add_output fails the data object is still
  // owned by the state. start_group then puts rows into it, and the next start or the release
  // frees it.
  b.by_data = data;
  AttributeItem output = item_obj_out(attr::positional);
  s = send(m.self, sel::add_output, output, item_obj(attr::positional, data),
           handle_item(attr::view_name, text_handle(m.string_manager, "BY_VIEW")), item_flag(attr::view_flag, 1));
  if (failed(s) || !output.v.obj) {
    // The by-groups go on without an output object; the next start tries again.
    if (failed(s)) xprrlog(0, s);
    b.by_output = nullptr;
    return 0;
  }
  b.by_output = output.v.obj;
  return 0;
}

Status start_group(ByGroupManager& m, const AttributeItem& about) {
  ByGroupState& b = *m.state;
  // Only a label item carries the by-line itself; with another id the item's 64-bit value is used
  // as a data set handle.
  const bool from_set = about.id != attr::label;
  if (m.by_events) *m.page_pending = 1;
  // A missing output, not missing data, marks that no sequence is open. For the second and later
  // by-groups of a sequence this block is skipped and the same data object takes another row.
  if (!b.by_output) {
    if (b.by_data) {
      host_delete(b.by_data);  // an earlier start whose output could not be added
      b.by_data = nullptr;
    }
    if (Status s = start_sequence(m, about, from_set); failed(s)) return s;
  }
  // Counted only once the sequence stands, and not reset when it ends: after a sequence of three
  // by-groups the next one begins with ByGroup4.
  ++b.by_counter;
  char level[32];
  // The buffer holds the longest name: 7 letters, at most 20 characters for a 64-bit number and
  // the closing null make 28 of 32 bytes.
  const int n = std::snprintf(level, sizeof level, "ByGroup%ld", static_cast<long>(b.by_counter));
  std::string byline;
  if (from_set) {
    char text[kWideText * 4];
    int32_t length = 0;
    if (Status s = xbyline(static_cast<DsHandle>(about.v.i64), text, sizeof text, &length); failed(s)) return s;
    byline.assign(text, static_cast<size_t>(length));
  } else {
    byline = text_of(m.string_manager, about);
  }
  if (b.by_data) {
    // The record only points at the characters of byline, so the string must stay unchanged until
    // the put has returned.
    const CountedRecord row{static_cast<int16_t>(byline.size()), static_cast<int16_t>(byline.size()), 0,
                            byline.data()};
    if (Status s = send(b.by_data, sel::put, item_ptr(attr::source, const_cast<CountedRecord*>(&row)),
                        item_flag(attr::route, from_set ? 1 : 0));
        failed(s))
      return s;
  }
  // Without a directory the counter and the row have still been updated; only the path level is
  // left out.
  if (!*m.directory) return 0;
  // Each by-group replaces the one before at the same depth.
  OutputPathNode* parent = *m.by_level ? yolparp(*m.by_level) : *m.current_parent;
  Status s = send(*m.directory, sel::add, item_text(attr::name, std::string_view(level, static_cast<size_t>(n))),
                  item_text(attr::label, byline), item_ptr(attr::under_level, parent),
                  item_flag(attr::level_flag_1000, 1), item_i32(attr::level_kind, 1));
  if (failed(s)) return s;
  *m.by_level = *m.current_parent;
  return 0;
}

Status end_sequence(ByGroupManager& m) {
  ByGroupState& b = *m.state;
  if (!b.by_output) {
    bygroup_release(m.self, &b);  // a data object whose output could not be added
    return 0;
  }
  if (*m.directory && *m.by_level) {
    // The level is removed while by_output is still set. If this fails, the sequence stays open,
    // and a later end or the manager's own delete can still release its objects.
    if (Status s = send(*m.directory, sel::delete_, item_ptr(attr::level_out, *m.by_level)); failed(s)) return s;
    *m.by_level = nullptr;
  }
  if (Status s = bygroup_release(m.self, &b); failed(s)) return s;
  if (!m.by_events) return 0;
  return send(m.self, sel::changed, item_i32(attr::positional, sel::bygroup), item_i32(attr::aspect, sel::bygroup),
              item_i32(attr::reader_items, -1), item_obj(attr::function_state, m.self));
}

// What a `group` request asks for.
struct GroupLevel {
  const AttributeItem* name = nullptr;
  const AttributeItem* label = nullptr;
  StringHandle description = nullptr;
  int32_t kind = 0;
  int32_t width = 0;
  int32_t leaf = 0;
  bool has_number = false;
  double number = 0;
  int32_t page = 1;
  AttributeItem* result = nullptr;
  Object* scalars = nullptr;
};

// A flag item, or a string handle that means the flag and a description.
void kind_item(const AttributeItem& it, int32_t kind, int32_t width, GroupLevel* g) {
  const bool as_text = it.type == ty::handle;
  if (as_text) g->description = static_cast<StringHandle>(it.v.ptr);
  // A handle counts as a set flag whatever it holds, while a flag of 0 leaves kind and width as
  // they were. When both kinds are asked for, the later item wins.
  if (as_text || item_int(it)) {
    g->kind = kind;
    g->width = width;
  }
}

// Scans the items; false when a value comes without its key (no level then).
bool scan_group(ByGroupManager& m, Items in, GroupLevel* g, Status* status) {
  StringHandle key = nullptr;
  int32_t given_width = -1;
  // Iterates by reference because name, label and result keep the addresses of the caller's items;
  // with a copy they would point at a dead loop variable.
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::name: g->name = &it; break;
      case attr::label: g->label = &it; break;
      case attr::event_option_name: g->description = static_cast<StringHandle>(it.v.ptr); break;
      case attr::level_kind: kind_item(it, 1, kLevelText, g); break;
      case attr::wide_level: kind_item(it, 2, kWideText, g); break;
      case attr::max_length: given_width = item_int(it); break;
      case attr::leaf: g->leaf = item_int(it); break;
      case attr::scalar_name: key = static_cast<StringHandle>(it.v.ptr); break;
      case attr::scalar_value: {
        // The status stays 0 here, so group_request answers success without adding a level. A key
        // stays in force for later values until another scalar_name replaces it.
        if (!key) return false;
        // The collection is made at the first value only. From then on the caller of scan_group
        // has to free it when the scan returns false.
        if (!g->scalars) {
          AttributeItem placement = item_ptr(attr::task_context, m.task);
          AttributeItem extra[2] = {item_i32(attr::collection_kind, kScalarKind),
                                    item_i32(attr::collection_size, kScalarSize)};
          if (failed(*status = host_new_inst("Collection", "AssociativeArray", &g->scalars, &placement, 2, extra)))
            return false;
        }
        if (failed(*status = yoladvl(g->scalars, key, &it, true))) return false;
        break;
      }
      case attr::level_number: g->has_number = true, g->number = it.v.d; break;
      case attr::entire_page: g->page = item_int(it); break;
      case attr::result_object: g->result = &it; break;
      default: break;
    }
  }
  // Applied after the loop so that the order of items does not matter: a kind 1 flag with
  // max_length 40 gives width 40 either way round. A negative length keeps the width of the kind,
  // here 32.
  if (given_width >= 0) g->width = given_width;
  return true;
}
}  // namespace

// The output of the sequence is ended even when its data object cannot be:
// once made, an output object is always ended. A data object without an
// output is freed.
Status bygroup_release(Object* manager, ByGroupState* state) {
  Object* data = state->by_data;
  Object* output = state->by_output;
  // Both fields are emptied before anything is sent, so whatever fails below, the state holds no
  // pointer to a closed object and a second release finds nothing to do.
  state->by_data = nullptr;
  state->by_output = nullptr;
  if (!output) {
    if (data) host_delete(data);
    return 0;
  }
  const Status termed = data ? send(data, sel::term) : Status{0};
  const Status ended = send(manager, sel::end_output, item_obj(attr::positional, output));
  // Both requests are made, but one status goes back: the failure of term comes first, otherwise
  // the result of ending the output.
  return failed(termed) ? termed : ended;
}

Status bygroup_request(ByGroupManager& m, int32_t count, AttributeItem* items) {
  // The first item is read without further checks below, so an empty request is refused here.
  if (count < 1) return st::bad_item;
  ByGroupState& b = *m.state;
  if (items[0].id == attr::by_suppress) {
    // A nonzero value ends the request at once; 0 lifts the suppression and the request goes on to
    // its second item, if there is one.
    b.by_suppressed = item_int(items[0]);
    if (b.by_suppressed) return 0;
  }
  // End requests are ignored too while suppressed. A sequence open at that moment stays open until
  // a later end or until the manager is deleted.
  if (b.by_suppressed || count < 2) return 0;
  switch (item_int(items[1])) {
    case 1: return start_group(m, items[0]);
    case 0: return end_sequence(m);
    default: return 0;
  }
}

Status group_request(ByGroupManager& m, int32_t selector, int32_t count, AttributeItem* items) {
  GroupLevel g;
  Status s = 0;
  if (!scan_group(m, Items(count, items), &g, &s)) {
    if (g.scalars) host_delete(g.scalars);
    return failed(s) ? s : Status{0};
  }
  // The flush runs before the parent and the directory are read. Since m holds the addresses of
  // the manager's slots, the lines below see whatever the flush has changed in them.
  if (m.flush && failed(s = m.flush(m.self, m.manager_data))) {
    if (g.scalars) host_delete(g.scalars);
    return s;
  }
  const bool run = selector == sel::group;
  // A run group hangs beside the previous run group, under that one's parent; a nested group goes
  // under the current level. So two run groups in a row are siblings, and a nested group after
  // them lies inside the second.
  OutputPathNode* parent = run && *m.run_level ? yolparp(*m.run_level) : *m.current_parent;
  std::vector<AttributeItem> add = {
      g.name ? *g.name : item_text(attr::name, run ? "RUN" : "GROUP"),
      g.label ? *g.label : item_text(attr::label, ""),
      handle_item(attr::event_option_name, g.description),
      item_ptr(attr::under_level, parent),
      item_i32(attr::level_kind, g.kind),
      item_i32(attr::max_length, g.width),
      item_flag(attr::leaf, g.leaf)};
  add[0].id = attr::name;
  add[1].id = attr::label;
  if (g.scalars) add.push_back(item_obj(attr::owned, g.scalars));
  if (g.has_number) add.push_back(item_double(attr::scalar_value, g.number));
  if (!*m.directory) return 0;
  if (failed(s = send(*m.directory, sel::add, std::span(add)))) return s;
  if (run) *m.run_level = *m.current_parent;
  if (g.result) *g.result = item_obj(g.result->id, *m.directory);
  // The page is asked for by default, because page starts at 1 when no entire_page item comes.
  // Another value leaves the flag as it is and does not clear an earlier request.
  if (g.page == 1) *m.page_pending = 1;
  return 0;
}

Status bycast_request(ByGroupManager& m, int32_t count, AttributeItem* items) {
  if (m.state->by_suppressed || !host_has_dependents(m.self)) return 0;
  // The items go on unchanged under the selector changed, so dependents see a cast like another
  // change of the manager.
  return wobmth(m.self, nullptr, sel::changed, count, items);
}

// ---- The manager's methods ----

namespace {
Status manager_flush_for_group(Object* manager, void* data) {
  auto* d = static_cast<ManagerData*>(data);
  // A group may be the first thing a procedure asks for, so the manager is initialized here before
  // its flush.
  if (d->procedure_state <= 0)
    if (Status s = manager_init(manager, d); failed(s)) return s;
  return manager_flush(manager, d);
}

// The manager's fields the requests work on. The directory moves the
// procedure node; the current parent follows it.
ByGroupManager link(Object* self, ManagerData* d) {
  return ByGroupManager{self,
                        &d->by_state,
                        &d->by_level,
                        &d->run_level,
                        &d->procedure_node,
                        &d->page_pending,
                        d->by_events,
                        &d->directory,
                        d->string_manager,
                        self->pool ? self->pool->owner : nullptr,
                        manager_server(d),
                        manager_flush_for_group,
                        d};
}
}  // namespace

YOL_METHOD(manager_bygroup) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  ByGroupManager m = link(self, d);
  s = bygroup_request(m, count, items);
  // Done even when the request failed, since the directory may already have moved the node. A null
  // node leaves the current parent alone.
  if (d->procedure_node) d->current_parent = d->procedure_node;
  return s;
}

YOL_METHOD(manager_group) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  ByGroupManager m = link(self, d);
  s = group_request(m, selector, count, items);
  if (d->procedure_node) d->current_parent = d->procedure_node;
  return s;
}

YOL_METHOD(manager_bycast) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self);
  // Unlike the two methods above, this one does not ask manager_forwarded: casts go to this
  // manager's own dependents.
  ByGroupManager m = link(self, d);
  return bycast_request(m, count, items);
}
