// The results monitor's decoder: one results-window message of class 8 into
// one event on YOLFileEvents or YOLEvents, in the monitor's mode.
#pragma once
#include <cstdint>

#include "host/remote/remote_records.h"
#include "host/services/results_channel.h"

namespace yolxc {
struct MonitorRun {
  CallContext* context = nullptr;
  InterfaceObject* events = nullptr;       // the YOLEvents fire-event interface
  InterfaceObject* file_events = nullptr;  // the YOLFileEvents fire-event interface
  bool file_mode = true;                   // file-events mode until an HTML file opens without a path
};

// Decodes a message and fires its event. A message of another kind or
// sub-kind is skipped quietly; one whose texts or words lie outside its
// record is skipped with one trace line.
void monitor_decode(MonitorRun& run, const ResultsHeader& header, const uint8_t* record, int32_t length);

// The element type of a view class name (1 table_view ... 8 rep_view, 0 other).
int16_t element_type(std::string_view view);
// The stream type of a stream code (527 1, 526 2, 1866 3, other 0).
int16_t stream_type(int32_t code);
}  // namespace yolxc
