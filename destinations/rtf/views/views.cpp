// The views of package RTF. They add nothing yet to their generic parents;
// they exist so that an output's view name finds a class in the
// destination's own package.
#include "destinations/rtf/classes.h"

Status rtftbvl(ClassRequest* request) { return rtf_plain_view(request, "TABLE_VIEW"); }
Status rtftrel(ClassRequest* request) { return rtf_plain_view(request, "TREE_VIEW"); }
Status rtfbyv(ClassRequest* request) { return rtf_plain_view(request, "BY_VIEW"); }
Status rtfrptv(ClassRequest* request) { return rtf_plain_view(request, "REPORT_VIEW"); }
Status rtfrepv(ClassRequest* request) { return rtf_plain_view(request, "REP_VIEW"); }
Status rtffrev(ClassRequest* request) { return rtf_plain_view(request, "FREQ_VIEW"); }
Status rtfbchvl(ClassRequest* request) { return rtf_plain_view(request, "BATCH_VIEW"); }
Status rtfnulvl(ClassRequest* request) { return rtf_plain_view(request, "NULL_VIEW"); }
