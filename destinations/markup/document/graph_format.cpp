/*
 * Reduces a device to a short format word and picks the device name for a replay.
 * markup_image_format returns upper case without blanks, which is the form markup_replay_device
 * needs for its format argument, since it upper-cases only the list before searching it.
 */
#include "destinations/markup/document/graph_format.h"

#include <cctype>

#include "gap/gap.h"
#include "host/graphics/graph_library.h"

namespace {
// The field is read by its length and needs no zero byte; trailing blanks are padding, and a field
// of blanks alone gives npos and becomes empty.
std::string field(const char* f, size_t n) {
  std::string s(f, n);
  const size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string upper_trimmed(std::string_view text) {
  std::string u;
  for (char c : text)
    if (c != ' ') u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string by_type(int32_t code) {
  switch (code) {
    case 7100:
    case 7202:
    case 7204: return "JAVA";
    case 7200: return "ACTIVEX";
    case 7201:
    case 7203: return "PNG";
    default: return {};
  }
}

std::string by_driver(const DeviceHeader& h) {
  const std::string driver = field(h.driver, sizeof h.driver);
  const std::string signature = upper_trimmed(std::string_view(h.format, sizeof h.format));
  if (driver == "QUVGDGIF") return "GIF";
  if (driver == "QUVGDIMG" && signature.rfind("JFIF", 0) == 0) return "JPEG";
  if (driver == "QUVGDIMG" && signature.rfind("PNG", 0) == 0) return "PNG";
  if (driver == "QUVGDMGD") return "GDMGD";
  return {};
}

// A word of the list ends at a blank or a control character.
bool word_end(char c) { return c == ' ' || std::iscntrl(static_cast<unsigned char>(c)); }
}  // namespace

std::string markup_image_format(const DeviceEntry* entry, std::string_view device) {
  std::string format;
  if (entry) {
    const DeviceParameters p = host_device_parameters(entry->sections, entry->section_bytes);
    format = by_type(p.type_code);
    if (format.empty()) format = by_driver(entry->header);
    // by_type has no case for 6001, so by_driver has already run by now; this line comes last so
    // that its answer wins over the driver's.
    if (p.type_code == 6001) format = "EMF";
  }
  return upper_trimmed(format.empty() ? device : std::string_view(format));
}

std::string markup_replay_device(std::string_view device, std::string_view format, std::string_view formats) {
  std::string list(formats);
  for (char& c : list) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper_trimmed(list).empty() || format.empty() || list.find(format) != std::string::npos)
    return std::string(device);
  size_t from = 0;
  while (from < list.size() && word_end(list[from])) ++from;
  // The word is cut at 8 characters here and padded below: with format "PNG" and list " gif jpeg",
  // from is 1 and to is 4, so the result is "GIF" and five blanks.
  size_t to = from;
  while (to < list.size() && !word_end(list[to]) && to - from < 8) ++to;
  std::string word = list.substr(from, to - from);
  word.resize(8, ' ');
  return word;
}
