// What every data set of the destination shares: it is opened in the task's
// sub-context "__YOL_DS", it begins with the common variables (_Proc_, _Run_,
// one per path level that carries a value), and it is announced to the
// server once per output-path level.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "host/formats/format_values.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/parsing/names.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace {
// An array rather than a pointer, so that sizeof less one gives the name's length without its
// terminator.
constexpr char kSubContext[] = "__YOL_DS";
constexpr int32_t kEventDataSet = 6;
// Text areas of a path level in bytes: push_level takes the long one for a level whose value is
// its label, else the short one.
constexpr int32_t kShortText = 32;
constexpr int32_t kLongText = 256;

// Returns a copy of the message. A failed read gives an empty string, so a variable then gets an
// empty label and is still defined.
std::string message_text(int32_t number) {
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(wkread(dsmsg::table, number, &text, &length)) || !text) return {};
  return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

// The descriptor points at the name and does not copy it: the caller's text must stay alive and
// unchanged until the descriptor has been used. xvnamei comes first because the fields are set on
// top of what it prepares.
VariableDescriptor descriptor(std::string_view name, int8_t type, int32_t length) {
  VariableDescriptor v;
  xvnamei(&v);
  v.name = name.data();
  v.name_length = static_cast<int16_t>(name.size());
  v.type = type;
  v.length = length;
  return v;
}

// A path level's record: the level's value and its text area.
PathRecord* new_record(Object* adapter, int32_t area) {
  // Record and text area are one allocation, so the single pool_free in pop_level releases both.
  auto* p = static_cast<PathRecord*>(pool_alloc(adapter->pool, static_cast<int64_t>(sizeof(PathRecord)) + area));
  if (!p) return nullptr;
  // The cleared name length is what marks a level as unnamed; same_name and define_level both
  // depend on it.
  std::memset(p, 0, sizeof(PathRecord) + static_cast<size_t>(area));
  p->text = reinterpret_cast<char*>(p + 1);
  return p;
}

// The area of a record is the variable's own length, never padded past it.
PathRecord* copy_record(Object* adapter, const PathRecord* from) {
  PathRecord* p = new_record(adapter, std::max<int32_t>(from->length, 0));
  if (!p) return nullptr;
  // The assignment below overwrites this pointer with the source's, so it is saved here and put
  // back afterwards. Otherwise the copy would share the level's text, which is freed with the
  // level.
  char* text = p->text;
  *p = *from;
  p->text = text;
  // The copy joins the request's own list and must not stay linked to the adapter's levels.
  p->next = p->previous = nullptr;
  std::memcpy(p->text, from->text, static_cast<size_t>(std::max<int16_t>(from->length, 0)));
  return p;
}

// Unnamed records match by depth, named ones by the bytes of their names; a named and an unnamed
// record do not match.
bool same_name(const PathRecord* a, const PathRecord* b) {
  if (a->name_length == 0 || b->name_length == 0) return a->name_length == b->name_length && a->level == b->level;
  return a->name_length == b->name_length && std::memcmp(a->name, b->name, static_cast<size_t>(a->name_length)) == 0;
}

// A copy takes the level's value, or the empty value when the level has none of its kind.
void refresh(PathRecord* copy, const PathRecord* level) {
  // The values are changed in place because define_level bound their addresses to the data set. A
  // null level, or one of the other kind, gives a missing number or blanks.
  if (copy->numeric) {
    copy->number = level && level->numeric ? level->number : host_missing_value('.');
    return;
  }
  // Blanks go in first, so a shorter value leaves no rest of the old one: "East" in a copy of
  // length 8 is followed by four blanks. A longer value is cut to the copy's length.
  std::memset(copy->text, ' ', static_cast<size_t>(copy->length));
  if (level && !level->numeric)
    std::memcpy(copy->text, level->text, static_cast<size_t>(std::min(copy->length, level->length)));
}

// A request can hold several copies of one level that differ in kind or length, so the search does
// not stop at the first match.
void refresh_every_request(DsOdaData* d, const PathRecord* record, bool reset) {
  for (DataSetRequest* r = d->open_chain; r; r = r->next)
    for (PathRecord* c = r->copies; c; c = c->next)
      if (same_name(c, record)) refresh(c, reset ? nullptr : record);
}

// Adds a record at the top of the level list, which runs from bottom, the outermost level, to top,
// the innermost.
Status push_level(Object* adapter, const OutputPathNode* level) {
  DsOdaData* d = ds_oda(adapter);
  const bool long_label = level->flags & dspath::label_value;
  const int32_t area = long_label ? kLongText : kShortText;
  PathRecord* p = new_record(adapter, area);
  if (!p) return st::out_of_memory;
  // A level names no variable of its own here: each record is named by its
  // depth (_Group<n>_) and holds the level's name, or its label.
  const std::string_view name(output_path_name(level), static_cast<size_t>(std::max(level->name_length, 0)));
  // A numeric level keeps length 0, and its text area is not used.
  if (level->flags & dspath::numeric) {
    p->numeric = 1;
    p->number = level->stamp;
  } else {
    std::string_view text = name;
    if (long_label && level->label_length > 0)
      text = std::string_view(output_path_label(level), static_cast<size_t>(level->label_length));
    // The length is at least 1 and at most the area: an empty name becomes one blank, and a name
    // of 40 characters is cut to 32.
    p->length = static_cast<int16_t>(std::min<size_t>(text.size() ? text.size() : 1, static_cast<size_t>(area)));
    std::memset(p->text, ' ', static_cast<size_t>(p->length));
    std::memcpy(p->text, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(p->length)));
  }
  p->previous = d->top;
  if (d->top) d->top->next = p;
  else d->bottom = p;
  d->top = p;
  // The depth must be set before the refresh below, since same_name finds the copies of an unnamed
  // level by it.
  p->level = ++d->levels;
  refresh_every_request(d, p, false);
  return 0;
}

void pop_level(Object* adapter) {
  DsOdaData* d = ds_oda(adapter);
  PathRecord* top = d->top;
  if (!top) return;
  // The copies are emptied while the record still exists, because it is needed to find them. They
  // stay with their requests, whose data sets are bound to them.
  refresh_every_request(d, top, true);
  d->top = top->previous;
  if (d->top) d->top->next = nullptr;
  else d->bottom = nullptr;
  // The record is about to be freed, so the BY position must not go on pointing at it.
  if (d->by_position == top) d->by_position = nullptr;
  --d->levels;
  pool_free(adapter->pool, top);
}

// The request's copy of a level, made when it has none.
Status copy_for(Object* adapter, DataSetRequest* r, const PathRecord* level, PathRecord** out) {
  // Ends up as the tail of the list, so that a new copy is appended and the order of the copies is
  // kept.
  PathRecord* last = nullptr;
  for (PathRecord* c = r->copies; c; c = c->next) {
    last = c;
    // Kind and length must agree too, as a variable is defined with both. A level 1 text of length
    // 5 and a later one of length 7 get separate copies.
    if (same_name(c, level) && c->numeric == level->numeric && c->length == level->length) {
      *out = c;
      return 0;
    }
  }
  PathRecord* c = copy_record(adapter, level);
  if (!c) return st::out_of_memory;
  (last ? last->next : r->copies) = c;
  *out = c;
  return 0;
}

Status define_level(DataSetRequest* r, DsVarList* list, PathRecord* c) {
  std::string name(c->name, static_cast<size_t>(c->name_length));
  // An unnamed level is called after its depth: level 2 gives _Group2_.
  if (name.empty()) name = "_Group" + std::to_string(c->level) + "_";
  name = znamfix(zname_option_mode(), name).substr(0, 32);
  const VariableDescriptor v = c->numeric ? descriptor(name, ds_type::numeric, 8)
                                          : descriptor(name, ds_type::character, std::max<int16_t>(c->length, 1));
  // Binds the request's copy, not the level's record, since pop_level frees the record while the
  // data set may still be open.
  void* where = c->numeric ? static_cast<void*>(&c->number) : static_cast<void*>(c->text);
  return xvxputd(r->handle, list, &v, dsface::bind_address, reinterpret_cast<uintptr_t>(where),
                 c->numeric ? 8 : std::max<int16_t>(c->length, 1), 0);
}

// The number of variables defined here must agree with run_variables in ds_common_variables: two
// for persist::proc, one for persist::run, none for persist::none.
Status define_run_variables(DsOdaData* d, DataSetRequest* r, DsVarList* list) {
  const int32_t mode = r->entry ? r->entry->persist : persist::none;
  Status s = 0;
  if (mode == persist::proc) {
    const std::string label = message_text(dsmsg::proc_label);
    VariableDescriptor v = descriptor("_Proc_", ds_type::character, 8);
    v.label = label.data();
    v.label_length = static_cast<int16_t>(label.size());
    // Bound directly to the adapter's field, as _Run_ is below, so the requests share one value
    // and the adapter data must outlive the bindings.
    s = xvxputd(r->handle, list, &v, dsface::bind_address, reinterpret_cast<uintptr_t>(d->procedure), 8, 0);
  }
  if (!failed(s) && mode != persist::none) {
    const std::string label = message_text(dsmsg::run_label);
    VariableDescriptor v = descriptor("_Run_", ds_type::numeric, 8);
    v.label = label.data();
    v.label_length = static_cast<int16_t>(label.size());
    v.format = "BEST";
    v.format_length = 4;
    v.format_width = 5;
    s = xvxputd(r->handle, list, &v, dsface::bind_address, reinterpret_cast<uintptr_t>(&d->run), 8, 0);
  }
  return s;
}

// The BY variables, by the procedure's by-group view.
Status define_by_variables(DsOdaData* d, DataSetRequest* r, DsVarList** list) {
  if (d->by_variables <= 0 || !d->by_view) return 0;
  // The list goes in as the second item and is read back from it after the call, since the view
  // may hand back another one.
  AttributeItem items[] = {item_ptr(0, reinterpret_cast<void*>(static_cast<uintptr_t>(r->handle))), item_ptr(0, *list)};
  Status s = send(d->by_view, sel::dataset, std::span<AttributeItem>(items));
  *list = static_cast<DsVarList*>(items[1].v.ptr);
  return s;
}

// Cuts or pads to exactly the width: "WORK" at width 8 gets four blanks.
std::string blank_padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}
}  // namespace

// The context and the open mark are put into the name block before xoxopn, which is given that
// block. On failure the handle and the block's context are cleared again.
Status ds_open_data_set(Object* adapter, Object* view, DataSetRequest* r) {
  DsOdaData* d = ds_oda(adapter);
  // A view without a pool has no parent task; the data set is then opened with a null context.
  TaskContext* parent = view->pool ? view->pool->owner : nullptr;
  TaskContext* context = nullptr;
  if (parent) {
    Status s = xytrcrt(parent, kSubContext, static_cast<int32_t>(sizeof kSubContext - 1), 0, &context);
    if (failed(s)) return s;
  }
  host_nameblock_set_context(&r->block, reinterpret_cast<int64_t>(context));
  host_nameblock_mark_open(&r->block);
  Status s = xoxopn(&r->handle, &r->block, r->options);
  if (failed(s)) {
    r->handle = 0;
    host_nameblock_set_context(&r->block, 0);
    // The sub-context is shared by the open data sets, so it is deleted only when none of them is
    // left.
    if (d->open_data_sets <= 0 && context) xytrdel(context);
    return s;
  }
  ++d->open_data_sets;
  return 0;  // a warning (options left out) was logged where it arose
}

// The argument own is the number of variables the view will add itself. The list is sized for the
// total, then filled with the run variables and the path levels from the outside in, with the BY
// variables at their position among them.
Status ds_common_variables(Object* adapter, DataSetRequest* r, int32_t own, DsVarList** list) {
  DsOdaData* d = ds_oda(adapter);
  *list = nullptr;
  if (!r || !r->handle) return st::bad_item;
  SelectionEntry* e = r->entry;
  if (d->by_variables > 0 && e && e->persist != persist::none && !r->match_all) {
    xpmlog(dsmsg::table, dsmsg::by_without_persist,
           {std::string(r->library, sizeof r->library), std::string(host_nameblock_member(&r->block))});
    // Changed in the selection entry itself, so the setting stays off for later data sets of that
    // entry as well.
    e->persist = persist::none;
  }
  const int32_t mode = e ? e->persist : persist::none;
  const int32_t run_variables = mode == persist::proc ? 2 : mode == persist::run ? 1 : 0;
  // Two BY variables count as 2 with no or one open BY level, and as 4 with two.
  const int32_t by_variables = d->by_view ? d->by_variables * std::max(d->by_levels, 1) : 0;
  // With 5 own variables, persist::proc, 3 levels and 2 BY variables the list is sized for 5 + 2 +
  // 3 + 2 = 12.
  Status s = xvxpcnt(r->handle, own + run_variables + d->levels + by_variables, dsface::kDescriptorListFlags, list);
  if (failed(s)) return s;
  if (failed(s = define_run_variables(d, r, *list))) return s;
  // Without a level to follow, the BY variables come before the path levels; otherwise the loop
  // below places them right after by_position.
  if (!d->by_position && failed(s = define_by_variables(d, r, list))) return s;
  // The head of the chain has no previous request either, so the second test keeps it from being
  // linked twice. Being on the chain is what lets later level changes reach the request's copies.
  if (!r->previous && d->open_chain != r) {
    r->next = d->open_chain;
    if (d->open_chain) d->open_chain->previous = r;
    d->open_chain = r;
  }
  for (PathRecord* level = d->bottom; level; level = level->next) {
    PathRecord* c = nullptr;
    if (failed(s = copy_for(adapter, r, level, &c))) return s;
    if (failed(s = define_level(r, *list, c))) return s;
    if (level == d->by_position && failed(s = define_by_variables(d, r, list))) return s;
  }
  return 0;
}

// Any selector other than directory_start is taken as the end of a level. Start and end test the
// same flags, so these must not change in between or the levels no longer pair up.
Status ds_dirf(Object* adapter, int32_t selector, const OutputPathNode* level) {
  if (!level || !(level->flags & dspath::carries_variable)) return 0;
  DsOdaData* d = ds_oda(adapter);
  const bool by_level = level->flags & pathflag::by_group;
  if (selector == sel::directory_start) {
    if (!by_level) return push_level(adapter, level);
    ++d->by_levels;
    // A BY level pushes no record; it only notes the level it lies under. With no level open this
    // is null, and the BY variables come first.
    d->by_position = d->top;
    return 0;
  }
  if (by_level) {
    --d->by_levels;
    d->by_position = nullptr;
    return 0;
  }
  pop_level(adapter);
  return 0;
}

// Goes through pop_level so that open requests get their empty values. The BY counters are reset
// separately because BY levels have no records to pop.
void ds_empty_levels(Object* adapter) {
  DsOdaData* d = ds_oda(adapter);
  while (d->top) pop_level(adapter);
  d->levels = 0;
  d->by_levels = 0;
  d->by_position = nullptr;
}

Status ds_announce(Object* adapter, DataSetRequest* r, const OutputPathNode* path) {
  Object* server = ds_server(ds_oda(adapter));
  std::string library(r->library, sizeof r->library);
  if (library.find_first_not_of(' ') == std::string::npos) {
    char fallback[8];
    // The fallback is eight characters without a terminator, so its size is passed along. If the
    // call fails, the library stays blank.
    if (!failed(xhldflb(fallback))) library.assign(fallback, sizeof fallback);
  }
  // The name the data set was written to: its file, or the member the host
  // opened (a MATCH_ALL request's current one), else the requested one.
  const std::string_view quoted(r->quoted ? r->quoted : "", static_cast<size_t>(r->quoted_length));
  const std::string_view block_member = host_nameblock_member(&r->block);
  std::string member = std::string(block_member.empty() ? std::string_view(r->member, static_cast<size_t>(r->member_length))
                                                        : block_member);
  if (!block_member.empty()) library = blank_padded(host_nameblock_library(&r->block), 8);
  // Walks from the given level outwards to the root, so one call can announce several levels.
  for (const OutputPathNode* level = path; level; level = level->parent) {
    auto* node = const_cast<OutputPathNode*>(level);
    // A level already announced is skipped but its parents are still visited, while one without
    // the right flags ends the walk.
    if (node->flags & dspath::announced) continue;
    if ((node->flags & dspath::announced_mask) != dspath::announced_level) break;
    if (server) {
      Status s = !quoted.empty()
                     ? send(server, sel::event, item_i32(0, kEventDataSet), item_ptr(0, node), item_text(0, quoted))
                     : send(server, sel::event, item_i32(0, kEventDataSet), item_ptr(0, node), item_text(0, library),
                            item_text(0, member));
      // Returns before the level is marked, so a later call can announce it again.
      if (failed(s)) return s;
    }
    // Set even when there is no server, so the level is not announced later if one appears.
    node->flags |= dspath::announced;
  }
  return 0;
}
