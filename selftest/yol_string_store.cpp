// string2 and string3: strings read from a data set into the task's string
// manager, and strings persisted into an item store and restored into a
// second string manager.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/stores/datasets.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/print.h"
#include "host/services/print_file.h"
#include "hostcm/strings.h"
#include "hostcm/tagged_cursor.h"
#include "host/core/tasks.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kBufferSize = 256;
constexpr std::string_view kStore = "QUVUSER.TESTIT";

// Fetches a string's text into a buffer of `size` bytes.
std::string fetch(Object* strings, StringHandle handle, char* buffer, int32_t size) {
  AttributeItem h = item_of(attr::string_handle, ty::handle);
  h.v.ptr = handle;
  AttributeItem out = item_of(attr::buffer, ty::text);
  out.p.text = buffer;
  // The capacity field has 16 bits, so size must not exceed 65535.
  out.v.counted.cap = static_cast<uint16_t>(size);
  AttributeItem items[] = {h, out};
  // A failed get and a missing text both give an empty string, so a caller cannot tell them from a
  // string that is empty.
  if (failed(send(strings, sel::get_string, std::span<AttributeItem>(items))) || !items[1].p.text) return {};
  return std::string(items[1].text_view());
}

// The six strings string3 stores: a message, a plain text, and formatted ones.
std::vector<StringHandle> six_strings(Object* strings) {
  static const int32_t six_six_six = 666;
  static const char* const number_text = "number";
  const double stamp = 123456789.0;
  // A braced list is evaluated from left to right, so the strings are created in the order shown.
  // That position later pairs each one with its restored copy.
  return {yolv::yolsmsg(strings, 243, 15),
          yolv::yolstxt(strings, "This is test string number 1", 28),
          yolv::yolstxs(strings, "Test string %@*s %d", -1, 6, &number_text, 3),
          yolv::yolsmgs(strings, 16, 27, "test", "FOO", &six_six_six, "junk"),
          yolv::yolstxs(strings, "Datetime: %8&g %5.2&g", -1, "datetime", stamp, "datetime.", stamp),
          yolv::yolstxs(strings, "Datetime: %8.$g %5.$g", -1, format_handle("datetime."), stamp, format_handle("datetime."), stamp)};
}

// Holds the three levels of an open item store, with 0 meaning not open. The store handle stays
// open across close_member, so the same object can write the member and then open it again for
// reading.
struct Store {
  IsHandle store = 0, directory = 0, member = 0;
  ~Store() {
    if (store) xysclos(store, 0);  // closes what is open below it as well
  }
  // The directory is opened for reading when the member is read whole.
  Status open_for(int32_t access, OpenRecord* record) {
    // With read and whole given, the directory gets read alone; write_new passes through
    // unchanged.
    const int32_t directory_access = access & ~is_access::whole;
    // A store opened by an earlier call is used again. Opening it a second time would overwrite
    // the handle that the destructor has to close.
    Status s = store ? 0 : xysopen(0, &store, kStore.data(), size32(kStore.size()), nullptr,
                                   is_kind::store, is_access::update, nullptr);
    s = step(s, [&] { return xysopen(store, &directory, "STRINGS", 7, nullptr, is_kind::directory, directory_access, nullptr); });
    return step(s, [&] { return xysopen(directory, &member, "ITEM", 4, nullptr, is_kind::member, access, record); });
  }
  Status close_member() {
    const Status s = directory ? xysclos(directory, 0) : 0;  // the member goes with its directory
    // The handles are cleared even if closing failed, so they are not used again. Closing has to
    // come before the next open_for, which overwrites both.
    directory = member = 0;
    return s;
  }
};

// Writes the strings one after another in list order and stops at the first failure, leaving the
// earlier ones written. No count is added here, so the reader has to know how many there are.
Status persist(Object* strings, const std::vector<StringHandle>& list, IsHandle member) {
  for (StringHandle handle : list) {
    AttributeItem h = item_of(attr::string_handle, ty::handle);
    h.v.ptr = handle;
    AttributeItem to = item_of(attr::table_member, ty::pointer);
    // The member handle is a number, so it travels in the 64-bit field although the item is typed
    // as a pointer.
    to.v.i64 = static_cast<int64_t>(member);
    AttributeItem items[] = {short_of(0, 0), h, to};
    if (Status s = send(strings, sel::persist_string, std::span<AttributeItem>(items)); failed(s)) return s;
  }
  return 0;
}

Status restore(Object* second, const OpenRecord& record, size_t count, std::vector<StringHandle>* out) {
  // One cursor serves the whole loop and is passed by address, so each restore goes on where the
  // one before it stopped. A new cursor per string would start at the first one again.
  TaggedCursor cursor(record.buffer, record.length);
  for (size_t i = 0; i < count; ++i) {
    AttributeItem items[] = {item_of(0, ty::handle), item_ptr(attr::table_member, &cursor)};
    if (Status s = send(second, sel::restore_string, std::span<AttributeItem>(items)); failed(s)) return s;
    // The manager returns the new handle in the first item. After a failure part of the way
    // through, out still holds the handles restored so far.
    out->push_back(static_cast<StringHandle>(items[0].v.ptr));
  }
  return 0;
}
}  // namespace

Status yol_string3(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(true);
  if (s < 0) return s;
  Object* second = nullptr;
  // The second manager shares no handles with the first: a restored string has to be fetched from
  // second, and an original from f.strings.
  s = f.make(nullptr, "yol", "string_manager", &second);
  if (s < 0) return s;
  const std::vector<StringHandle> first = six_strings(f.strings);
  Store store;
  s = store.open_for(is_access::write_new, nullptr);
  s = step(s, [&] { return persist(f.strings, first, store.member); });
  // The member was opened for writing and has to be closed before open_for can open it for
  // reading.
  s = step(s, [&] { return store.close_member(); });
  OpenRecord record{};
  // The member stays open while restore works through the record's buffer; the Store destructor
  // closes it on return.
  s = step(s, [&] { return store.open_for(is_access::read | is_access::whole, &record); });
  std::vector<StringHandle> restored;
  s = step(s, [&] { return restore(second, record, first.size(), &restored); });
  if (s < 0) return s;
  std::array<char, kBufferSize> one{}, two{};
  // Past the check above, restore has added one handle for each entry of first, so both lists have
  // the same length and restored[i] exists.
  for (size_t i = 0; i < first.size(); ++i) {
    // The keys printed are positions counted from 1, not handle values, so the output does not
    // depend on the handles.
    say("Key 1: %ld  -- Key 2: %ld", static_cast<long>(i + 1), static_cast<long>(i + 1));
    const std::string a = fetch(f.strings, first[i], one.data(), kBufferSize);
    const std::string b = fetch(second, restored[i], two.data(), kBufferSize);
    say("S1(%s)\nS2(%s)\n", a.c_str(), b.c_str());
  }
  return 0;
}

namespace {
// A variable of the data set and where its formatted value sits in the row.
struct Column {
  VariableDescriptor d;
  int32_t width;
  int32_t at;
  bool numeric;
  // Numeric values are read into this field and formatted later; character values go straight into
  // the row at offset at.
  double value = 0;
};

std::string formatted(const Column& c, const std::vector<char>& row) {
  if (!c.numeric) return std::string(row.data() + c.at, static_cast<size_t>(c.width));
  char text[64] = {};
  // The output length is held to the 64 bytes of text: a width of 12 gives 12, a width of 80 gives
  // 64.
  int32_t length = static_cast<int32_t>(std::min<size_t>(sizeof text, static_cast<size_t>(c.width)));
  // The format name is taken by its stored length, and a variable without a format uses BEST.
  const std::string format = c.d.format_length > 0 ? std::string(c.d.format, static_cast<size_t>(c.d.format_length)) : "BEST";
  if (failed(yolv::fmt_dbl(c.value, c.width, c.d.format_decimals, length, format.data(),
                            size32(format.size()), text, &length)))
    return "*";
  // fmt_dbl sets length. A negative one would turn into a huge size in the cast, so it is raised
  // to 0.
  return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

Status read_strings(YolFrame& f, const MemberDescriptor& name) {
  DsHandle ds = 0, reader = 0;
  Status s = xoopen(&ds, &name, ds_open::input);
  if (s < 0) return s;
  DataSetInfo observations, variables;
  s = xoinfo(ds, ds_info::observations, &observations);
  s = step(s, [&] { return xoinfo(ds, ds_info::variables, &variables); });
  // The variable count has meaning only if both queries succeeded; after a failure there are no
  // columns and the loops over them do nothing.
  std::vector<Column> columns(s < 0 ? 0 : static_cast<size_t>(variables.value));
  int32_t total = 0;
  for (size_t v = 0; v < columns.size() && s >= 0; ++v) {
    Column& c = columns[v];
    xvnamei(&c.d);
    // Variables are numbered from 1, while columns is indexed from 0.
    s = xvname(ds, static_cast<int32_t>(v + 1), &c.d);
    c.numeric = c.d.type == ds_type::numeric;
    // The format's width comes first, then 12 for a number or the stored length for text. For
    // example, an unformatted number sits at 0 with width 12, a text of length 8 follows at 12,
    // and total becomes 20.
    c.width = c.d.format_width > 0 ? c.d.format_width : c.numeric ? 12 : c.d.length;
    c.at = total;
    total += c.width;
  }
  // At least one byte is allocated, even with no columns. The reader is given addresses inside row
  // and columns below, so neither may be resized after this point.
  std::vector<char> row(static_cast<size_t>(std::max(total, 1)), ' ');
  s = step(s, [&] { return xvgeti(ds, size32(columns.size()), 0, &reader); });
  for (Column& c : columns) {
    s = step(s, [&] {
      return c.numeric ? xvgetd(reader, &c.d, 0, &c.value, sizeof c.value)
                       : xvgetd(reader, &c.d, 0, row.data() + c.at, c.width);
    });
  }
  s = step(s, [&] { return xvgete(reader); });
  std::vector<StringHandle> kept;
  int32_t longest = 0;
  while (s >= 0 && xoget(ds) == 0) {
    s = xyvget(reader, 0);
    // Each observation overwrites the same row and value fields, so the texts must be formatted
    // and stored before the next read.
    for (const Column& c : columns) {
      std::string text = formatted(c, row);
      int32_t length = 0;
      wzstjls(text.data(), size32(text.size()), 'l', &length, nullptr);
      // A value left with no characters adds no string, so kept can hold fewer entries than
      // observations times variables.
      if (length <= 0) continue;
      kept.push_back(yolv::yolstxt(f.strings, text.data(), length));
      longest = std::max(longest, length);
    }
  }
  // The data set is closed before the status is looked at, so a failure above also gets here.
  xoclose(ds, 0);
  if (s < 0) return s;
  xppage();
  say("MAX string length: %d", longest);
  std::vector<char> line(static_cast<size_t>(xpoutl()) + 1);
  for (StringHandle h : kept) fetch(f.strings, h, line.data() + 1, size32(line.size() - 1));
  AttributeItem stats[] = {item_of(attr::bytes_used, ty::i64), item_of(attr::string_count, ty::i32)};
  send(f.strings, sel::stats, std::span<AttributeItem>(stats));
  // The first figure counts the strings handed over by this loop and the second is the manager's
  // own count, so the two need not agree.
  say("RAW STATS: added(%d) contained(%d) memory(%ld)", static_cast<int>(kept.size()), stats[1].v.i32,
      static_cast<long>(stats[0].v.i64));
  return 0;
}
}  // namespace

Status yol_string2(const CaseCall& call) {
  YolFrame f;
  Status s = f.begin(true);
  if (s >= 0) {
    // Two items: library and member; one item: the member.
    std::string_view library, member;
    // The library is cut to 8 characters and the member to 32; shorter texts pass whole. With no
    // items both stay empty, and items after the second are ignored.
    if (call.count >= 2) {
      library = call.items[0].text_view().substr(0, 8);
      member = call.items[1].text_view().substr(0, 32);
    } else if (call.count == 1) {
      member = call.items[0].text_view().substr(0, 32);
    }
    MemberDescriptor name{};
    s = host_member_descriptor(library, member, "DATA", &name);
    // The refusal names the member it was given.
    if (failed(s)) wrmksub({std::string(member)});
    s = step(s, [&] { return read_strings(f, name); });
  }
  log_final(s);
  return s;
}
