// The class description of YOL.FACTOID, which the manager finds when it is
// made: described here with its selectors declared until its own set-up binds
// them.
#include "host/methods.h"
#include "yol/core/setups.h"

namespace {
constexpr Method kFactoid[] = {
    {sel::new_, nullptr, Bind::declared},
    {sel::delete_, nullptr, Bind::declared},
    {sel::add, nullptr, Bind::declared},
    {sel::term, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolfactd(ClassRequest* request) {
  return describe_class(request, {"YOL", "FACTOID", "YOL.DSUPER", kModules}, kFactoid);
}
