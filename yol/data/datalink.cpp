// YOL.DATALINK: a data object without rows that carries an ordered list of
// links (two short texts and a pointer each), read back in order or by
// position. Its life selectors do nothing, so it can travel wherever a data
// object is expected. A text that does not fit its 32-byte field is refused
// rather than cut, so what is read back is always what was given.
#include <cstring>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/core/setups.h"
#include "yol/core/tracing.h"
#include "yol/data/data_object.h"

namespace {
constexpr int32_t kLinkTextRoom = 32;
constexpr Status kNoLink = 2049;  // no link at the position: the end of the list

struct LinkText {
  int16_t length;
  char text[kLinkTextRoom];
};

struct Link {
  Link* next;
  LinkText first;   // 305
  LinkText second;  // 306
  void* pointer;    // 307
};

struct DatalinkData : DsuperData {
  Link* first_link;
  Link* cursor;  // the next link to read
  Link* last_link;
};

DatalinkData* link_data(Object* o) {
  return reinterpret_cast<DatalinkData*>(reinterpret_cast<char*>(o) + sizeof(Object));
}

Status nothing(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

bool fits(const AttributeItem& it) { return it.v.counted.len <= kLinkTextRoom; }

void copy_text(LinkText* to, const AttributeItem& it) {
  to->length = static_cast<int16_t>(it.v.counted.len);
  if (to->length > 0 && it.p.text) std::memcpy(to->text, it.p.text, static_cast<size_t>(to->length));
}

Status add_link(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DatalinkData* d = link_data(self);
  Items in(count, items);
  for (const AttributeItem& it : in)
    if ((it.id == attr::link_first || it.id == attr::link_second) && !fits(it)) return st::bad_item;
  auto* link = static_cast<Link*>(pool_alloc(self->pool, sizeof(Link)));
  if (!link) return st::out_of_memory;
  std::memset(link, 0, sizeof *link);
  for (const AttributeItem& it : in) {
    if (it.id == attr::link_first) copy_text(&link->first, it);
    if (it.id == attr::link_second) copy_text(&link->second, it);
    if (it.id == attr::link_pointer) link->pointer = it.v.ptr;
  }
  (d->last_link ? d->last_link->next : d->first_link) = link;
  d->last_link = link;
  if (!d->cursor && link == d->first_link) d->cursor = link;
  return 0;
}

Link* link_at(DatalinkData* d, int32_t position) {
  Link* l = d->first_link;
  for (int32_t i = 0; l && i < position; ++i) l = l->next;
  return l;
}

void answer_text(AttributeItem& it, LinkText& text) {
  it.type = ty::text;
  it.v.counted.cap = it.v.counted.len = static_cast<uint16_t>(text.length);
  it.p.text = text.text;
  it.status = 0;
  it.id = 0;
}

Status get_link(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DatalinkData* d = link_data(self);
  Link* current = d->cursor;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::link_position) {
      current = link_at(d, std::max(item_int(it), 0));
      continue;
    }
    if (it.id != attr::link_first && it.id != attr::link_second && it.id != attr::link_pointer) continue;
    if (!current) return kNoLink;
    if (it.id == attr::link_first) answer_text(it, current->first);
    else if (it.id == attr::link_second) answer_text(it, current->second);
    else answer_ptr(it, current->pointer), it.id = 0;
  }
  if (!current) return kNoLink;
  d->cursor = current->next;
  return 0;
}

// The links live in the object's pool, which may be shared: each goes with it.
Status link_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  DatalinkData* d = link_data(self);
  {
    TraceGuard trace(self, context, selector);
    for (Link* l = d->first_link; l;) {
      Link* next = l->next;
      pool_free(self->pool, l);
      l = next;
    }
    d->first_link = d->last_link = d->cursor = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

const char* const kLinkModules[] = {"QUVYOL  "};
}  // namespace

Status yoldlnk(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::delete_, link_delete, Bind::instance},
      {sel::dsup_init, nothing, Bind::instance},     {sel::term, nothing, Bind::instance},
      {sel::init_transfer, nothing, Bind::instance}, {sel::term_transfer, nothing, Bind::instance},
      {sel::add_link, add_link, Bind::instance},     {sel::get_link, get_link, Bind::instance},
  };
  return setup_class(request, {"YOL", "DATALINK", "YOL.DSUPER", kLinkModules, {}, sizeof(DatalinkData)}, kMethods);
}
