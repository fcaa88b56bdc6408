// The image format a markup graph is described with: the device entry's type
// code first, then its driver and the signature of the driver's output, else
// the device name itself; and the device a replay is asked for when the
// tagset lists the formats it can show.
#pragma once
#include <string>
#include <string_view>

struct DeviceEntry;

// The format (upper case, no blanks) of `device` as its entry describes it;
// a device without an entry is its own format.
std::string markup_image_format(const DeviceEntry* entry, std::string_view device);

// The device the replay draws with: `device` itself, or, when the tagset's
// list of formats is not empty and does not hold `format`, the list's first
// word, cut to 8 characters and padded with blanks to 8.
std::string markup_replay_device(std::string_view device, std::string_view format, std::string_view formats);
