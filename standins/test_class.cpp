// TEST.XOBTEST: the test class, a plain parent that the test classes
// of modules build on. It has no methods or data of its own.
#include "standins/standins.h"
#include "host/classes/methods.h"

namespace {
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status xobtest_setup(ClassRequest* request) {
  return setup_class(request, {"TEST", "XOBTEST", "BASE.OBJECT", kModules}, std::span<const Method>{});
}
