// Best formats of YOL.DATA (data_best.cpp): the measuring step of every
// delivery pass, the spill of the rows into a temporary store and their
// replay at `term`.
#pragma once
#include "host/classes/classes.h"

// Measures the current buffer for every column with a best-format method.
Status data_best_step(Object* self, int32_t mode);
// Suspends the readers and registers the table helper that stores the rows.
Status data_spill_start(Object* self);
// At `term`, after its pass: the stored rows are put again and the object
// ended with their code (nothing when no spill is under way).
Status data_spill_replay(Object* self);
// Drops a spill left under way and the table helper (the object's delete).
void data_spill_release(Object* self);
