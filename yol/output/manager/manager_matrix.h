// The manager's `add_matrix` request (388 on YOL.MANAGER): one slice and its
// table in one call.
#pragma once
#include "host/classes/classes.h"

// Sorts items 1 onward into the slice's (105, 112, 226, 389 to 393, 398 to
// 418) and the table's (all others, after item 0, the template name), makes a
// YOL.MATRIX, sends it `add_slice` and `add_matrix` and deletes it. Answers the
// first failure, else the status of `add_matrix`.
Status matrix_request(int32_t count, AttributeItem* items);
// 388 of YOL.MANAGER: forwarded like every request, else matrix_request.
Status manager_add_matrix(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
