// The former name of the event item reader (gendoc/event_items.h), for the
// files that still include it here; new code includes event_items.h.
#pragma once
#include "destinations/generic/include/gendoc/event_items.h"

using ChainItems = EventItems;
