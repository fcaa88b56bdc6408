// The class-lookup entry of the root destination module: "oda" only in package
// "yol"; the root views in any package, so that every destination family that
// does not build a view of its own gets the root one.
#include "destinations/oda/quvoda.h"

#include <string>

#include "host/log.h"
#include "hostcm/strings.h"

namespace {
using SetupFn = Status (*)(ClassRequest*);

struct ClassName {
  const char* package;  // null: any package
  const char* name;
  SetupFn setup;        // null: not part of the module yet, and answers as unknown
};

constexpr ClassName kClasses[] = {
    {"yol", "oda", oda},         {nullptr, "table_view", yoltblv}, {nullptr, "tree_view", yoltrev},
    {nullptr, "by_view", yolbyv}, {nullptr, "view", yolview},       {nullptr, "batch_view", yolbchv},
    {nullptr, "grseg_view", yolgsgv},
};

// Equal length, equal text ignoring case.
bool same(const char* want, const char* got, int32_t length) {
  const int32_t n = wzstlen(want);
  return got && length == n && wzsteqn(want, n, got, length) == 1;
}

const ClassName* find(const ClassRequest* r) {
  for (const auto& c : kClasses)
    if ((!c.package || same(c.package, r->package_name, r->package_length)) &&
        same(c.name, r->class_name, r->class_length))
      return &c;
  return nullptr;
}
}  // namespace

Status quvoda(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) return st::class_not_found;
  const ClassName* c = find(r);
  if (c && c->setup) return c->setup(r);
  const size_t length = r->class_name && r->class_length > 0 ? static_cast<size_t>(r->class_length) : 0;
  wrmksub({std::string(r->class_name ? r->class_name : "", length), "QUVODA  "});
  return st::class_not_found;
}
