// ins_replay 513 of YOL.DOCUMENT: stored output sent back to the open
// destinations through the session's document manager.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

Status doc_ins_replay(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable* callable);
