// The method of YOL.DOCUMENT that describes one entry.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

Status doc_properties(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
