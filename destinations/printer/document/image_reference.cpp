// Image references of the printer's styles (image_reference.h).
#include "destinations/printer/document/image_reference.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr char kEscape = 0x03;
constexpr std::string_view kEscapeWord = "(*ESC*)";

// The prefix must be given in capitals, since only the text is folded: "fileref:" in a style
// matches "FILEREF:", but a prefix in small letters would match nothing.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_nocase(a, b); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The escape character and the escape word become the escape byte (the word
// followed by six blanks, so that positions stay as written).
std::string with_escapes(std::string_view text, char escape) {
  std::string out(text);
  for (size_t at = out.find(kEscapeWord); at != std::string::npos; at = out.find(kEscapeWord, at + 1))
    out.replace(at, kEscapeWord.size(), std::string(1, kEscape) + std::string(kEscapeWord.size() - 1, ' '));
  // The word had to be replaced first: the escape character may be one of the word's own, such as
  // "*", and would break it up. An escape of 0 means there is none to replace.
  if (escape) std::replace(out.begin(), out.end(), escape, kEscape);
  return out;
}

// An unknown word gives none, and as each word option sets the mode again the last one wins:
// "scale" followed by an unknown word ends as none.
int32_t scaling_mode(std::string_view word) {
  static constexpr std::pair<std::string_view, int32_t> kModes[] = {
      {"NOSCALE", imgscale::none},      {"SCALETOFIT", imgscale::to_fit}, {"SCALEHEIGHT", imgscale::height},
      {"SCALEWIDTH", imgscale::width},  {"SCALE", imgscale::keep_aspect}, {"TILE", imgscale::tile},
  };
  for (const auto& [name, mode] : kModes)
    if (equal_nocase(word, name)) return mode;
  return imgscale::none;
}

// One option; false when an "x" or "y" without "=" ends the options.
bool read_option(std::string_view option, ImageReference& r,
                 const std::function<int32_t(std::string_view, bool)>& measure) {
  option = trim(option);
  if (option.empty()) return true;
  const char axis = static_cast<char>(std::tolower(static_cast<unsigned char>(option[0])));
  // The first letter decides: a word such as "yellow" counts as a "y" without "=" and ends the
  // options, while "x = 2in" is a width, the blanks around "=" being trimmed.
  if (axis == 'x' || axis == 'y') {
    std::string_view rest = trim(option.substr(1));
    if (rest.empty() || rest[0] != '=') return false;
    const int32_t length = measure(trim(rest.substr(1)), axis == 'x');
    (axis == 'x' ? r.width : r.height) = length;
    return true;
  }
  r.mode = scaling_mode(option);
  return true;
}
}  // namespace

ImageReference read_image_reference(std::string_view text, char escape, std::string_view prefix,
                                    const std::function<int32_t(std::string_view, bool)>& measure) {
  ImageReference r;
  // The views source and options point into this copy, so it must live until the name has been
  // copied into the result.
  const std::string copy = with_escapes(text, escape);
  std::string_view source = copy;
  if (trim(source).empty()) return r;
  size_t option_start = 0;
  bool file_path = false;
  // A keyword with nothing behind it does not count: a bare "FILEREF:" is read as a path.
  if (starts_with_nocase(source, "FILEREF:") && source.size() > 8) {
    r.source = ImageSource::fileref;
    option_start = 8;
  } else if (starts_with_nocase(source, "ENTRY:") && source.size() > 6) {
    r.source = ImageSource::entry;
    option_start = 6;
  } else if (starts_with_nocase(source, "FILE:") && source.size() > 5) {
    source.remove_prefix(5);
    if (source.substr(0, 2) == "//" && source.size() > 2) source.remove_prefix(2);
    file_path = true;
  } else if ((starts_with_nocase(source, "HTTP:") && source.size() > 5) ||
             (starts_with_nocase(source, "HTTPS:") && source.size() > 6) ||
             (starts_with_nocase(source, "URL:") && source.size() > 4)) {
    r.source = ImageSource::refused_web;
    r.name = std::string(text);
    return r;
  }
  // The search starts after the name's first character, so an escape in that first place is part
  // of the name and does not begin the options.
  const size_t end = source.find(kEscape, option_start + 1);
  std::string_view options = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
  source = source.substr(0, end);
  if (const size_t nul = options.find('\0'); nul != std::string_view::npos) options = options.substr(0, nul);
  // With "~" as the escape, "a.png~x=2in~scale" leaves "a.png" as the source; the first round
  // measures "2in" across for the width, the second sets keep_aspect, and no further escape ends
  // the loop.
  for (bool more = end != std::string_view::npos; more;) {
    const size_t next = options.find(kEscape);
    if (!read_option(options.substr(0, next), r, measure)) {
      r.sizes_from_style = false;
      break;
    }
    more = next != std::string_view::npos;
    if (more) options.remove_prefix(next + 1);
  }
  source = trim(source);
  if (r.source != ImageSource::path) {
    r.name = std::string(source.substr(option_start));
    return r;
  }
  r.name = std::string(source);
  // The prefix is joined without a separator, so it must bring its own: "/img/" and "a.png" give
  // "/img/a.png".
  if (!file_path && !r.name.empty() && r.name[0] != '/') r.name.insert(0, prefix);
  return r;
}

ImageSize image_display_size(int32_t mode, int32_t w, int32_t h, int32_t asked_width, int32_t asked_height,
                             int32_t resolution) {
  // The asked sizes play no part here: 300 pixels at resolution 600 give 300 * 600 / 150 = 1200
  // units. The product is taken in 64 bits so that it cannot overflow.
  if (mode == imgscale::none || mode == imgscale::tile)
    return {static_cast<int32_t>(static_cast<int64_t>(w) * resolution / 150),
            static_cast<int32_t>(static_cast<int64_t>(h) * resolution / 150), false};
  double width = asked_width, height = asked_height;
  const bool have_w = asked_width > 0, have_h = asked_height > 0;
  switch (mode) {
    case imgscale::to_fit: break;
    case imgscale::keep_aspect:
      if (have_h && !have_w) width = h > 0 ? double(w) * asked_height / h : -1;
      else if (have_w && !have_h) height = w > 0 ? double(h) * asked_width / w : -1;
      else if (have_w && have_h && h > 0 && w > 0) {
        // The smaller factor wins, so the picture stays inside both sizes: 400 by 200 asked as 200
        // by 200 has factors 0.5 across and 1 down, and becomes 200 by 100.
        const double by_h = double(asked_height) / h, by_w = double(asked_width) / w;
        if (by_h < by_w) width = w * by_h;
        else if (by_w < by_h) height = h * by_w;
      }
      break;
    // This mode computes the height from the asked width and ignores an asked height; the width
    // mode below does the reverse.
    case imgscale::height: height = w > 0 ? double(h) * asked_width / w : -1; break;
    case imgscale::width: width = h > 0 ? double(w) * asked_height / h : -1; break;
    default: break;
  }
  const auto iw = static_cast<int32_t>(width), ih = static_cast<int32_t>(height);
  // Sizes not given (-1), ratios that could not be formed (-1) and results cut to 0 all end here,
  // and the picture keeps its pixel size.
  if (std::min(iw, ih) <= 0) return {w, h, true};
  return {iw, ih, false};
}
