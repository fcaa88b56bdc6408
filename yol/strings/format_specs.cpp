/*
 * Takes format texts apart and puts them together again, and offers a few small services around
 * objects and the string manager. Splitting collects its results in one SplitSpec, whose defaults
 * stand for parts that were not found, and yolsplf then copies out the parts the caller wants.
 * Building goes the other way: yolcrtf turns a handle into a name and falls back to bare numbers
 * when there is none. The remaining functions keep no state of their own and pass their work on to
 * an object or the current task's block.
 */
#include "yol/strings/format_specs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/formats/format_names.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

namespace {
constexpr char kModelName[] = "model#%d_%d_%d_%ld";
// Counts the characters of kModelName without its terminating zero.
constexpr int32_t kModelNameLength = 18;

// The defaults are the answer for an empty or invalid text. The name has none, so split must blank
// it before anything else.
struct SplitSpec {
  char name[kFormatNameLength];
  int16_t info[fmtinfo::kCount] = {};
  int64_t handle = -1;
  int32_t width = -1;
  int32_t decimals = 0;
};

// Looks the split name up: upper case, without trailing blanks (a blank name
// as one blank).
Status look_up(TaskContext* context, SplitSpec* spec) {
  char upper[kFormatNameLength];
  int32_t length = wzstrip(spec->name, kFormatNameLength);
  // Each byte is made unsigned before it indexes the table, so a character above 127 cannot give a
  // negative index.
  for (int32_t i = 0; i < length; ++i)
    upper[i] = static_cast<char>(host_anchor()->upper[static_cast<uint8_t>(spec->name[i])]);
  if (length == 0) {
    upper[0] = ' ';
    length = 1;
  }
  return xfrname(context, upper, length, kFormatLookup, spec->info, &spec->handle);
}

Status split(TaskContext* context, const char* text, int32_t length, bool look, SplitSpec* spec) {
  std::memset(spec->name, ' ', sizeof spec->name);
  if (length < 0) length = text ? wzstlen(text) : 0;
  if (!text || length == 0) return 0;
  std::string work(text, static_cast<size_t>(length));
  // Supplies the closing dot where it was left out: "BEST" becomes "BEST." and "$8" becomes "$8.".
  // The search starts at index 1, so a leading dot does not count. Working on a copy keeps the
  // caller's text unchanged.
  if (work.find('.', 1) == std::string::npos) work += '.';
  int32_t w = -1, d = -1;
  Status s = zspltfm(work.data(), size32(work.size()), spec->name, &w, &d);
  if (failed(s)) {
    // Blanks the name again in case the failed call wrote part of it; w and d are dropped, so
    // width and decimals keep their defaults.
    std::memset(spec->name, ' ', sizeof spec->name);
    return s;
  }
  spec->width = w;
  spec->decimals = d == -1 && w != -1 ? 0 : d;
  return look ? look_up(context, spec) : 0;
}

// "w.d", "w." or "." at the position.
void append_numbers(int32_t width, int32_t decimals, char* buffer, int32_t* position) {
  // The caller has checked that the position lies inside the buffer, so room is at least 1.
  // snprintf returns the length it wanted, not what it wrote, hence the clamp: at position 42 room
  // is 3, "12.5" is cut to "12", and the returned 4 becomes 2, leaving the position at 44, on the
  // terminating zero.
  const auto room = static_cast<size_t>(kFormatTextSize - *position);
  char* at = buffer + *position;
  int n = 0;
  if (width <= 0)
    n = std::snprintf(at, room, ".");
  else if (decimals <= 0)
    n = std::snprintf(at, room, "%d.", width);
  else
    n = std::snprintf(at, room, "%d.%d", width, decimals);
  *position += std::clamp(n, 0, static_cast<int32_t>(room) - 1);
}
}  // namespace

Status yolsplf(TaskContext* context, const char* text, int32_t length, char* name, int16_t* info, int64_t* handle,
               int32_t* width, int32_t* decimals) {
  SplitSpec spec;
  Status s = split(context, text, length, handle || info, &spec);
  // The outputs are filled whatever the status, so after a failed lookup the caller still gets the
  // name, width and decimals that were split off.
  if (name) std::memcpy(name, spec.name, sizeof spec.name);
  if (info) std::memcpy(info + 1, spec.info, sizeof spec.info);
  if (handle) *handle = spec.handle;
  if (width) *width = spec.width;
  if (decimals) *decimals = spec.decimals;
  return s;
}

Status yolcrtf(TaskContext* context, int64_t handle, int32_t width, int32_t decimals, char* buffer, int32_t* position) {
  if (!buffer || !position || *position < 0 || *position >= kFormatTextSize) return fmtst::bad_request;
  const char* shown = handle >= 0 ? xfrshow(context, handle) : nullptr;
  if (!shown) {
    append_numbers(width, decimals, buffer, position);
    return 0;
  }
  const int32_t length = wzstrip(shown, kFormatNameLength);
  Status s = 0;
  // The lookup serves only to compare with the defaults, so it is skipped when both numbers are 0.
  if (width != 0 || decimals != 0) {
    int16_t info[fmtinfo::kCount];
    int64_t found = -1;
    s = xfrname(context, shown, length, kFormatLookup, info, &found);
    // A name that cannot be found is left out: the numbers are appended at *position, as without a
    // format, and the lookup's status is returned.
    if (found < 0) {
      append_numbers(width, decimals, buffer, position);
      return s;
    }
    if (width == info[fmtinfo::kDefaultWidth]) width = 0;
    if (decimals == info[fmtinfo::kDefaultDecimals] || decimals == 99) decimals = 0;
  }
  // The precision in "%.*s" leaves out the name's trailing blanks: a length of 5 with 12 and 2
  // gives "COMMA12.2". A result too long for the buffer is cut, and the position then stops at 44.
  int n = 0;
  if (width <= 0)
    n = std::snprintf(buffer, kFormatTextSize, "%.*s.", length, shown);
  else if (decimals <= 0)
    n = std::snprintf(buffer, kFormatTextSize, "%.*s%d.", length, shown, width);
  else
    n = std::snprintf(buffer, kFormatTextSize, "%.*s%d.%d", length, shown, width, decimals);
  *position = std::clamp(n, 0, kFormatTextSize - 1);
  return s;
}

Status yolsetp(Object* object, AttributeItem* items, int32_t count) {
  if (!items || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id != kForwardedProperties) continue;
    if (it.type == ty::list) return wobmth(object, nullptr, sel::set_attrs, it.v.counted.len, it.p.items);
    const int32_t rest = count - i - 1;
    // With 5 items and the counting item at index 1, rest is 3: a value of 2 forwards 2 items,
    // while 0 or 9 forwards 3.
    const int32_t n = it.v.i32 < 1 ? rest : std::min(it.v.i32, rest);
    return wobmth(object, nullptr, sel::set_attrs, n, items + i + 1);
  }
  return 0;
}

// With 1, 2, 3 and 4 the name is "model#1_2_3_4"; d is the 64-bit value that goes with "%ld".
StringHandle yoliqnm(Object* manager, int32_t a, int32_t b, int32_t c, int64_t d) {
  return yolstxs(manager, kModelName, kModelNameLength, a, b, c, d);
}

Object* yolgsm() {
  TaskControlBlock* block = yolilcb(host_current_context(), tcbkind::procedure);
  // A destination context's block is the small kind without a string manager.
  return block && block->kind != tcbkind::destination ? block->string_manager : nullptr;
}
