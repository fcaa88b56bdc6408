// A style's image reference ("FILEREF:name", "ENTRY:name", "FILE://path", a
// plain path) with its options after the escape character ("x=2in",
// "y=50%", "scale", "tile" ...): read into what the printer needs to load and
// size the picture. The reference is read from a copy: the style's own text
// is never changed.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// Scaling modes of an image option.
namespace imgscale {
constexpr int32_t none = 0, to_fit = 1, keep_aspect = 2, height = 3, width = 4, tile = 5;
}  // namespace imgscale

enum class ImageSource { path, fileref, entry, refused_web };

struct ImageReference {
  ImageSource source = ImageSource::path;
  std::string name;      // the path (prefix put in front where it belongs), or the fileref or entry name
  int32_t mode = imgscale::none;
  int32_t width = -1;    // asked for, device units; -1 not given
  int32_t height = -1;
  bool sizes_from_style = true;  // an "x" or "y" without "=" ended the options: no defaults
};

// Reads a reference. `escape` is the document's inline-escape character;
// `measure(text, across)` gives a length in device units against the region's
// width (across) or height; `prefix` is the image location put in front of a
// relative path. An empty or blank text gives nullopt-like empty name.
ImageReference read_image_reference(std::string_view text, char escape, std::string_view prefix,
                                    const std::function<int32_t(std::string_view, bool)>& measure);

// The displayed size of a picture of w by h pixels: modes none and tile at the
// document's image resolution (r/150 per pixel), the others from the asked
// width and height. `unscaled` tells whether the picture keeps its pixel size.
struct ImageSize {
  int32_t width, height;
  bool unscaled;
};
ImageSize image_display_size(int32_t mode, int32_t w, int32_t h, int32_t asked_width, int32_t asked_height,
                             int32_t resolution);

// The texts a document already refused an image for: a text gets its message
// once; two texts get theirs each, whatever they have in common.
class RefusedImages {
 public:
  // True the first time a text is seen.
  bool first_time(std::string_view text) { return seen_.emplace(text).second; }

 private:
  std::set<std::string, std::less<>> seen_;
};

// The picture drawn in place of one that cannot be read.
constexpr std::string_view kDefaultImage = "ENTRY:QUVHELP.C0C0C.MSGQUEST";
