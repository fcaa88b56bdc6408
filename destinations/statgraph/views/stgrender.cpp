// What the destination views of graphs ask before they draw: the render kind
// and image type a destination gets, a unique temporary file for a graph
// description or image, and the full name of an image file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "destinations/statgraph/views/stgview.h"
#include "host/stores/filerefs.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// An option longer than this fails stgview_render_parms outright, with `kept` empty and the kind
// still static.
constexpr size_t kOptionLimit = 256;
constexpr int32_t kMessages = 580;
constexpr int32_t kNoImageType = 604;
constexpr int32_t kTypeRefused = 605;
constexpr Status kInternal = st::make(0x80122252u);
constexpr Status kNoTempFile = st::make(0x80122251u);
constexpr std::string_view kStatic = "STATIC";
// STATIC and STATICMAP lead stgview_render_parms to the same answer, the static kind with the
// document's first type; only JAVA changes the kind.
constexpr std::string_view kWords[] = {"STATIC", "STATICMAP", "JAVA"};
// Caps both the extension of a temporary file and the image type that ends an image's name; longer
// texts are cut.
constexpr size_t kPrefixLimit = 8;

// An empty part begins no word, so an empty setting cannot match all of kWords.
bool starts(std::string_view word, std::string_view part) {
  return !part.empty() && part.size() <= word.size() && word.substr(0, part.size()) == part;
}

// The word a setting names: itself, or the one word it begins; a part that
// begins two words (S: STATIC and STATICMAP) names none, unless it is one of
// them whole.
std::string_view named_word(std::string_view setting, bool* ambiguous) {
  *ambiguous = false;
  std::string_view found;
  int matches = 0;
  for (std::string_view w : kWords) {
    // A whole word wins at once, whatever was counted before: STATIC returns here although it also
    // begins STATICMAP. STATICM equals none, begins only STATICMAP and so names it.
    if (w == setting) return w;
    if (starts(w, setting)) {
      found = w;
      ++matches;
    }
  }
  *ambiguous = matches > 1;
  // No match and several matches both give an empty word; only `ambiguous` tells the caller which
  // it was.
  return matches == 1 ? found : std::string_view();
}

// Whether `type` is one of the comma-separated kinds.
bool listed(std::string_view option, std::string_view type) {
  size_t at = 0;
  // The last item has no comma after it, so `comma` becomes the size and `at` ends one past it:
  // "PNG,GIF" is read at 0 and 4, then 8 ends the loop. Items are compared with their blanks and
  // in exact case.
  while (at <= option.size()) {
    const size_t comma = std::min(option.find(',', at), option.size());
    if (option.substr(at, comma - at) == type) return true;
    at = comma + 1;
  }
  return false;
}
}  // namespace

// A type the document refuses is not a failure: the message is logged, the first type of `option`
// is kept and the status is 0.
Status stgview_render_parms(std::string_view requested, std::string_view option, int32_t* kind, std::string* kept) {
  kept->clear();
  *kind = stgrender::static_image;
  if (option.size() > kOptionLimit) {
    wrmksub({"mrkstgv", "2300"});
    return kInternal;
  }
  const std::string kinds = upper_case(option);
  const std::string fallback = kinds.substr(0, std::min(kinds.find(','), kinds.size()));
  // Empty for an empty option and also for one that begins with a comma; either way the caller
  // gets status 0 and an empty `kept`.
  if (fallback.empty()) {
    xpmlog(kMessages, kNoImageType, {"document"});
    return 0;
  }
  bool ambiguous = false;
  const std::string_view word = named_word(requested.empty() ? kStatic : requested, &ambiguous);
  if (word == "JAVA") {
    *kind = stgrender::applet;
    *kept = fallback;
    return 0;
  }
  if (ambiguous) {
    xpmlog(kMessages, kTypeRefused, {std::string(requested)});
    *kept = fallback;
    return 0;
  }
  if (!word.empty()) {
    *kept = fallback;
    return 0;
  }
  // Only a request that begins none of the words is read as an image type. With the option
  // "png,gif", GIF is kept as GIF, while BMP is refused and PNG kept. The list was put in upper
  // case but the request was not, so it has to arrive in upper case.
  if (listed(kinds, requested)) {
    *kept = std::string(requested);
    return 0;
  }
  xpmlog(kMessages, kTypeRefused, {std::string(requested)});
  *kept = fallback;
  return 0;
}

// `path` and `fileref` are set only on success; a failure leaves both as they were.
Status stgview_temp_name(std::string_view prefix, std::string* path, std::string* fileref) {
  const std::string ext = lower_case(prefix.substr(0, std::min(prefix.size(), kPrefixLimit)));
  std::string folder = host_library_path("WORK");
  if (folder.empty()) folder = "/tmp";
  std::string pattern = folder + "/stg" + (ext.empty() ? std::string("x") : ext.substr(0, 1)) + "XXXXXX." + ext;
  if (ext.empty()) pattern.pop_back();  // no point without an extension
  // mkstemps wants the length of what follows the six X, point included: the prefix "MRK" gives
  // "stgmXXXXXX.mrk" and 4.
  const int suffix = ext.empty() ? 0 : static_cast<int>(ext.size() + 1);
  // Creates the file and writes the unique letters into `pattern` itself, which from here on is
  // the real path.
  const int fd = ::mkstemps(pattern.data(), suffix);
  if (fd < 0) {
    wrmksub({"tempName(): " + std::string(std::strerror(errno))});
    return kNoTempFile;
  }
  ::close(fd);
  std::array<char, 8> ref;
  ref.fill(' ');
  // Without a file reference the caller never learns the path, so the new file is removed here.
  if (failed(xxrasgn(ref.data(), pattern))) {
    ::unlink(pattern.c_str());
    wrmksub({"tempName(): the file reference could not be assigned"});
    return kNoTempFile;
  }
  *path = pattern;
  // The eight characters have no terminator, so the length is passed; trailing blanks stay part of
  // the reference.
  fileref->assign(ref.data(), ref.size());
  return 0;
}

void stgview_timestamp(const SessionControlBlock* block, std::string_view what) {
  if (!block || !block->graph_options.timer) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  std::strftime(stamp, sizeof stamp, "%d%b%Y:%H:%M:%S.00", &parts);
  const std::string line = "STG_TIMESTAMP: " + std::string(stamp) + " " + std::string(what) + ".";
  // The line goes in as an argument, so a percent sign in `what` is not read as a format.
  xpslog("%s", line.c_str());
}

std::string stgview_image_location(std::string_view location, int32_t kind) {
  std::string text(location);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return text;
  if (kind == attr::file_catalog) {
    host_log_note("Graph images are written as files: the catalog " + text +
                  " holds none, so they go to the current folder.");
    return {};
  }
  if (kind != attr::file_fileref) return text;
  std::array<char, 8> ref;
  ref.fill(' ');
  // A file reference is eight characters, padded with blanks: a shorter name keeps its padding and
  // a longer one is cut.
  std::copy_n(text.begin(), std::min(text.size(), ref.size()), ref.begin());
  std::string path;
  if (failed(xxrpath(ref.data(), &path))) {
    host_log_note("Graph images go to the current folder: the file reference " + text + " is not assigned.");
    return {};
  }
  return path;
}

// Puts the path together as text only; no folder or file is looked up or made. If yolext fails or
// gives no stem, the base is used as it stands.
Status stgview_full_image_name(std::string_view folder, std::string_view base, std::string_view type,
                               std::string* path) {
  int64_t number = 0;
  const char* stem = nullptr;
  int32_t stem_length = 0;
  const char* suffix = nullptr;
  int32_t suffix_length = 0;
  std::string name(base);
  if (!failed(yolv::yolext(0, base.data(), size32(base.size()), &number, &stem, &stem_length, &suffix,
                           &suffix_length)) &&
      stem) {
    name.assign(stem, static_cast<size_t>(std::max(stem_length, 0)));
    // The number as the base has it: a counter of 0 is a number too.
    const size_t after = name.size();
    // A number of 0 may mean a counter of 0 or none, so the base itself is asked: with the stem
    // "plot", "plot0" has '0' at position 4 and keeps it.
    if (number > 0) name += std::to_string(number);
    else if (after < base.size() && base[after] == '0') name += '0';
    if (suffix && suffix_length > 0) name.append(suffix, static_cast<size_t>(suffix_length));
  }
  // An empty folder gets no slash, which would turn a name in the current folder into one at the
  // root.
  std::string dir(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  *path = dir + name + "." + lower_case(type.substr(0, std::min(type.size(), kPrefixLimit)));
  return 0;
}
