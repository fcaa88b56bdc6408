/*
 * Turns read failures into one status, logging those not yet reported.
 */
#include "hostcm/tagged_stream.h"

#include "host/core/log.h"

Status tagged_read_result(Status status) {
  if (!failed(status) || status_is(status, st::stream_unreadable)) return status;
  xprrlog(0, status);
  return st::stream_unreadable;
}
