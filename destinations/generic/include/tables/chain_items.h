// The items of a table, row or cell event as the table classes read them:
// like `Items`, but a reader follows the continuation lists the document and
// the table chain their own items to (the caller's style, spans and text sit
// behind them). Walking with begin/end stays on the first array, where the
// out items of a call are.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/assert.h"
#include "host/ids.h"
#include "host/methods.h"

// The first item of each id along a chain, found in one walk. An event that
// reads many ids of a long chain (a cell's items carry the row's, the table's
// and the document's caller's behind them) pays one walk instead of one for
// every id it reads, most of them absent.
class ChainIndex {
 public:
  // Walks the chain as gen_walk_items does, keeping the first item of each id;
  // false when it holds more ids than the index takes (then it is not used).
  bool build(int32_t count, AttributeItem* items);
  AttributeItem* find(int16_t id) const;

 private:
  static constexpr uint32_t kBits = 6;
  static constexpr uint32_t kSlots = 1u << kBits;
  static constexpr uint32_t kMostIds = kSlots / 4 * 3;
  static uint32_t home(int16_t id) { return (static_cast<uint16_t>(id) * 2654435769u) >> (32 - kBits); }
  std::array<AttributeItem*, kSlots> slots_;  // filled by build()
};

inline bool ChainIndex::build(int32_t count, AttributeItem* items) {
  slots_.fill(nullptr);
  uint32_t ids = 0;
  bool fits = true;
  gen_walk_items(count, items, [&](AttributeItem& it) {
    for (uint32_t h = home(it.id);; h = (h + 1) & (kSlots - 1)) {
      if (!slots_[h]) {
        slots_[h] = &it;
        fits = ++ids < kMostIds;
        break;
      }
      if (slots_[h]->id == it.id) break;  // the first of the id stays
    }
    return !fits;
  });
  return fits;
}

inline AttributeItem* ChainIndex::find(int16_t id) const {
  for (uint32_t h = home(id);; h = (h + 1) & (kSlots - 1))
    if (!slots_[h] || slots_[h]->id == id) return slots_[h];
}

// The typed reads of the table classes' item readers, over the first item of
// an id that the reader's own find() answers.
template <class Reader>
class ChainReads {
 public:
  bool has(int16_t id) const { return item(id) != nullptr; }
  int32_t i32(int16_t id, int32_t fallback = 0) const {
    const AttributeItem* it = item(id);
    return it ? item_int(*it) : fallback;
  }
  int64_t i64(int16_t id, int64_t fallback = 0) const {
    const AttributeItem* it = item(id);
    if (!it) return fallback;
    return it->type == ty::i64 ? it->v.i64 : item_int(*it);
  }
  bool flag(int16_t id, bool fallback = false) const {
    const AttributeItem* it = item(id);
    return it ? item_int(*it) != 0 : fallback;
  }
  std::string_view text(int16_t id, std::string_view fallback = {}) const {
    const AttributeItem* it = item(id);
    return it && it->type == ty::text ? it->text_view() : fallback;
  }
  Object* obj(int16_t id) const {
    const AttributeItem* it = item(id);
    return it && it->type == ty::object ? it->v.obj : nullptr;
  }
  void* ptr(int16_t id) const {
    const AttributeItem* it = item(id);
    return it ? it->v.ptr : nullptr;
  }

 private:
  const AttributeItem* item(int16_t id) const { return static_cast<const Reader*>(this)->find(id); }
};

class ChainItems : public Items, public ChainReads<ChainItems> {
 public:
  using Items::Items;
  // A copy reads the same items and builds its own index when it needs one.
  ChainItems(const ChainItems& other) : Items(other) {}
  ChainItems& operator=(const ChainItems&) = delete;

  // A short array that chains to nothing is read straight: its walk costs
  // less than filling the index. On a longer chain the first read walks it,
  // a second builds the index and every read after it looks there.
  AttributeItem* find(int16_t id) const {
    if (state_ == kFlat) return flat_find(id);
    if (state_ == kFirst) {
      state_ = short_and_flat() ? kFlat : kSecond;
      if (state_ == kFlat) return flat_find(id);
      return gen_find_item(size(), begin(), id);
    }
    return chain_find(id);
  }
  using ChainReads<ChainItems>::has;
  using ChainReads<ChainItems>::i32;
  using ChainReads<ChainItems>::i64;
  using ChainReads<ChainItems>::flag;
  using ChainReads<ChainItems>::text;
  using ChainReads<ChainItems>::obj;
  using ChainReads<ChainItems>::ptr;

 private:
  static constexpr int32_t kFirst = 0, kSecond = 1, kIndexed = 2, kUnindexed = 3, kFlat = 4;
  static constexpr int32_t kShortArray = 8;
  bool short_and_flat() const {
    if (size() > kShortArray) return false;
    for (const AttributeItem& it : *this)
      if (it.id == kContinueList) return false;
    return true;
  }
  // Long chains: the second read builds the index, later reads look there.
  [[gnu::noinline]] AttributeItem* chain_find(int16_t id) const {
    if (state_ == kSecond) state_ = index_.build(size(), begin()) ? kIndexed : kUnindexed;
    return state_ == kIndexed ? index_.find(id) : gen_find_item(size(), begin(), id);
  }
  AttributeItem* flat_find(int16_t id) const {
    for (AttributeItem& it : *this)
      if (it.id == id) return &it;
    return nullptr;
  }
  mutable int32_t state_ = kFirst;
  mutable ChainIndex index_;
};

// The ids the layers of a cell's start read (document, table, row, cell, a
// destination's cell): a reading of a cell event's items (ItemReading, below)
// keeps the first item of each.
// Every item of cell_start in document_events.def is among them, so that
// its typed view is filled from a reading (ev::read_cell below).
inline constexpr std::array<int16_t, 27> kCellEventIdList = {
    attr::no_bracket,        attr::no_column,     attr::cell_col_span,  attr::first_span_column,
    attr::last_span_column,  attr::cell_row_span, attr::continue_above, attr::environment,
    attr::cell_first_column, attr::span_columns,  attr::span_rows,      attr::table_section,
    attr::cell_row_number,   attr::resolved,      attr::edges_given,    attr::table,
    attr::cell_text,         attr::text_flags,    attr::control,        attr::end_line,
    attr::no_wrap,           attr::style,         attr::override_style, attr::keep_blanks,
    attr::heading_cell,      attr::result_object, attr::print_directives};
constexpr uint8_t kNotRead = 255;

// The out ids of a cell's start: a layer answers every item of these ids in
// the list it received, in that list's own array (not behind its
// continuation). A reading knows where they are in the list it reads.
inline constexpr std::array<int16_t, 2> kCellOutIdList = {attr::result_object, attr::largest_row_span};
constexpr int8_t kOutNone = -1;     // no item of the id in the list's own array
constexpr int8_t kOutUnknown = -2;  // several, or not known: every item is looked at
using OutPlaces = std::array<int8_t, kCellOutIdList.size()>;
constexpr OutPlaces kOutsUnknown = {kOutUnknown, kOutUnknown};

// Records that the item at `place` of a list's own array has the id `id`.
constexpr void note_out_place(OutPlaces& places, int16_t id, size_t place) {
  for (size_t k = 0; k < kCellOutIdList.size(); ++k)
    if (kCellOutIdList[k] == id) places[k] = places[k] == kOutNone ? static_cast<int8_t>(place) : kOutUnknown;
}

// The ids an event reads, each with its slot, found by the id's low byte: a
// walk passes over an item whose byte names no slot with one test.
template <size_t N>
struct ChainIds {
  static_assert(N > 0 && N < 255, "a slot number fits a byte");
  std::array<int16_t, N> ids;
  std::array<uint8_t, 256> first{};  // by low byte: the first slot + 1 of an id with it, or 0
  std::array<uint8_t, N> next{};     // the next slot + 1 of an id with the same low byte, or 0
  std::array<uint8_t, N> in_reading{};  // each id's place in kCellEventIdList, or kNotRead
  bool all_in_reading = true;
  OutPlaces out_places = {kOutNone, kOutNone};  // of kCellOutIdList among the ids, as a list in this order
  // The ids read by a cell event, last to first (so that the first of an id is
  // put last): each slot and its place in kCellEventIdList.
  std::array<std::pair<uint8_t, uint8_t>, N> read_slots{};
  size_t read_count = 0;

  static constexpr uint32_t low(int16_t id) { return static_cast<uint16_t>(id) & 255u; }
  constexpr explicit ChainIds(const std::array<int16_t, N>& list) : ids(list) {
    for (size_t k = N; k-- > 0;) {
      next[k] = first[low(ids[k])];
      first[low(ids[k])] = static_cast<uint8_t>(k + 1);
      in_reading[k] = kNotRead;
      for (size_t r = 0; r < kCellEventIdList.size(); ++r)
        if (kCellEventIdList[r] == ids[k]) in_reading[k] = static_cast<uint8_t>(r);
      all_in_reading = all_in_reading && in_reading[k] != kNotRead;
      if (in_reading[k] != kNotRead) read_slots[read_count++] = {static_cast<uint8_t>(k), in_reading[k]};
    }
    static_assert(N < 127, "an out place fits a signed byte");
    for (size_t k = 0; k < N; ++k) note_out_place(out_places, ids[k], k);
  }
  // The slot of an id, or N for an id the event does not read.
  constexpr size_t slot(int16_t id) const {
    for (uint32_t s = first[low(id)]; s != 0; s = next[s - 1])
      if (ids[s - 1] == id) return s - 1;
    return N;
  }
};

template <class... Id>
constexpr auto chain_ids(Id... ids) {
  return ChainIds<sizeof...(Id)>(std::array<int16_t, sizeof...(Id)>{static_cast<int16_t>(ids)...});
}

// ---- One reading of a cell event's items, shared by its layers ----
// A cell's start passes from the document to the table, the row and the cell
// (and a destination's cell), each putting a list of its own in front of the
// items it received. Every layer reads ids of the whole chain, most of them
// absent, so each walked the lists of all the layers above it again. The
// document, the table and the row now each put one reading of the list they
// send in that list: the first item, along the chain, of every id a cell
// event's layers read (kCellEventIdList). A layer below reads its ids there
// instead of walking.
inline constexpr ChainIds<kCellEventIdList.size()> kCellEventIds{kCellEventIdList};
static_assert([] {
  for (size_t a = 0; a < kCellEventIdList.size(); ++a)
    for (size_t b = a + 1; b < kCellEventIdList.size(); ++b)
      if (kCellEventIdList[a] == kCellEventIdList[b]) return false;
  return true;
}(), "an id stands once in the reading (one number may have two names)");
static_assert(kCellEventIds.slot(kContinueList) == kCellEventIdList.size(), "a continuation is never read as an id");

// A reading lives beside the list it reads, on the sender's stack, and sits
// in it as the item before the list's closing continuation. A reader trusts
// it only for that very list (its place and length are in the reading), so a
// list whose room is reused for another call, or a copy, is walked as before.
// The items it points at keep their ids while the list is being read (layers
// answer out items and rewrite values in place, never an id).
class ItemReading {
 public:
  static constexpr size_t kIds = kCellEventIdList.size();

  // Reads the chain of a list whose item count-2 is this reading's item and
  // whose last item continues to the received list.
  void read(int32_t count, AttributeItem* items);
  // The same, for a sender whose own items (those before the reading) have
  // the ids `own` names, in its order, on every call: their places are known
  // when it is compiled.
  template <size_t M>
  void read(int32_t count, AttributeItem* items, const ChainIds<M>& own);
  // The same, for a sender that already holds the reading of the list it
  // received (ItemReading::of of the list its closing continuation names,
  // or null): that list is not looked at again.
  template <size_t M>
  void read(int32_t count, AttributeItem* items, const ChainIds<M>& own, const ItemReading* received);
  // Made item by item, for a sender whose receivers must see exactly the
  // items it puts (a table view's value), so that its reading cannot sit in
  // the list: begin(), note() each item where it lies, seal() the finished
  // list, then lend() the reading while the list is sent. A continuation
  // noted among the items spoils it (the list is then walked). begin() and
  // an item noted after seal() end what the loan answers; the owner gives
  // the loan back before it goes.
  void begin();
  void note(AttributeItem& it);
  void seal(int32_t count, AttributeItem* items);
  void lend();
  void give_back();
  // The reading lent for a list (its very place and length), or null.
  static const ItemReading* lent_for(int32_t count, const AttributeItem* items);
  // The reading a list carries for itself, or null.
  static const ItemReading* of(int32_t count, const AttributeItem* items);

  // An id's place in kCellEventIdList (kIds when it is not there).
  static constexpr uint8_t place(int16_t id) { return static_cast<uint8_t>(kCellEventIds.slot(id)); }
  // The first item along the chain of the id at a place of kCellEventIdList, or null.
  AttributeItem* at(uint8_t place) const {
    YOL_ASSERT(place < kIds);
    return place < kIds ? first_[place] : nullptr;
  }
  // Whether every continuation in the chain ends its list and names another
  // list: then a walk that reads a continuation inside a list where it
  // stands (rather than ending the list there) meets the items in the same
  // order and finds the same first items.
  bool plain() const { return plain_; }
  // Where the items of kCellOutIdList stand in the list's own array.
  const OutPlaces& out_places() const { return outs_; }

 private:
  static const ItemReading* tail_of(int32_t count, const AttributeItem* items);
  void take(const ItemReading& tail);
  bool read_onto(int32_t count, AttributeItem* items);
  void walk(int32_t count, AttributeItem* items);
  void merge(const ItemReading& tail, int32_t hops);

  const AttributeItem* list_ = nullptr;
  int32_t count_ = 0;
  int32_t lists_ = 0;  // lists the chain spans, as a walk counts them (more than a walk takes when cut)
  bool plain_ = true;
  OutPlaces outs_ = kOutsUnknown;
  std::array<AttributeItem*, kIds> first_;  // filled by read(), or by begin() and note()
};

// The item that carries a reading in its list.
inline AttributeItem item_reading_of(ItemReading* reading) { return item_ptr(attr::item_reading, reading); }

inline const ItemReading* ItemReading::of(int32_t count, const AttributeItem* items) {
  if (!items || count < 2) return nullptr;
  const AttributeItem& carrier = items[count - 2];
  if (items[count - 1].id != kContinueList || carrier.id != attr::item_reading || carrier.type != ty::pointer)
    return nullptr;
  const auto* r = static_cast<const ItemReading*>(carrier.v.ptr);
  return r && r->list_ == items && r->count_ == count ? r : nullptr;
}

inline void ItemReading::read(int32_t count, AttributeItem* items) {
  list_ = items;
  count_ = count;
  if (read_onto(count, items)) return;
  lists_ = 0;
  plain_ = true;
  first_.fill(nullptr);
  walk(count, items);
}

inline void ItemReading::begin() {
  outs_ = kOutsUnknown;
  list_ = nullptr;
  count_ = 0;
  lists_ = 1;
  plain_ = true;
  first_.fill(nullptr);
}

// Inline so that an item put with a constant id finds its place, or that it
// has none, when the sender is compiled. An item put after the list was
// sealed unseals it: the reading no longer reads that list alone.
inline void ItemReading::note(AttributeItem& it) {
  list_ = nullptr;
  if (const size_t k = kCellEventIds.slot(it.id); k < kIds) {
    if (!first_[k]) first_[k] = &it;
  } else if (it.id == kContinueList) {
    plain_ = false;
  }
}

inline void ItemReading::seal(int32_t count, AttributeItem* items) {
  list_ = plain_ ? items : nullptr;
  count_ = count;
}

// One reading is lent at a time (a nested sender's loan takes the place; the
// outer list is then walked). A loan names its reading, and the reading the
// list it was sealed for (none once unsealed), so a list at the same place
// later is never read through it. A reading gives its loan back before it
// goes, so the loan never names a reading that is gone. Initial-exec: a
// cell asks for the loan twice, and the general model calls into the loader
// each time.
[[gnu::tls_model("initial-exec")]] inline thread_local const ItemReading* g_lent_reading = nullptr;

inline void ItemReading::lend() {
  if (list_) g_lent_reading = this;
}

inline void ItemReading::give_back() {
  if (g_lent_reading == this) g_lent_reading = nullptr;
  list_ = nullptr;
}

inline const ItemReading* ItemReading::lent_for(int32_t count, const AttributeItem* items) {
  const ItemReading* r = items ? g_lent_reading : nullptr;
  return r && r->list_ == items && r->count_ == count ? r : nullptr;
}

// The reading of the list that a list's closing continuation names, when a
// walk from this list would take all of it.
inline const ItemReading* ItemReading::tail_of(int32_t count, const AttributeItem* items) {
  if (count < 2) return nullptr;
  const AttributeItem& next = items[count - 1];
  if (next.id != kContinueList || next.type != ty::list || next.p.items == items) return nullptr;
  const ItemReading* tail = of(next.v.counted.len, next.p.items);
  if (!tail) tail = lent_for(next.v.counted.len, next.p.items);
  return tail && tail->lists_ <= kMaxContinuations ? tail : nullptr;
}

inline void ItemReading::take(const ItemReading& tail) {
  first_ = tail.first_;
  plain_ = tail.plain_;
  lists_ = tail.lists_ + 1;
}

// The usual list: the sender's own items, then a continuation to a list with
// a reading of its own. The tail's reading is taken whole and the own items
// put over it, last to first, so that the first of an id wins. False for any
// other list (then the chain is walked).
inline bool ItemReading::read_onto(int32_t count, AttributeItem* items) {
  const ItemReading* tail = tail_of(count, items);
  if (!tail) return false;
  take(*tail);
  outs_ = kOutsUnknown;  // not looked for: the out items are looked at one by one
  for (int32_t i = count - 2; i >= 0; --i) {
    AttributeItem& it = items[i];
    if (const size_t k = kCellEventIds.slot(it.id); k < kIds) first_[k] = &it;
    else if (it.id == kContinueList) return false;  // a list continued from inside
  }
  return true;
}

template <size_t M>
[[gnu::always_inline]] inline void ItemReading::read(int32_t count, AttributeItem* items, const ChainIds<M>& own) {
  read(count, items, own, nullptr);
}

template <size_t M>
[[gnu::always_inline]] inline void ItemReading::read(int32_t count, AttributeItem* items, const ChainIds<M>& own,
                                                     const ItemReading* received) {
  const bool fits = count == static_cast<int32_t>(M) + 2;
  YOL_ASSERT(!fits || !received ||
             (items[count - 1].id == kContinueList && items[count - 1].type == ty::list &&
              received == of(items[count - 1].v.counted.len, items[count - 1].p.items)));
  const ItemReading* tail = !fits ? nullptr
                            : received && received->lists_ <= kMaxContinuations ? received
                                                                                : tail_of(count, items);
  if (!tail) return read(count, items);
  list_ = items;
  count_ = count;
  take(*tail);
  outs_ = own.out_places;
  for (size_t k = M; k-- > 0;) YOL_ASSERT(items[k].id == own.ids[k] && own.ids[k] != kContinueList);
  for (size_t k = 0; k < own.read_count; ++k) first_[own.read_slots[k].second] = &items[own.read_slots[k].first];
}

// As gen_walk_items walks (a continuation ends its list, at most
// kMaxContinuations hops), keeping the first item of each id; a later list
// that carries its own reading answers for the rest, when the walk would
// not have been cut inside it.
inline void ItemReading::walk(int32_t count, AttributeItem* items) {
  int32_t hops = 0;
  for (; items && count > 0; ++hops) {
    if (hops > kMaxContinuations) {
      lists_ = kMaxContinuations + 2;  // cut: a walk from further up is cut elsewhere
      plain_ = false;
      return;
    }
    if (const ItemReading* tail = hops > 0 ? of(count, items) : nullptr;
        tail && hops + tail->lists_ <= kMaxContinuations + 1)
      return merge(*tail, hops);
    AttributeItem* next = nullptr;
    int32_t next_count = 0;
    for (int32_t i = 0; i < count; ++i) {
      AttributeItem& it = items[i];
      if (const size_t k = kCellEventIds.slot(it.id); k < kIds) {
        if (!first_[k]) first_[k] = &it;
      } else if (it.id == kContinueList) {
        if (i + 1 != count || it.type != ty::list || it.p.items == items) plain_ = false;
        next = it.p.items;
        next_count = it.v.counted.len;
        break;
      }
    }
    items = next;
    count = next_count;
  }
  lists_ = hops;
}

inline void ItemReading::merge(const ItemReading& tail, int32_t hops) {
  for (size_t k = 0; k < kIds; ++k)
    if (!first_[k]) first_[k] = tail.first_[k];
  plain_ = plain_ && tail.plain_;
  lists_ = hops + tail.lists_;
}

// Calls `answer` on every item of kCellOutIdList's ids in a list's own array
// (not behind its continuation): at the places the list's reading knows
// (`reading` is the list's own, ItemReading::of, or null), else looking at
// each item.
template <class Answer>
void each_cell_out_item(const ItemReading* reading, int32_t count, AttributeItem* items, Answer&& answer) {
  YOL_ASSERT(!reading || reading == ItemReading::of(count, items));
  const OutPlaces& places = reading ? reading->out_places() : kOutsUnknown;
  if (places[0] != kOutUnknown && places[1] != kOutUnknown) {
    for (size_t k = 0; k < places.size(); ++k) {
      if (places[k] == kOutNone) continue;
      YOL_ASSERT(places[k] < count && items[places[k]].id == kCellOutIdList[k]);
      answer(items[places[k]]);
    }
    return;
  }
  for (AttributeItem& it : Items(count, items))
    if (it.id == kCellOutIdList[0] || it.id == kCellOutIdList[1]) answer(it);
}

// The first item of each of an event's ids along a chain, read in one walk
// that ends once all are found. An event that reads several ids of a long
// chain, most of them absent, pays one walk for all of them, or none when the
// list carries a reading of its chain that covers them. Reads are by id
// and name one of the event's ids; the ids outlive the reader (a constant).
template <size_t N>
class ChainSlots : public ChainReads<ChainSlots<N>> {
 public:
  // A list that carries a reading is read there, each id where the reading
  // keeps it, rather than copied into slots first.
  ChainSlots(int32_t count, AttributeItem* items, const ChainIds<N>& ids)
      : ids_(ids), reading_(ids.all_in_reading ? ItemReading::of(count, items) : nullptr) {
    if (reading_) return;
    size_t missing = N;
    gen_walk_items(count, items, [&](AttributeItem& it) {
      const size_t k = ids.slot(it.id);
      if (k == N || slots_[k]) return false;
      slots_[k] = &it;
      return --missing == 0;
    });
  }
  ChainSlots(const ChainSlots&) = delete;
  ChainSlots& operator=(const ChainSlots&) = delete;

  AttributeItem* find(int16_t id) const {
    YOL_ASSERT(ids_.slot(id) < N);  // an id the event reads
    // The reading and the list stay as they are while the event reads them,
    // so it answers what a copy taken at the start would.
    if (reading_) return reading_->at(ItemReading::place(id));
    const size_t k = ids_.slot(id);
    return k < N ? slots_[k] : nullptr;
  }
  // The reading the list carries, when the slots came from it (else null).
  const ItemReading* reading() const { return reading_; }

 private:
  const ChainIds<N>& ids_;
  const ItemReading* reading_;
  std::array<AttributeItem*, N> slots_{};  // filled by the walk when there is no reading
};

// ---- A cell event's typed view, filled from a reading ----
namespace ev {
// Whether every item of an event's view has its place in a reading.
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  constexpr bool in_reading(const name*) { return true __VA_ARGS__; }
#define YOL_ITEM(id, kind, need, meaning) &&ItemReading::place(attr::id) < ItemReading::kIds
#define YOL_POS(index, name, kind, need, meaning) &&false
#include "destinations/generic/include/gendoc/document_events.def"

// Each item of the view where the reading keeps the first of its id.
#define YOL_EVENT(name, text_, levels_, reach_, bind_, ...) \
  inline void fill_from([[maybe_unused]] name& v, [[maybe_unused]] const ItemReading& r) { __VA_ARGS__ }
#define YOL_ITEM(id, kind, need, meaning) \
  if constexpr (ItemReading::place(attr::id) < ItemReading::kIds) v.id.put(r.at(ItemReading::place(attr::id)));
#include "destinations/generic/include/gendoc/document_events.def"

// The view of the list a reading reads: the first item of each id along its
// chain, as ev::read would find it walking, with the same checks.
template <class E>
E read(const ItemReading& reading) {
  static_assert(in_reading(static_cast<const E*>(nullptr)), "every item of the event has a place in a reading");
  static_assert(E::kReach == Reach::chain, "a reading reads along the chain");
  E v;
  fill_from(v, reading);
  v.status = check(v);
  return v;
}

// A cell event's view: from the reading the list carries (the relay's layers
// put one in every list they send), else in one walk.
template <class E>
E read_cell(int32_t count, AttributeItem* items) {
  if (const ItemReading* reading = ItemReading::of(count, items)) return read<E>(*reading);
  return read<E>(count, items);
}
}  // namespace ev
