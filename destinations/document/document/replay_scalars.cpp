// The scalar overrides of a replay: a data set with one observation per
// override (Label1 the scalar's name, cValue1 / nValue1 its value, the first
// letter of Label2 its group: O "_OUTPUT_", D "_DATA_", C the group named by
// cValue2) read once into a two-level collection: group name -> (scalar name
// -> double or string handle). Each output the replay restores from a named
// entry gets it through override_scalars.
#include "destinations/document/document/replay_scalars.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNoOverrides = st::make(0x801222BDu);
constexpr Status kAbsent = st::make(0x80008026u);
constexpr int32_t kColumns = 5;  // Label1, cValue1, nValue1, Label2, cValue2 (optional)
constexpr const char* kNames[kColumns] = {"Label1", "cValue1", "nValue1", "Label2", "cValue2"};

struct Column {
  VariableDescriptor v{};
  std::vector<char> slot;
  bool present = false;
};

std::string trimmed(const Column& c) {
  size_t n = c.slot.size();
  while (n > 0 && (c.slot[n - 1] == ' ' || c.slot[n - 1] == '\0')) --n;
  return std::string(c.slot.data(), n);
}

bool missing(const Column& c) {
  uint64_t bits = 0;
  std::memcpy(&bits, c.slot.data(), sizeof bits);
  return (bits >> 48) == 0xFFFF;  // every missing value has its top 16 bits set
}

Status refuse(DsHandle ds) {
  DataSetInfo library, member;
  xoinfo(ds, ds_info::library, &library);
  xoinfo(ds, ds_info::member, &member);
  std::string lib(library.library, sizeof library.library);
  while (!lib.empty() && lib.back() == ' ') lib.pop_back();
  wrmksub({"", "", "", lib + "." + std::string(member.member, size_t(std::max<int16_t>(member.member_length, 0)))});
  return kNoOverrides;
}

Status find_columns(DsHandle ds, Column* columns) {
  for (int32_t i = 0; i < kColumns; ++i) {
    int32_t number = 0;
    Status s = xvfind(ds, kNames[i], int32_t(std::strlen(kNames[i])), &number);
    if (failed(s) || number <= 0) {
      if (i == kColumns - 1) continue;  // cValue2 may be left out
      return refuse(ds);
    }
    if (failed(s = xvname(ds, number, &columns[i].v))) return s;
    const bool numeric = columns[i].v.type == ds_type::numeric;
    if (numeric != (i == 2)) return refuse(ds);  // nValue1 numeric, the others character
    columns[i].slot.assign(numeric ? sizeof(double) : size_t(columns[i].v.length), '\0');
    columns[i].present = true;
  }
  return 0;
}

AttributeItem handle_item(StringHandle h) {
  AttributeItem it = item_of(0, ty::handle);
  it.v.ptr = h;
  return it;
}

Status new_array(Pool* pool, Object** out) {
  const AttributeItem placement = item_ptr(attr::pool, pool);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0)};
  return host_new_inst("Collection", "AssociativeArray", out, &placement, 1, options);
}

// The group of an observation by its letter; any other letter keeps the
// previous observation's group (none before the first: the observation is
// skipped and reported).
Status pick_group(Object* outer, Object* strings, Pool* pool, char letter, const std::string& c_group,
                  Object** group, Object* fixed[2]) {
  if (letter == 'O' || letter == 'D') {
    Object*& g = fixed[letter == 'O' ? 0 : 1];
    if (!g) {
      if (Status s = new_array(pool, &g); failed(s)) return s;
      const char* name = letter == 'O' ? "_OUTPUT_" : "_DATA_";
      AttributeItem add[] = {handle_item(yolv::yolstxt(strings, name, int32_t(std::strlen(name)))), item_obj(0, g)};
      if (Status s = send(outer, sel::add, std::span<AttributeItem>(add)); failed(s)) return s;
    }
    *group = g;
    return 0;
  }
  if (letter != 'C') return 0;
  const StringHandle key = yolv::yolstxt(strings, c_group.data(), int32_t(c_group.size()));
  AttributeItem get[] = {handle_item(key), item_obj_out(0)};
  Status s = send(outer, sel::get, std::span<AttributeItem>(get));
  if (!failed(s) && get[1].v.obj) {
    *group = get[1].v.obj;
    return 0;
  }
  if (failed(s) && !status_is(s, kAbsent)) return s;
  Object* made = nullptr;
  if (s = new_array(pool, &made); failed(s)) return s;
  AttributeItem add[] = {handle_item(key), item_obj(0, made)};
  if (s = send(outer, sel::add, std::span<AttributeItem>(add)); failed(s)) return s;
  *group = made;
  return 0;
}

Status add_value(Object* group, Object* strings, const Column* c) {
  const std::string key = trimmed(c[0]);
  if (key.empty()) return 0;  // no scalar named
  AttributeItem add[] = {handle_item(yolv::yolstxt(strings, key.data(), int32_t(key.size()))), item_of(0, ty::dbl)};
  if (!missing(c[2])) {
    std::memcpy(&add[1].v.d, c[2].slot.data(), sizeof(double));
  } else {
    const std::string text = trimmed(c[1]);
    if (text.empty()) return 0;  // neither value: nothing to override
    add[1] = handle_item(yolv::yolstxt(strings, text.data(), int32_t(text.size())));
  }
  return send(group, sel::add, std::span<AttributeItem>(add));
}

Status read_observations(DsHandle ds, Column* columns, Object* outer, Object* strings, Pool* pool) {
  DsHandle reader = 0;
  int32_t bound = 0;
  for (int32_t i = 0; i < kColumns; ++i) bound += columns[i].present ? 1 : 0;
  Status s = xvgeti(ds, bound, 0, &reader);
  for (int32_t i = 0; i < kColumns && !failed(s); ++i)
    if (columns[i].present)
      s = xvgetd(reader, &columns[i].v, 0, columns[i].slot.data(), int32_t(columns[i].slot.size()));
  if (!failed(s)) s = xvgete(reader);
  Object* group = nullptr;
  Object* fixed[2] = {nullptr, nullptr};
  for (int64_t observation = 1; !failed(s); ++observation) {
    const Status got = xoget(ds);
    if (status_is(got, ds_st::end)) break;
    if (failed(s = got) || failed(s = xyvget(reader, 0))) break;
    const std::string label2 = trimmed(columns[3]);
    const char letter = label2.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(label2[0])));
    if (letter == 'C' && (!columns[4].present || trimmed(columns[4]).empty())) {
      host_log_warning("Scalar override " + std::to_string(observation) +
                       " names a C group but gives no cValue2; it is left out.");
      continue;
    }
    if (failed(s = pick_group(outer, strings, pool, letter, columns[4].present ? trimmed(columns[4]) : "", &group,
                              fixed)))
      break;
    if (!group) {
      host_log_warning("Scalar override " + std::to_string(observation) + " names no group (Label2 \"" + label2 +
                       "\" does not begin with O, D or C); it is left out.");
      continue;
    }
    s = add_value(group, strings, columns);
  }
  if (reader) xvgett(reader);
  return s;
}
}  // namespace

Status build_scalars(DsHandle ds, Pool* pool, Object* strings, Object** out) {
  *out = nullptr;
  if (!ds) return kNoOverrides;
  Column columns[kColumns];
  Status s = find_columns(ds, columns);
  if (failed(s)) return s;
  Object* outer = nullptr;
  if (s = new_array(pool, &outer); failed(s)) return s;
  *out = outer;
  return read_observations(ds, columns, outer, strings, pool);
}
