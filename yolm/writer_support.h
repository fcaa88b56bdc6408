// What the stream writers of the template classes share: the two items of
// `persist_yourself`, the framing of a class level's section, string records,
// and the method trace. Records are appended through a MemberWriter
// (hostcm/member_sink.h); every write answers 0 or the stream-not-written
// status (0x80122019), so that a writer stops at its first failure.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "hostcm/member_sink.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_tables.h"

struct TemplateData;
struct ElementEntry;

namespace yolm {

// The open "_def_" member and the string table of one persist run.
struct PersistTarget {
  IsHandle member = 0;
  StringTable* table = nullptr;
};

// Items 0 (the member, type 17) and 1 (the string table, type 17) of a
// `persist_yourself` call; false when either is missing.
bool persist_target(int32_t count, const AttributeItem* items, PersistTarget* out);

// The tag and the handle's index in the string table (-1 for none).
Status write_string_record(const PersistTarget& target, int16_t tag, StringHandle handle, int32_t mark);

// The entry of an id in the element's own first attribute list (whatever its
// mark: the class levels keep their values there under negative ids), or null.
ElementEntry* own_attribute(const TemplateData* data, int16_t id);

// The frame of a subclass's `persist_yourself`: the parent class's
// `persist_yourself` with the same items, then the section this level writes
// between 613 (with the section's version) and 614. The parent's failure is
// answered as it came; a failed write of this level answers 0x80122019.
using SectionWriter = Status (*)(Object* self, ClassRecord* context, const PersistTarget& target);
Status persist_level(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                     SectionWriter section, int64_t version = 1);

}  // namespace yolm
