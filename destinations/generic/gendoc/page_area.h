// The page area a paginated document settles when it starts: margins from the
// session's report client or the document style (never below the device's
// minimum), the printable width and height, the first minipage.
#pragma once
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/core/status.h"

struct SessionControlBlock;

// `record` is the document environment's resolved record. A page area of less
// than one inch either way logs message 742 and answers 0x8012213F.
Status settle_page_area(PageGlobals* g, AttributeItem* record, SessionControlBlock* session);
