// PRINTER.ODA's destination label: in pdfmark output each new body begins
// with a named destination at the top of its output, named by the
// document's reference label, so that a link to the output's anchor lands
// where the output begins. An anchor that already named the last
// destination is given a new reference first: each name marks one place.
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/adapter/oda.h"
#include "destinations/printer/document/document.h"

#include "host/core/narrowing.h"

namespace {
constexpr size_t kMarkText = 256;

std::string reference_label(Object* document) {
  AttributeItem name = item_of(attr::reference_name, ty::text);
  if (failed(send(document, sel::get_attrs, name)) || name.type != ty::text) return {};
  return std::string(name.text_view().substr(0, kMarkText));
}

std::string_view view_of(const GenString& s) {
  return s.text ? std::string_view(s.text, static_cast<size_t>(s.length)) : std::string_view{};
}
}  // namespace

void psooda_keep_label(Object* self, PsoOdaData* d) {
  const std::string_view last = view_of(pso_doc(d->document)->last_dest_name);
  set_gen_string(nullptr, self->pool, &d->last_reference, last.data(), size32(last.size()), kNoSplit,
                 genflag::verbatim);
}

Status psooda_label_step(Object* self, PsoOdaData* d) {
  PsoDocData* doc = pso_doc(d->document);
  const PageGlobals* g = doc->globals;
  if (!g || !(g->flags & psoopt::pdf_marks)) return 0;
  const std::string last(view_of(doc->last_dest_name));
  std::string label = reference_label(d->document);
  if (!last.empty() && label == last && last == view_of(d->last_reference)) {
    const int32_t made = d->reference_made;
    const Status s = send(self, sel::make_ref, item_i32(attr::advance_number, 1));
    d->reference_made = made;
    if (failed(s)) return s;
    label = reference_label(d->document);
  }
  if (label.empty() || label == last) return 0;
  const Status s = send(d->document, sel::document_ref, item_text(0, label));
  if (failed(s)) return s;
  doc->last_dest_number = doc->next_destination;
  return set_gen_string(nullptr, d->document->pool, &doc->last_dest_name, label.data(),
                        size32(label.size()), kNoSplit, genflag::verbatim);
}
