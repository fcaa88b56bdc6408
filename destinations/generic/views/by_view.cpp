// GENDOC.BY_VIEW: by-group lines behave as the root by-group view has them;
// the class exists so that every destination's by-group view has a generic
// parent. It names no module of its own.
#include "destinations/generic/views/views.h"
#include "destinations/oda/include/by_view.h"
#include "host/classes/methods.h"

Status mrkbyv(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "BY_VIEW", "YOL.BY_VIEW", {}, {}, sizeof(ByViewData), 3}, {});
}
