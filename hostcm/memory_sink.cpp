/*
 * Appends to the sink's own vector through a temporary VectorSink made for each call.
 */
#include "hostcm/memory_sink.h"

#include "host/core/vector_sink.h"

Status MemorySink::append(const void* data, size_t count) { return VectorSink(bytes_).append(data, count); }
