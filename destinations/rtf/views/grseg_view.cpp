// RTF.GRSEG_VIEW: a stored graph segment in the RTF file. The root view finds
// the segment and calls `format_row`; this view hands it to the adapter's
// document, leaving out the titles and footnotes the adapter writes itself. A
// graph that cannot be written is reported with its entry and the rest of
// the file goes on.
#include <string>

#include "destinations/oda/include/grseg_view.h"
#include "destinations/rtf/classes.h"
#include "host/log.h"
#include "host/methods.h"

namespace {

Object* document_of(Object* adapter) {
  AttributeItem document = item_obj_out(attr::document_object);
  if (!adapter || failed(send(adapter, sel::get_attrs, document)) || document.type != ty::object) return nullptr;
  return document.v.obj;
}

Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  const GrsegViewData& g = *data_of<GrsegViewData>(self, context);
  Object* adapter = g.view.adapter;
  Object* doc = document_of(adapter);
  if (!doc) return 0;
  AttributeItem titles = item_of(attr::gtitle, ty::i32), footnotes = item_of(attr::gfootnote, ty::i32);
  const bool drawn = !failed(send(adapter, sel::get_attrs, titles)) && item_int(titles) != 0;
  const bool notes_drawn = !failed(send(adapter, sel::get_attrs, footnotes)) && item_int(footnotes) != 0;
  const Status s = send(doc, sel::grseg, item_text(attr::library, g.libname), item_text(attr::grseg_catalog, g.memname),
                        item_text(attr::grseg_entry, g.entry), item_flag(attr::grseg_no_titles, drawn ? 0 : 1),
                        item_flag(attr::grseg_no_footnotes, notes_drawn ? 0 : 1),
                        item_flag(attr::grseg_border, g.border));
  if (failed(s)) {
    const std::string entry = std::string(g.libname) + "." + g.memname + "." + g.entry;
    xpslog("%2zThe graph %s could not be written into the RTF file; the file goes on without it.", entry.c_str());
  }
  return 0;
}

constexpr Method kMethods[] = {{sel::format_row, grseg_format_row, Bind::instance}};
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

Status rtfgsgvl(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "grseg_view", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"RTF", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
