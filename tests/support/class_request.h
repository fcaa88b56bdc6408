// Asking a module's entry for one class, as the class catalog does.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "host/core/narrowing.h"

namespace testing_support {

// A request for package.name; both texts must outlive the request.
inline ClassRequest class_request(std::string_view package, std::string_view name) {
  ClassRequest r{};
  r.package_name = package.data();
  r.package_length = size32(package.size());
  r.class_name = name.data();
  r.class_length = size32(name.size());
  return r;
}

// The entry's answer to one request; *found (when given) receives the class made.
inline Status ask_entry(LookupFn entry, std::string_view package, std::string_view name,
                        ClassRecord** found = nullptr) {
  ClassRequest r = class_request(package, name);
  ClassRequest* rp = &r;
  const Status s = entry(1, &rp);
  if (found) *found = r.result;
  return s;
}

}  // namespace testing_support
