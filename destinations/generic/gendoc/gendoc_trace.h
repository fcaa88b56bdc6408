// The method trace of the generic document classes: "Entered." and "Exited."
// lines through the main module's trace service while the session traces
// methods.
#pragma once
#include <cstdint>

#include "host/classes.h"
#include "yol/include/yol_object.h"
#include "yol/include/yol_services.h"

class GenTrace {
 public:
  GenTrace(Object* self, const ClassRecord* context, int32_t selector)
      : on_(self && context && yol_tracing(self, context)), context_(context), selector_(selector) {
    if (on_) yolv::yoltrce(context_->layout, nullptr, selector_, "%s", "Entered.");
  }
  ~GenTrace() {
    if (on_) yolv::yoltrce(context_->layout, nullptr, selector_, "%s", "Exited.");
  }
  GenTrace(const GenTrace&) = delete;
  GenTrace& operator=(const GenTrace&) = delete;

 private:
  bool on_;
  const ClassRecord* context_;
  int32_t selector_;
};
