// Deleting an object made in a pool that outlives it.
#pragma once
#include "host/classes/classes.h"

// Deletes an object made in a pool that outlives it (the caller's, or one
// the caller drops itself): the object does not drop `pool` with it.
Status host_delete_keeping_pool(Object* object, Pool* pool);
