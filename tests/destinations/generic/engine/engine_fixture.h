// The line engine under test: page globals over a device of 300 units per inch
// that measures with the fixed-metrics test font (every character 10 units,
// ascent 8, descent 2, no line-height attribute, so line height 12), a page
// minipage of 1000 by 2000 units at (100, 200), and helpers that spell
// formatted strings ("\3" commands) and references to live records.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/generic/include/engine/fonts.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/length_value.h"
#include "destinations/generic/quvmrk.h"
#include "host/graphics/draw_device.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"
#include "support/yol_session.h"

namespace testing_support {

struct EngineGlobals {
  explicit EngineGlobals(bool fixed = true, int32_t dpi = 300) {
    PrinterDescription d;
    d.ppmm_x = d.ppmm_y = dpi / 25.4;
    d.fixed_metrics = fixed;
    host_printer_describe(d);
    yuggpre(0, &device);
    pool = wmrpc(40960, 10240, 0, nullptr);
    g = static_cast<PageGlobals*>(pool_alloc(pool, sizeof(PageGlobals)));
    g->pool = pool;
    g->res_x = g->res_y = g->res_mean = dpi;
    g->scale_x = g->scale_y = 1;
    g->relative_size = 100;
    g->measuring_device = g->drawing_device = device;
    g->colour_mode = 0;  // colour (2 is monochrome, 3 gray)
    MinipageRecord& page = g->minipages[0];
    page.left = 100;
    page.top = 200;
    page.width = 1000;
    page.height = page.remaining = page.available = 2000;
    page.min_x = page.min_y = 2147483647;
    page.max_x = page.max_y = -2147483647;
    font = default_font_of(g, nullptr);
  }
  ~EngineGlobals() {
    engine_release(g);
    yuggcls(device);
    xmpoold(pool);
    host_printer_describe(PrinterDescription{});
  }
  EngineGlobals(const EngineGlobals&) = delete;
  EngineGlobals& operator=(const EngineGlobals&) = delete;

  std::vector<DrawOp> ops() const { return host_draw_ops(device); }

  PrinterDevice* device = nullptr;
  Pool* pool = nullptr;
  PageGlobals* g = nullptr;
  FontData* font = nullptr;
};

// An environment record with its slot ids and nothing set.
struct TestRecord {
  TestRecord() {
    for (int32_t k = 0; k < kEnvSlots; ++k) slots[k] = item_of(gen_slot_id(k), 0);
  }
  AttributeItem slots[kEnvSlots];
};

class EngineTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_log_capture(&log_);
    host_message_define(580, 378, "M378 %1");
    host_message_define(580, 574, "M574");
    e_ = std::make_unique<EngineGlobals>();
    g_ = e_->g;
  }
  void TearDown() override {
    e_.reset();
    host_log_capture(nullptr);
    if (HasFailure()) std::fprintf(stderr, "log:\n%s", log_.c_str());
    YolSession::TearDown();
  }
  // "\3" + command, for building formatted strings.
  static std::string cmd(const std::string& c) { return std::string(1, '\3') + c; }
  // A reference command to a live record.
  static std::string reference(char letter, uint64_t handle) {
    char digits[16];
    set_encoded(digits, handle);
    return cmd(std::string(1, letter) + ":" + std::string(digits, 16));
  }

  std::unique_ptr<EngineGlobals> e_;
  PageGlobals* g_ = nullptr;
  std::string log_;
};

}  // namespace testing_support
