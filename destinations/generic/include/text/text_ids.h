// The ids of the text-output classes (streams, the text-output document,
// sections, tables, environments) are in host/core/ids.def; here are their statuses.
#pragma once
#include <cstdint>

#include "host/core/ids.h"
#include "host/core/status.h"

namespace tst {
// Wrong number of items, or an operation the stream does not offer.
constexpr Status refused = st::make(0x80008020u);
// A section reference whose section is no longer open.
constexpr Status no_section = st::make(0x80008015u);
}  // namespace tst
