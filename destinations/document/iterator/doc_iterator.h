// YOL.DOC_ITERATOR inside the module: the document's `new_iter`, which makes
// an iterator and attaches it in one step.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

// new_iter 178 of YOL.DOCUMENT: item 0 receives the iterator; with more
// items they are the iterator's attach items (item 0 becomes the document).
Status doc_new_iter(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable* callable);
