// TEMPLATE.TEMPLATE, writing side: `persist` stores a template as the two
// members of its directory ("_def_", the tagged stream of the template and its
// children, and "_strings_", the string table the stream's indexes point
// into); `persist_yourself` writes the base section every class level starts
// with. The reading side, in the main module, reads exactly these records.
#include <string_view>

#include "hostcm/member_sink.h"
#include "hostcm/tagged_stream.h"
#include "hostcm/template_children.h"
#include "yol/include/string_manager.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

#include "host/core/narrowing.h"

namespace {
using yolm::PersistTarget;

constexpr std::string_view kDefMember = "_def_";
constexpr std::string_view kStringsMember = "_strings_";

// Templates nest no deeper than a reader follows them; a template that holds
// itself among its children fails instead of recursing without end.
// Initial-exec: the leak checker misreads the dynamic TLS blocks of loaded
// modules, and a counter needs no lazily made block.
[[gnu::tls_model("initial-exec")]] thread_local int32_t t_depth = 0;

struct DepthGuard {
  DepthGuard() { ++t_depth; }
  ~DepthGuard() { --t_depth; }
  bool too_deep() const { return t_depth > tagged::kMaxDepth; }
};

Object* child_object(const ElementEntry* e) { return e->inline_area.reference.object; }

// Children written: those with an object other than the template's parent,
// which is attached under its name but stored by name (attribute 233).
bool written_child(const TemplateData* d, const ElementEntry* e) {
  Object* child = child_object(e);
  return child && child != d->parent;
}

struct Counts {
  int32_t attributes = 0;   // A: unmarked entries of the first attribute list
  int32_t extra_items = 0;  // B: unmarked entries of the second
  int32_t children = 0;     // C
};

int32_t unmarked(const ElementEntry* list) {
  int32_t n = 0;
  for (const ElementEntry* e = list; e; e = e->next) n += e->mark == 0;
  return n;
}

Counts count_entries(const TemplateData* d) {
  Counts c;
  c.attributes = unmarked(d->attribute_list);
  c.extra_items = unmarked(d->extra_list);
  for (const ElementEntry* e = d->object_list; e; e = e->next) c.children += written_child(d, e);
  return c;
}

int32_t list_length(const DeclarationCell* cell) {
  int32_t n = 0;
  for (; cell; cell = cell->next) ++n;
  return n;
}

// 1814: the three declaration counts, then each list's (name, label) pairs in
// list order (newest first).
Status write_declarations(const PersistTarget& t, const Declarations* decl) {
  if (!decl) return 0;
  const int32_t n[3] = {list_length(decl->lists[0]), list_length(decl->lists[1]), list_length(decl->lists[2])};
  if (n[0] == 0 && n[1] == 0 && n[2] == 0) return 0;
  MemberWriter w(t.member);
  w.tag(attr::declarations);
  for (int32_t count : n) w.i32(count);
  for (const DeclarationCell* list : decl->lists) {
    for (const DeclarationCell* c = list; w.status() == 0 && c; c = c->next) {
      int16_t name = -1;
      int16_t label = -1;
      if (failed(yolv::yolsstr(t.table, c->name, &name, 1)) || failed(yolv::yolsstr(t.table, c->text, &label, 1)))
        return st::stream_not_written;
      w.i16(name);
      w.i16(label);
    }
  }
  return w.status();
}

Status write_conditional_list(const PersistTarget& t, Pool* pool, int16_t tag, ConditionalList list) {
  if (!list) return 0;
  Status s = MemberWriter(t.member).tag(tag);
  return s != 0 ? s : written(yolv::yolsgpf(list, pool, t.member, t.table));
}

// One child: its entry (the name), its tag, its class code, then its stream.
Status write_child(const PersistTarget& t, const ElementEntry* e) {
  Object* child = child_object(e);
  const int16_t code = template_child_code(child->cls->layout);
  Status s = written(yolv::yolstpb(t.member, &e->item, t.table));
  if (s != 0) return s;
  MemberWriter w(t.member);
  w.i16(static_cast<int16_t>(e->mark));
  if ((s = w.i16(code)) != 0) return s;
  if (code == 0) return written(yolv::yolstob(t.member, child, t.table));
  AttributeItem body[2] = {item_stream(attr::positional, t.member), item_ptr(attr::positional, t.table)};
  return written(send(child, sel::persist_yourself, body));
}

Status write_children(const PersistTarget& t, const TemplateData* d) {
  Status s = MemberWriter(t.member).tag(attr::tmpl_objects);
  for (const ElementEntry* e = d->object_list; s == 0 && e; e = e->next)
    if (written_child(d, e)) s = write_child(t, e);
  return s;
}

// The unmarked entries of an attribute list after their tag; with kinds, a
// string is followed by its kind ("i").
Status write_entries(const PersistTarget& t, int16_t tag, const ElementEntry* list, bool kinds) {
  MemberWriter w(t.member);
  Status s = w.tag(tag);
  for (const ElementEntry* e = list; s == 0 && e; e = e->next) {
    if (e->mark != 0) continue;
    s = written(yolv::yolstpb(t.member, &e->item, t.table));
    if (s == 0 && kinds && e->item.type == ty::handle) s = w.i32(e->inline_area.kind);
  }
  return s;
}

// The base section, in the order the reader expects it.
Status write_base(Object* self, const PersistTarget& t) {
  const TemplateData* d = template_data(self);
  MemberWriter w(t.member);
  w.version();
  w.tag(attr::flags);
  w.counted(d->flags, kFlagAreaSize);
  w.tag(attr::set_mask);
  Status s = w.counted(d->set_mask, kFlagAreaSize);
  if (s == 0) s = write_declarations(t, d->declarations);
  if (s == 0) s = write_conditional_list(t, self->pool, attr::first_list, d->first_list);
  if (s == 0) s = write_conditional_list(t, self->pool, attr::second_list, d->second_list);
  const Counts c = count_entries(d);
  if (s == 0 && (c.attributes || c.extra_items || c.children)) {
    w.tag(attr::counts);
    w.i32(c.attributes);
    w.i32(c.extra_items);
    s = w.i32(c.children);
  }
  if (s == 0 && c.children) s = write_children(t, d);
  if (s == 0 && c.extra_items) s = write_entries(t, attr::extra_items, d->extra_list, false);
  if (s == 0 && c.attributes) s = write_entries(t, attr::attributes, d->attribute_list, true);
  return s == 0 ? w.end() : s;
}

// 183: the base section of the template in items 0 (member) and 1 (table).
Status persist_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  DepthGuard depth;
  PersistTarget t;
  Status s = !depth.too_deep() && yolm::persist_target(count, items, &t) ? write_base(self, t)
                                                                          : st::stream_not_written;
  trace.exit();
  return s;
}

// The string table of the run, kept in the directory's "_strings_".
StringTable* new_string_table(Object* manager, IsHandle directory) {
  AttributeItem items[4] = {item_of(attr::positional, ty::pointer), item_stream(attr::positional, directory), item_text(attr::positional, kStringsMember),
                            item_i32(attr::positional, tblmode::write)};
  if (failed(send(manager, sel::string_table, items))) return nullptr;
  return static_cast<StringTable*>(items[0].v.ptr);
}

// "_def_": the template's stream. A stream that fails stays as far as it was
// written: it lacks its final 614, so no reader takes it for a template.
Status write_def(Object* self, IsHandle directory, StringTable* table) {
  IsHandle member = 0;
  Status s = xysopen(directory, &member, kDefMember.data(), size32(kDefMember.size()), nullptr,
                     is_kind::member, is_access::write_new, nullptr);
  if (failed(s)) return s;
  AttributeItem body[2] = {item_stream(attr::positional, member), item_ptr(attr::positional, table)};
  s = send(self, sel::persist_yourself, body);
  // The member's bytes are stored at its close: a close that fails is a failed stream.
  Status closed = xysclos(member, 1);
  return failed(s) ? s : closed;
}

// 326: items 0 the template's open directory (type 17), 1 the string manager.
Status persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  IsHandle directory = count >= 2 && items ? stream_of(items[0]) : 0;
  Object* manager = directory ? items[1].v.obj : nullptr;
  StringTable* table = manager ? new_string_table(manager, directory) : nullptr;
  Status s = st::stream_not_written;
  if (table) {
    Status def = write_def(self, directory, table);
    // Released whatever the stream did: it writes "_strings_" and frees the table.
    AttributeItem release = item_ptr(attr::positional, table);
    s = send(manager, sel::del_string_table, release);
    if (failed(def) || failed(s)) s = st::stream_not_written;
  }
  trace.exit();
  return s;
}
}  // namespace

Status yoltmp2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist, persist, Bind::instance},
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  yoltmp2l_compile(request);
  return yoltmp2l_source(request);
}
