// A request that is no document event (an adapter's page, link and output
// requests) read as a typed view: its handler's family declares one row per
// request, the ids its handler reads with the kind and need of each, and
// reads a view filled in one walk of the items instead of looking each id up
// by hand.
//
//   inline constexpr ev::RequestRow<2> kMakeRef{sel::make_ref, {{
//       {attr::advance_number, ev::Kind::integer, ev::Need::optional},
//       {attr::keep_anchor, ev::Kind::any, ev::Need::optional}}}};
//   const auto in = ev::read_request<kMakeRef>(count, items);
//   if (failed(in.status)) return in.status;  // names the request and the item
//   const bool advance = in.get<attr::advance_number>().flag();
//
// A handler reads only ids its row lists (get<> of any other does not
// compile), each as its kind allows. The items are found as a text
// document's reader finds them: a continuation is followed where it stands.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "destinations/generic/include/gendoc/event_in_place.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "host/core/ids.h"

namespace ev {
struct RequestItem {
  int16_t id;
  Kind kind;
  Need need;
};

template <size_t N>
struct RequestRow {
  int32_t selector;
  std::array<RequestItem, N> items;
};

// A faulty item of a request: the log names the request and the item.
inline Status request_fault(int32_t selector, int16_t id, int fault) {
  const char* request = selector_name(selector);
  const char* item = attribute_id_name(id);
  wrmksub({std::string(request ? request : "?"), std::string(item ? item : "?")});
  return fault == kAbsent ? item_absent : item_type;
}

template <const auto& Row>
class Request {
 public:
  static constexpr size_t kSize = Row.items.size();

  // The place of a listed id in the row; an id the row does not list stops
  // the build here (every use is a constant; constexpr rather than consteval,
  // which clang 14 refuses inside a member template).
  static constexpr size_t place(int16_t id) {
    size_t i = 0;
    while (i < kSize && Row.items[i].id != id) ++i;
    if (i == kSize) throw "the request's row does not list the id";
    return i;
  }

  // The item of a listed id, read as its kind allows.
  template <int16_t Id>
  Item<Row.items[place(Id)].kind> get() const {
    constexpr size_t at = place(Id);
    Item<Row.items[at].kind> v;
    v.put(found_[at]);
    return v;
  }

  // Filling: the first item of a listed id is kept.
  void take(AttributeItem& it) {
    for (size_t i = 0; i < kSize; ++i)
      if (Row.items[i].id == it.id && !found_[i]) found_[i] = &it;
  }
  // 0, or the fault of the first listed item that is absent though required
  // or of a type its kind does not take.
  Status check() const {
    for (size_t i = 0; i < kSize; ++i) {
      const RequestItem& r = Row.items[i];
      const AttributeItem* it = found_[i];
      if (!it && r.need == Need::required) return request_fault(Row.selector, r.id, kAbsent);
      if (it && !kind_takes(r.kind, it->type)) return request_fault(Row.selector, r.id, kWrongType);
    }
    return 0;
  }

  Status status = 0;

 private:
  std::array<AttributeItem*, kSize> found_{};
};

// The walk of take_in_place, for a request's view.
template <const auto& Row>
bool take_named(Request<Row>& v, AttributeItem& it) {
  v.take(it);
  return true;
}

template <const auto& Row>
Request<Row> read_request(int32_t count, AttributeItem* items) {
  Request<Row> v;
  take_in_place(v, count, items);
  v.status = v.check();
  return v;
}
}  // namespace ev
