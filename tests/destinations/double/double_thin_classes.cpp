// The double's classes that add nothing to their parents: a document makes
// its fonts, colours and environments by class name in its own package, and
// the server makes the views of the adapter's package.
#include "double_family.h"

namespace double_family {

Status dblfont(ClassRequest* request) { return over_parent(request, "genio", "FONT"); }
Status dblclr(ClassRequest* request) { return over_parent(request, "genio", "COLOR"); }
Status dblenv(ClassRequest* request) { return over_parent(request, "genio", "ENVIRONMENT"); }
Status dblenvm(ClassRequest* request) { return over_parent(request, "genio", "ENV_MGR"); }

constexpr int64_t kViewFlags = 3;
Status dbltbvl(ClassRequest* request) { return over_parent(request, "gendoc", "TABLE_VIEW", {}, kViewFlags); }
Status dbltrel(ClassRequest* request) { return over_parent(request, "gendoc", "TREE_VIEW", {}, kViewFlags); }
Status dblbyv(ClassRequest* request) { return over_parent(request, "gendoc", "BY_VIEW", {}, kViewFlags); }
Status dblbchvl(ClassRequest* request) { return over_parent(request, "gendoc", "BATCH_VIEW", {}, kViewFlags); }
// A graph: the printer's graph view draws the picture into a file of its own
// and hands the document its address (`image`), which the double writes as a
// line. The document's image kinds (PMML.ODA's presentation) say it takes PNG.
Status dblstgv(ClassRequest* request) { return over_parent(request, "printer", "STATGRAPHVIEW", {}, kViewFlags); }

}  // namespace double_family
