// YOL.OS_MANAGER: questions about the path (query, show, set_macro_var and
// the attribute 514, writable).
#include <string>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "yol/stores/os_manager.h"

namespace {
// Answers questions about the current path by walking its entries under the manager's lock,
// without changing the path or opening the entries' stores. The results go to the caller's items,
// the log or a macro variable. Access is reported as the entry records it, not as tested on the
// store itself.
constexpr int32_t kMessages = 580;
constexpr int32_t kPathHeading = 180;
constexpr int32_t kPathLine = 222;
constexpr char kMacroName[] = "SYSYOLPATH";
constexpr int32_t kMacroMode = 71;
constexpr char kMasterLibrary[] = "QUVHELP";
constexpr char kMasterMember[] = "TMPLMST";

Status descriptor_of(std::string_view library, std::string_view member, MemberDescriptor* out) {
  return host_member_descriptor(library, member, "ITEMSTOR", out);
}
}  // namespace

Status osm_query(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard traced(self, context, selector);
  if (count < 3) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // Stores are compared by member descriptor instead of by name text. If the store asked about has
  // no descriptor the call fails, whereas a path entry without one is merely passed over.
  MemberDescriptor asked{}, other{};
  Status s = descriptor_of(osm_item_text(items[0]), osm_item_text(items[1]), &asked);
  if (failed(s)) return s;
  int32_t answer = 0;
  if (!failed(descriptor_of(kMasterLibrary, kMasterMember, &other)) && xdcomp(&asked, &other) == 0) {
    // The master store is tested before the path and answers -1 even when it is also an entry.
    // Otherwise the answer is the access of the first matching entry, or 0 when none matches.
    answer = -1;
  } else {
    for (const PathEntry* e = d->first; e && !answer; e = e->next)
      if (!failed(descriptor_of(osm_entry_library(*e), osm_entry_member(*e), &other)) && xdcomp(&asked, &other) == 0)
        answer = e->access;
  }
  items[2] = item_i32(attr::positional, answer);
  return 0;
}

Status osm_show(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // The heading is written for an empty path as well, with "Empty" as its last substitution; the
  // numbered lines then do not appear.
  xpmlog(kMessages, kPathHeading, {"3", "YOL", "PATH", d->first ? "" : "Empty"});
  host_log_write("");
  int32_t number = 0;
  for (const PathEntry* e = d->first; e; e = e->next)
    xpmlog(kMessages, kPathLine,
           {std::to_string(++number), osm_padded_library(*e), osm_entry_member(*e), osm_access_text(e->access), ""});
  return 0;
}

Status osm_set_macro_var(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // Each entry adds a blank and its text, so the value starts with a blank: " LIB1.ONE(UPDATE)
  // LIB2.TWO(READ)". An empty path sets the variable to empty text.
  std::string text;
  for (const PathEntry* e = d->first; e; e = e->next)
    text += " " + osm_shown_library(*e) + "." + osm_entry_member(*e) + "(" + osm_access_text(e->access) + ")";
  return xjsympc(xtanch(), kMacroName, sizeof kMacroName - 1, text.data(), size32(text.size()),
                 kMacroMode);
}

// Attribute 514: true when some store of the path may be written.
Status osm_writable(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return 0;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  // When the lock cannot be had the item is left untouched and the status is still 0.
  if (failed(lock.status())) return 0;
  bool writable = false;
  // One entry with an access other than READ is enough; an empty path gives 0.
  for (const PathEntry* e = d->first; e; e = e->next) writable |= e->access != osaccess::read;
  items[0].type = ty::flag;
  items[0].p.flag = writable ? 1 : 0;
  items[0].status = 0;
  return 0;
}
