// Which tagset a markup document or adapter binds: the name as given (the
// default tagset's name when none is given), then "tagsets." + the name,
// then, after message 506 naming it, the fall-back; message 507 when that is
// missing too. Names are of any length. The markup adapter falls back to the
// report tagset for its QUVREPORT keyword.
#pragma once
#include <functional>
#include <string>
#include <string_view>

struct Object;

struct TagsetChoice {
  Object* tagset = nullptr;
  std::string name;  // the name it was found under
};

TagsetChoice choose_tagset(const std::function<Object*(std::string_view)>& lookup, std::string_view given,
                           std::string_view fallback);
// The fall-back of a destination keyword: "Tagsets.QuvReport10" for
// QUVREPORT (in any case), else "Tagsets.default".
std::string_view fallback_tagset(std::string_view keyword);
