// DOCUMENT.PRINT_VIEW: a printed data set. Unless the document is the
// session's internal one or has a default name, the view says first that
// the printed form is not what is kept: what is kept is the data set's table,
// imported into the output the adapter stored (its rows, headed by the
// variables' labels, under the template "Base.Document.Table").
#include <algorithm>
#include <string>

#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "host/stores/datasets.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kMessageTable = 580, kPrintedForm = 387;
constexpr size_t kLibraryRoom = 8, kMemberRoom = 32;

std::string trimmed(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text.substr(0, n));
}

// The data set the output's data object reads, into the output's entry; an
// output that reads no data set has nothing to import.
Status import_printed(ViewData* view) {
  OutputInterface& out = view->interface_copy;
  AttributeItem source = item_of(attr::source_dataset, ty::i64);
  if (!out.data || failed(send(out.data, sel::get_attrs, source)) || source.v.i64 == 0) return 0;
  DataSetInfo info;
  Status s = xoinfo(static_cast<DsHandle>(source.v.i64), ds_info::names, &info);
  if (failed(s)) return s;
  Object* document = nullptr;
  std::string directory;
  if (failed(s = doc_adapter_place(view->adapter, &document, &directory))) return s;
  const std::string library = trimmed(std::string_view(info.library, kLibraryRoom));
  const std::string member(info.member, std::clamp<size_t>(size_t(std::max<int16_t>(info.member_length, 0)), 0, kMemberRoom));
  return send(document, sel::import_entry, item_text(attr::positional, directory), item_text(attr::ds_library, library),
              item_text(attr::ds_member, member), item_ptr(attr::output_interface, &out));
}

Status pv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  ViewData* view = data_of<ViewData>(self, context);
  bool default_name = false, temporary = false;
  Status s = doc_adapter_flags(view->adapter, &default_name, &temporary);
  if (failed(s)) return s;
  if (!default_name && !temporary) xpmlog(kMessageTable, kPrintedForm, {"PRINT"});
  s = wobmth(self, context->parent, selector, count, items);
  return failed(s) ? s : import_printed(view);
}

constexpr Method kMethods[] = {
    {sel::setup, pv_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docprtv(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "print_view", &parent);
  if (failed(s)) return s;
  return setup_class(request,
                     {"DOCUMENT", "PRINT_VIEW", "YOL.PRINT_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kMethods);
}
