// GENIO.SECTION: a section of a text-output document, an ordered list of
// memory streams with insertion points, written out in order when complete;
// and what the document's section methods use of it.
#pragma once
#include <cstdint>

#include "destinations/generic/include/text/document.h"
#include "host/classes/classes.h"
#include "host/core/pools.h"

// A growable array from a pool.
template <class T>
struct PoolVector {
  T* items;
  int32_t count;
  int32_t capacity;
};

template <class T>
bool pool_vector_insert(Pool* pool, PoolVector<T>* v, int32_t index, T value) {
  if (index < 0 || index > v->count) return false;
  if (v->count == v->capacity) {
    const int32_t capacity = v->capacity ? v->capacity * 2 : 4;
    const int64_t bytes = static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(T));
    T* grown = static_cast<T*>(v->items ? xmrealc(pool, v->items, bytes) : pool_alloc(pool, bytes));
    if (!grown) return false;
    v->items = grown;
    v->capacity = capacity;
  }
  for (int32_t i = v->count; i > index; --i) v->items[i] = v->items[i - 1];
  v->items[index] = value;
  ++v->count;
  return true;
}

template <class T>
void pool_vector_erase(PoolVector<T>* v, int32_t index) {
  if (index < 0 || index >= v->count) return;
  for (int32_t i = index; i + 1 < v->count; ++i) v->items[i] = v->items[i + 1];
  --v->count;
}

template <class T>
void pool_vector_free(Pool* pool, PoolVector<T>* v) {
  if (v->items) pool_free(pool, v->items);
  *v = {};
}

struct InsertionPoint {
  int16_t key;
  Object* stream;
};

struct SectionData {
  int16_t number;    // 927
  int32_t position;  // the list position after which the next new stream goes
  int32_t hold;      // 576
  PoolVector<Object*> streams;
  PoolVector<InsertionPoint> points;
  Object* current;  // 928
  PoolVector<int64_t> references;
  int16_t last_key;  // keys are never given twice
};

// The document's open sections, oldest first.
struct SectionList {
  PoolVector<Object*> sections;
};

Status mrksect(ClassRequest* request);  // GENIO.SECTION

SectionData* section_data(Object* section);
inline int64_t make_reference(int16_t number, int16_t key) {
  return static_cast<int64_t>(static_cast<uint16_t>(key)) * 65536 + static_cast<uint16_t>(number);
}
inline void breakup_reference(int64_t reference, int16_t* key, int16_t* number) {
  *key = static_cast<int16_t>((reference >> 16) & 0xFFFF);
  *number = static_cast<int16_t>(reference & 0xFFFF);
}

// Section operations as plain calls (the methods of the class call them too).
Status section_insertion_point(Object* section, int16_t* key);
Status section_get_insert(Object* section, int16_t key, bool keep);
Status section_copy(Object* section, Object* target);
void section_end_insert(Object* section);
inline bool section_copyable(const SectionData* s) { return s->points.count == 0; }
inline bool section_flushable(const SectionData* s) {
  return s->points.count == 0 && s->references.count == 0 && !s->hold;
}

// The document's section list.
Status genio_sections_new(Object* document, GenioDocData* d);
// Writes out every section left, from the first, forced (at close).
Status genio_flush_all_sections(GenioDocData* d);
