// The reader task's batch of events: deep copies of the library's records.
#include "xml/event_batch.h"

#include <cstring>

// Sizes round up to a multiple of 16, which keeps the next record aligned: 20 bytes take 32. With
// used_ at 65,520 those 32 would pass the block's 65,536, so they start the next block and the
// 16-byte tail stays unused and uncounted in bytes_.
void* EventBatch::take(size_t size) {
  size = (size + 15) & ~size_t{15};
  if (blocks_.empty() || used_ + size > kBlock) {
    if (!blocks_.empty() && used_ > 0) ++current_;
    // After clear the earlier blocks are filled again from index 0; a new one is allocated once
    // they run out.
    if (current_ >= blocks_.size()) blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
  }
  void* p = blocks_[current_].get() + used_;
  used_ += size;
  bytes_ += size;
  return p;
}

const XmlText* EventBatch::text(const XmlText* t) {
  if (!t) return nullptr;
  // The characters directly follow the XmlText header, so one copy carries both.
  const size_t n = sizeof(XmlText) + static_cast<size_t>(t->length);
  auto* c = static_cast<XmlText*>(take(n));
  std::memcpy(c, t, n);
  return c;
}

const XmlNamespace* EventBatch::name_space(const XmlNamespace* ns) {
  if (!ns) return nullptr;
  auto* c = static_cast<XmlNamespace*>(take(sizeof *ns));
  *c = *ns;
  c->prefix = text(ns->prefix);
  c->uri = text(ns->uri);
  return c;
}

const void* EventBatch::element(const XmlElement* e) {
  auto* c = static_cast<XmlElement*>(take(sizeof *e));
  *c = *e;
  c->local = text(e->local);
  c->ns = name_space(e->ns);
  c->declared = name_space(e->declared);
  XmlAttribute* last = nullptr;
  c->first = nullptr;
  for (const XmlAttribute* a = e->first; a; a = a->next) {
    auto* ca = static_cast<XmlAttribute*>(take(sizeof *a));
    *ca = *a;
    ca->next = nullptr;
    ca->last = nullptr;
    ca->ns = name_space(a->ns);
    ca->local = text(a->local);
    ca->value = text(a->value);
    if (last) last->next = ca;
    else c->first = ca;
    last = ca;
  }
  // The list is rebuilt in its original order with fresh links. The first attribute's last points
  // at the tail, itself when there is one attribute; the others keep null there.
  if (c->first) const_cast<XmlAttribute*>(c->first)->last = last;
  return c;
}

const void* EventBatch::copy(const void* record) {
  if (!record) return nullptr;
  // Each record begins with its int32 kind. Whatever is neither an element nor an instruction is
  // read as an XmlTextRecord.
  const int32_t kind = *static_cast<const int32_t*>(record);
  if (kind == xmlkind::element) return element(static_cast<const XmlElement*>(record));
  if (kind == xmlkind::instruction) {
    const auto* r = static_cast<const XmlInstruction*>(record);
    auto* c = static_cast<XmlInstruction*>(take(sizeof *r));
    *c = *r;
    c->target = text(r->target);
    c->data = text(r->data);
    return c;
  }
  const auto* r = static_cast<const XmlTextRecord*>(record);
  auto* c = static_cast<XmlTextRecord*>(take(sizeof *r));
  *c = *r;
  c->text = text(r->text);
  c->more = text(r->more);
  return c;
}

void EventBatch::add(int32_t code, const void* record) { entries_.push_back({code, copy(record)}); }

// Entries taken from the batch before this must not be used afterwards, since the next add writes
// over their records.
void EventBatch::clear() {
  entries_.clear();
  current_ = 0;
  used_ = 0;
  bytes_ = 0;
}
