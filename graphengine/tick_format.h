// The format an axis writes its tick values in: the axis's "valueformat", a
// format text of the host's formats ("DOLLAR8.2", "PERCENT6.", "BEST6.").
// A format the host does not know, a character format, or a value the format
// cannot write leaves the tick's plain label.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace graph_engine {

class TickFormat {
 public:
  TickFormat() = default;
  explicit TickFormat(std::string_view text);
  bool given() const { return handle_ > 0; }
  // The value through the format, without the field's blanks; `plain` when
  // there is no format or it cannot write the value.
  std::string label(double value, const std::string& plain) const;

 private:
  int64_t handle_ = 0;
  int32_t width_ = -1, decimals_ = -1;
};

}  // namespace graph_engine
