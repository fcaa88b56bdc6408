// The scalar overrides of a replay, read from their data set.
#pragma once
#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/core/pools.h"
#include "host/core/status.h"

// Reads the override data set into a collection made in `pool` (the caller
// drops it with the pool): keys are group names, values collections of
// scalar name -> double or string handle of `strings`. 0x801222BD when the
// data set lacks Label1, cValue1, nValue1 or Label2.
Status build_scalars(DsHandle ds, Pool* pool, Object* strings, Object** out);
