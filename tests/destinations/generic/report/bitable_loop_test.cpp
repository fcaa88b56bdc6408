// GENDOC.BITABLE_VIEW through the allocation-failure loop: a whole
// report-model table from new, through its rows and its page, to delete.
#include "bitable_life.h"

using namespace testing_support;

namespace {
const FailureCase<LoopEnv> kCases[] = {
    // make_room and one retry absorb a refused block: the page is the check.
    {"GENDOC.BITABLE_VIEW", [](LoopEnv& e) { return table_life(e, "gendoc"); }, nullptr, nullptr, false, true},
    {"GENDOC.BITABLE_VIEW, a class variable as a row", [](LoopEnv& e) { return table_life(e, "gendoc", -1); },
     nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(BitableViewLoop, LoopEnv, kCases);
}  // namespace
