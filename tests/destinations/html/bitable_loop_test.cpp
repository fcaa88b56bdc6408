// HTML.BITABLE_VIEW through the allocation-failure loop: a whole
// report-model table from new, through its rows and its page, to delete.
#include "destinations/generic/report/bitable_life.h"
#include "destinations/html/quvhtm.h"

using namespace testing_support;

namespace {
struct HtmlLoopEnv : LoopEnv {
  HtmlLoopEnv() { host_register_module("quvhtm", quvhtm); }
};

const FailureCase<HtmlLoopEnv> kCases[] = {
    // make_room and one retry absorb a refused block: the page is the check.
    {"HTML.BITABLE_VIEW", [](HtmlLoopEnv& e) { return table_life(e, "html"); }, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(HtmlBitableViewLoop, HtmlLoopEnv, kCases);
}  // namespace
