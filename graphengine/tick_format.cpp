/*
 * Resolves a format text to a host format handle once, then writes tick values through it.
 * Failures while resolving or writing end in the caller's plain label.
 */
#include "graphengine/tick_format.h"

#include <array>

#include "host/core/narrowing.h"
#include "host/formats/format_values.h"

namespace graph_engine {
namespace {
// Limits both the format text accepted and the field written.
constexpr int32_t kField = 64;
}  // namespace

// An early return leaves handle_ at 0, so given() is false and label() hands back the plain text.
TickFormat::TickFormat(std::string_view text) {
  std::array<char, kFormatNameLength> name{};
  int32_t width = -1, decimals = -1;
  if (text.empty() || text.size() > kField ||
      failed(zspltfm(text.data(), size32(text.size()), name.data(), &width, &decimals)))
    return;
  std::array<int16_t, fmtinfo::kCount> info{};
  int64_t handle = 0;
  if (failed(xfrname(nullptr, name.data(), kFormatNameLength, kFormatLookup, info.data(), &handle)) ||
      info[fmtinfo::kKind] != fmtkind::numeric)
    return;
  // Stored only after the lookup and the numeric check have passed.
  handle_ = handle;
  width_ = width;
  decimals_ = decimals;
}

std::string TickFormat::label(double value, const std::string& plain) const {
  if (!given()) return plain;
  std::array<char, kField> out{};
  FormatRequest r;
  r.width = width_;
  r.decimals = decimals_;
  r.value = &value;
  r.out = out.data();
  r.out_length = kField;
  r.flags = fmtreq::fit;
  const Status s = xffmt(handle_, &r);
  if (failed(s) || s == fmtst::no_fit || r.written <= 0) return plain;
  std::string_view text(out.data(), static_cast<size_t>(r.written));
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // A field of nothing but blanks counts as no label.
  return text.empty() ? plain : std::string(text);
}

}  // namespace graph_engine
