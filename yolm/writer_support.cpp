/*
 * Writes one class level of a template element to the output member. A class such as the title
 * hands persist_level a callback; persist_level checks the call's items, lets the parent class
 * write first, then frames the callback's records with a version and an end mark. The callback
 * writes texts through write_string_record, which stores a table index instead of the characters.
 */
#include "yolm/writer_support.h"

#include "hostcm/tagged_stream.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_object.h"
#include "yol/include/yol_services.h"

namespace yolm {

bool persist_target(int32_t count, const AttributeItem* items, PersistTarget* out) {
  if (!items || count < 2) return false;
  out->member = stream_of(items[0]);
  out->table = static_cast<StringTable*>(items[1].v.ptr);
  return out->member != 0 && out->table != nullptr;
}

Status write_string_record(const PersistTarget& target, int16_t tag, StringHandle handle, int32_t mark) {
  // The index is looked up before the tag is written, so a failed lookup leaves no tag without its
  // index.
  int16_t index = -1;
  if (failed(yolv::yolsstr(target.table, handle, &index, mark))) return st::stream_not_written;
  MemberWriter w(target.member);
  w.tag(tag);
  return w.i16(index);
}

ElementEntry* own_attribute(const TemplateData* data, int16_t id) {
  for (ElementEntry* e = data->attribute_list; e; e = e->next)
    if (e->item.id == id) return e;
  return nullptr;
}

Status persist_level(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                     SectionWriter section, int64_t version) {
  TraceGuard trace(self, context, sel::persist_yourself);
  PersistTarget target;
  Status s = persist_target(count, items, &target) ? 0 : st::stream_not_written;
  if (s == 0) s = wobmth(self, context->parent, sel::persist_yourself, count, items);
  // A nonzero parent status that is not a failure still lets this section be written, and is
  // answered if the section succeeds.
  if (!failed(s)) {
    MemberWriter w(target.member);
    Status section_status = w.tag(tag::version);
    if (section_status == 0) section_status = w.i64(version);
    if (section_status == 0) section_status = section(self, context, target);
    if (section_status == 0) section_status = w.end();
    if (section_status != 0) s = st::stream_not_written;
  }
  trace.exit();
  return s;
}

}  // namespace yolm
