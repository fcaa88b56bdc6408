// BI.DATA: the data object of a report table. It is a table data object whose
// questions about the table's class levels are answered by a delegate (the
// class information object) that the table adapter sets; the crossing records
// the current rows belong to are two of its attributes.
//
// Its fields follow YOL.DATA's, whose size belongs to the main module: the
// set-up places them after the parent's block, as the class system reports it.
#include <cstring>

#include "host/core/log.h"
#include "report/quvyolbi.h"

namespace {
struct BiDataFields {
  Object* delegate;        // 2662
  int32_t first_crossing;  // 2668: index of the first crossing record of the current rows
  int32_t crossing_count;  // 341: crossing records of the current rows
};

constexpr Status kNoDelegate = st::make(0x8012200Eu);

int32_t align8(int32_t n) { return (n + 7) & ~7; }

BiDataFields* fields(Object* self, const ClassRecord* context) {
  return reinterpret_cast<BiDataFields*>(static_cast<char*>(obj_data(self, context)) +
                                         align8(context->parent->layout->instance_size));
}

// The class-level questions go unchanged to the delegate.
Status data_delegate(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  Object* delegate = fields(self, context)->delegate;
  if (!delegate) {
    wrmksub({std::string(wobsels(selector))});
    return kNoDelegate;
  }
  return wobmth(delegate, nullptr, selector, count, items);
}

// Nothing of a report table's data can be given back; answering lets a view's
// retry after making room go ahead.
Status data_make_room(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

AttributeDeclaration attributes[3];

constexpr Method kMethods[] = {
    {sel::output_class_level, data_delegate, Bind::instance},
    {sel::class_level_value, data_delegate, Bind::instance},
    {sel::class_level, data_delegate, Bind::instance},
    {sel::class_level_extra, data_delegate, Bind::instance},
    {sel::make_room, data_make_room, Bind::instance},
};
}  // namespace

Status bidata(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("YOL", "DATA", &parent);
  if (failed(s)) return s;
  const int32_t base = align8(parent->layout->instance_size);
  auto at = [base](size_t offset) { return base + static_cast<int32_t>(offset); };
  attributes[0] = {attr::delegate, at(offsetof(BiDataFields, delegate)), attraccess::read_write, ty::object, 0, 0, 0};
  attributes[1] = {attr::first_crossing, at(offsetof(BiDataFields, first_crossing)), attraccess::read_write, ty::i32,
                   0, 0, 0};
  attributes[2] = {attr::crossing_count, at(offsetof(BiDataFields, crossing_count)), attraccess::read_write, ty::i32,
                   0, 0, 0};
  const int32_t size = base + static_cast<int32_t>(sizeof(BiDataFields));
  return setup_class(request, {"BI", "DATA", "YOL.DATA", kBiModules, attributes, size}, kMethods);
}
