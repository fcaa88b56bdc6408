/*
 * Runs the caller's lookup on up to three names and returns at the first hit. Callers must still
 * test the tagset for null: that is the result, with name set to the fall-back, once both messages
 * are logged.
 */
#include "destinations/markup/document/tagset_choice.h"

#include "host/core/letter_case.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kTagsetMissing = 506;  // %1 the name
constexpr int32_t kNoDefault = 507;
constexpr std::string_view kDefaultName = "tagsets.default";
}  // namespace

TagsetChoice choose_tagset(const std::function<Object*(std::string_view)>& lookup, std::string_view given,
                           std::string_view fallback) {
  TagsetChoice out;
  out.name = given.empty() ? std::string(kDefaultName) : std::string(given);
  if ((out.tagset = lookup(out.name))) return out;
  // A short name works this way: "latex" is tried as given, then as "tagsets.latex".
  const std::string prefixed = "tagsets." + out.name;
  if ((out.tagset = lookup(prefixed))) {
    out.name = prefixed;
    return out;
  }
  xpmlog(kMessages, kTagsetMissing, {out.name});
  out.name = std::string(fallback);
  if (!(out.tagset = lookup(fallback))) xpmlog(kMessages, kNoDefault);
  return out;
}

std::string_view fallback_tagset(std::string_view keyword) {
  return upper_case(keyword) == "QUVREPORT" ? "Tagsets.QuvReport10" : "Tagsets.default";
}
