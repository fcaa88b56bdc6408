// The methods of YOL.DOCUMENT that rebuild a stored output object or note.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

Status doc_restore_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status doc_restore_note(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
