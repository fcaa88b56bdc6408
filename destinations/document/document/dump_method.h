// dump 325 of YOL.DOCUMENT: the headers of the items below an entry, to the log.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

Status doc_dump(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable* callable);
