/*
 * Fills an EngineArgs from six leading positional values and the options that follow them in
 * whatever order they come. Reading stops at the first bad argument with the error text set.
 * Fields read before that point keep their new values, so the result counts only when parse_args
 * returns true.
 */
#include "graphengine/engine_args.h"

#include <charconv>
#include <string_view>

namespace graph_engine {
namespace {
constexpr int32_t kPositional = 6;
constexpr int32_t kMostDpi = 2400;

// A number as the renderer writes it: blank-filled on the left.
bool number(std::string_view text, int64_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  // from_chars reports overflow through ec, and the end check refuses trailing text: "  640" gives
  // 640, while "640px" and "6 40" fail.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool size_value(std::string_view text, int32_t* out) {
  int64_t v = 0;
  // Zero passes here, because size_option in engine.cpp takes a size of 0 as not given and looks
  // further.
  if (!number(text, &v) || v < 0 || v > 32767) return false;
  *out = static_cast<int32_t>(v);
  return true;
}
}  // namespace

bool parse_args(int32_t argc, const char* const* argv, EngineArgs* out, std::string* error) {
  if (argc < kPositional || !argv) {
    *error = "the engine needs a data file, a view file, an image file, a width, a height and a count";
    return false;
  }
  // Checked for the whole vector before use, since making a std::string or string_view from a null
  // pointer is undefined.
  for (int32_t i = 0; i < argc; ++i)
    if (!argv[i]) {
      *error = "argument " + std::to_string(i) + " is missing";
      return false;
    }
  out->data_path = argv[0];
  out->view_path = argv[1];
  out->image_path = argv[2];
  if (out->data_path.empty() || out->view_path.empty() || out->image_path.empty()) {
    *error = "a file name is empty";
    return false;
  }
  if (!size_value(argv[3], &out->width) || !size_value(argv[4], &out->height) || !number(argv[5], &out->nobs)) {
    *error = "the width, height or count is not a number";
    return false;
  }
  for (int32_t i = kPositional; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool has_next = i + 1 < argc;
    // An option that needs a value but stands last fails has_next and drops through to the final
    // branch, so a trailing "-dpi" is reported as not known.
    if (a == "-mapfile" && has_next) {
      out->map_path = argv[++i];
    } else if (a == "-layout" && has_next) {
      out->layout_path = argv[++i];
    } else if (a == "-dpi" && has_next) {
      int64_t dpi = 0;
      if (!number(argv[++i], &dpi) || dpi < 1 || dpi > kMostDpi) {
        *error = "the resolution " + std::string(argv[i]) + " is not one the engine draws at";
        return false;
      }
      out->dpi = static_cast<int32_t>(dpi);
    } else if (a == "-timing") {
      out->timing = true;
    } else if (a == "-utf8") {
      out->utf8 = true;
    } else {
      *error = "the option " + std::string(a) + " is not known";
      return false;
    }
  }
  return true;
}

}  // namespace graph_engine
