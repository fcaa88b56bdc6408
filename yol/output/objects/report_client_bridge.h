// The session's report client as two services of the main module: rendering
// calls (yolgixs) and format loads (yolgixf). Both make the session's one
// client on first use, in a named sub-context of the server's context whose
// end deletes it, and pass the call on.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// Passes a rendering call to the client: 298 sets its proxy table (third) and
// starts it, 299 ends it, 788, 814 and 3062 go on with (first, third); any
// other selector does nothing and answers 0.
Status yolgixs(void* first, int32_t selector, void* third);
// Loads formats through the client: its proxy table (second), start, the load
// with (first, second), end. The load's status, or the first failing step's.
Status yolgixf(void* first, void* second);
