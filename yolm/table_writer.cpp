// TEMPLATE.TABLE, writing side: after the base section, the table's section
// holds its six name lists (columns, rows, two of titles, cells and one
// without a class), each entry as its raw form: the name, an optional second
// text, and whether it is restored by reference.
#include <climits>

#include "hostcm/member_sink.h"
#include "yol/include/template_table.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

namespace {
// The entries of a list's circle, at most INT16_MAX of them; -1 for more.
int32_t raw_entries(const TableNameList& list) {
  if (!list.raw_last) return 0;
  int32_t n = 0;
  const RawNameEntry* first = list.raw_last->next;
  for (const RawNameEntry* e = first; e; e = e->next) {
    if (++n > INT16_MAX) return -1;
    if (e == list.raw_last) break;
  }
  return n;
}

Status write_entry(const yolm::PersistTarget& t, const RawNameEntry& e) {
  int16_t name = -1;
  if (failed(yolv::yolsstr(t.table, e.name, &name, 1))) return st::stream_not_written;
  const bool has_second = e.second != nullptr;
  MemberWriter w(t.member);
  w.i16(has_second ? 1 : 0);
  w.i16(e.by_reference ? 1 : 0);
  Status s = w.i16(name);
  if (s != 0 || !has_second) return s;
  int16_t second = -1;
  if (failed(yolv::yolsstr(t.table, e.second, &second, 0))) return st::stream_not_written;
  return w.i16(second);
}

Status write_list(const yolm::PersistTarget& t, int16_t tag, const TableNameList& list) {
  const int32_t count = raw_entries(list);
  if (count <= 0) return count == 0 ? 0 : st::stream_not_written;
  MemberWriter w(t.member);
  w.tag(tag);
  Status s = w.i16(static_cast<int16_t>(count));
  const RawNameEntry* e = list.raw_last->next;
  for (int32_t i = 0; s == 0 && i < count; ++i, e = e->next) s = write_entry(t, *e);
  return s;
}

Status write_lists(Object* self, ClassRecord*, const yolm::PersistTarget& target) {
  const TableData* d = table_data(self);
  Status s = 0;
  for (int32_t i = 0; s == 0 && i < kTableNameListCount; ++i)
    s = write_list(target, kTableNameLists[i].tag, d->lists[i]);
  return s;
}

// 183: the base section, then the table's.
Status persist_yourself(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return yolm::persist_level(self, context, count, items, write_lists);
}
}  // namespace

Status yoltbl2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, persist_yourself, Bind::instance},
  };
  bind_methods(request, kMethods);
  yoltbl2l_compile(request);
  return yoltbl2l_source(request);
}
