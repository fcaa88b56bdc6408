// The class descriptions of YOL.FACTOID and YOL.MATRIX, whose requests the
// manager names when it is made: described here with their selectors
// declared, so that the manager finds them, until their own set-ups bind them.
#include "host/methods.h"
#include "yol/core/setups.h"

namespace {
constexpr Method kFactoid[] = {
    {sel::new_, nullptr, Bind::declared},
    {sel::delete_, nullptr, Bind::declared},
    {sel::add, nullptr, Bind::declared},
    {sel::term, nullptr, Bind::declared},
};
constexpr Method kMatrix[] = {
    {sel::new_, nullptr, Bind::declared},
    {sel::delete_, nullptr, Bind::declared},
    {sel::add_slice, nullptr, Bind::declared},
    {sel::add_matrix, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolfactd(ClassRequest* request) {
  return describe_class(request, {"YOL", "FACTOID", "YOL.DSUPER", kModules}, kFactoid);
}

Status yolmatxd(ClassRequest* request) {
  return describe_class(request, {"YOL", "MATRIX", "YOL.YOL", kModules}, kMatrix);
}
