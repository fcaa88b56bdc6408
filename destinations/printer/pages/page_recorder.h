// The page-count recorder: while a document numbers its pages "page X of Y",
// nothing it draws reaches the device at once. The recorder takes over the
// device's driver record (a copy of the device's own is kept), writes every
// drawing call into a work file and counts the pages; at the end it gives
// the device its record back and replays the calls with the count known:
// each placeholder ESC '@' becomes the count, and a group ESC '<' a ... ESC
// '>' around it is moved as its alignment `a` asks (R keeps its right edge,
// C its centre, any other letter its left edge).
//
// Measuring goes on at once through the device: the group marks measure
// nothing and the placeholder as wide as the room laid out for the count.
//
// The work file holds values only: fonts and images are numbers in the
// recorder's registries, marks are written key by key, so the replay never
// follows an address that was stored; each image's file is copied once, when
// it is first drawn, and the replay draws from the copy. Fonts freed while recording are freed
// after the replay.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "destinations/printer/pages/page_log.h"
#include "host/graphics/device_driver.h"
#include "host/graphics/image_module.h"
#include "host/core/status.h"
#include "host/graphics/work_file.h"

struct PrinterDevice;
struct DeviceFont;
struct PdfmarkSpec;

namespace pgofst {
constexpr Status damaged = st::make(0x8001E410u);  // the work file ends before its end record
}  // namespace pgofst

class PageRecorder {
 public:
  PageRecorder(const PageRecorder&) = delete;
  PageRecorder& operator=(const PageRecorder&) = delete;
  ~PageRecorder();

  // Starts recording what is drawn on `device`; null (and the status) when
  // the work file, or the log asked for in `log_directory` (none: no log),
  // cannot be made. A device already recorded is refused.
  static std::unique_ptr<PageRecorder> start(PrinterDevice* device, Status* status,
                                             const std::string* log_directory = nullptr);
  // Ends the recording: the pages counted (an unended last page counts),
  // then every call drawn again on the device with the count filled in. The
  // device has its own record back whatever the result; the first failure
  // is returned (pgofst::damaged for a work file without its end).
  Status replay(int32_t* pages);
  // The replay in two steps, for recordings drawn in another order than
  // they were made (printed contents before the body): `finish` ends the
  // recording (the pages counted, the end record written) and gives the
  // device its record back; `play` draws the calls with `count` filled in.
  // Fonts freed while recording stay loaded until the recorder goes, so a
  // recording played after another still finds its fonts.
  Status finish(int32_t* pages);
  Status play(int32_t count);
  // Gives the device its record back without drawing anything.
  void abandon();
  int32_t pages() const { return pages_ + (page_drawn_ ? 1 : 0); }

  // The recorder of a device that is being recorded, else null.
  static PageRecorder* of(const PrinterDevice* device);

  // Recording entries (the driver record's): public for the entry functions.
  Status record(uint8_t op, const void* fields, size_t length, const std::string* bytes = nullptr);
  Status record_text(int32_t x, int32_t y, const char* text, int32_t length);
  Status record_mark(const PdfmarkSpec& mark);
  int32_t font_number(const DeviceFont* font);
  // An image's number; the first use of an image keeps a copy of its file for
  // the replay (a file drawn from may be gone or changed by then).
  int32_t image_number(const DeviceImage& image);
  // The file the replay draws image `number` from.
  const std::string& image_file(int32_t number) const { return images_.at(static_cast<size_t>(number)).file; }
  void defer_free(DeviceFont* font) { freed_.push_back(font); }
  void page_ended() { ++pages_, page_drawn_ = false; }
  void page_touched() { page_drawn_ = true; }
  const DeviceDriver& own() const { return own_; }
  WorkFile& work() { return work_; }
  PageLog& log() { return log_; }
  // Damages the work file as a failed write would (tests).
  void cut_end_for_test() { cut_end_ = true; }

 private:
  explicit PageRecorder(PrinterDevice* device) : device_(device) {}
  struct Replay;
  Status replay_all(int32_t count);

  PrinterDevice* device_;
  DeviceDriver own_{};  // the device's own record
  WorkFile work_;
  PageLog log_;
  int32_t pages_ = 0;
  bool page_drawn_ = false;
  bool cut_end_ = false;
  bool finished_ = false;
  Status finish_status_ = 0;
  std::vector<const DeviceFont*> fonts_;
  std::vector<DeviceImage> images_;  // as the replay draws them: each from the recorder's own copy
  std::vector<std::string> sources_; // the file each image was drawn from, by number
  std::vector<std::string> copies_;  // the copies to remove when the recording ends
  std::vector<DeviceFont*> freed_;
};
