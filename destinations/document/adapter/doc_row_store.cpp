/*
 * Stores an output's delivered rows in the pooled directory that the output's entry points to.
 * Placing asks the adapter for document and directory, then opens the entry and, through its key
 * 0, the pooled directory; starting makes a helper that writes there, deliveries are passed on to
 * it, and ending finishes the helper before the directories close. These steps share one
 * DocRowStore, whose helper and handles are cleared as they end, so ending it again does nothing.
 * A caller that already knows the document and directory can enter at doc_rows_open.
 */
#include "destinations/document/adapter/doc_row_store.h"

#include <string>

#include "destinations/document/document/doc_paths.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/helper/helper_internal.h"
#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/entry_keys.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kData[] = "_data_";
constexpr char kType[] = "_type_";

// Opens the output's entry and, from its key 0, its pooled directory.
Status open_pooled(DocRowStore* d, const std::string& directory) {
  Status s = doc_open_entry(d->document, directory, &d->path);
  if (failed(s)) return s;
  if (!d->path->entry_header) return st::bad_item;
  doc_entry_ext h{};
  decode_doc_entry_ext(d->path->entry_header, &h);
  // The entry must be marked as an object and carry a positive key 0; with a key of 0 there is no
  // pooled directory number to open.
  if (!(h.type_flags & doctype::object) || h.keys[0] <= 0) return st::bad_item;
  const std::string pool(docpool::objs);
  int32_t number = h.keys[0];
  // Opened through the container handle that d->path holds, which is why doc_rows_end closes this
  // directory before the path.
  return xysopen(d->path->root->container_dir, &d->pooled, pool.c_str(), size32(pool.size()), &number,
                 is_kind::directory, is_access::update, nullptr);
}
}  // namespace

Status doc_adapter_place(Object* adapter, Object** document, std::string* directory) {
  if (!adapter) return st::bad_item;
  AttributeItem get[2] = {item_obj_out(attr::document_manager), item_of(attr::document_directory, ty::text)};
  Status s = send(adapter, sel::get_attrs, std::span<AttributeItem>(get));
  if (failed(s)) return s;
  *document = get[0].v.obj;
  // The text is copied, so the caller's string does not depend on storage behind the attribute
  // item.
  directory->assign(get[1].text_view());
  // An adapter that answers without a document counts as a failure, though the request itself
  // succeeded.
  return *document ? 0 : st::bad_item;
}

Status doc_adapter_flags(Object* adapter, bool* default_name, bool* temporary) {
  if (!adapter) return st::bad_item;
  AttributeItem get[2] = {item_of(attr::default_member, ty::i32), item_of(attr::temporary_document, ty::i32)};
  // If the request fails, both flags come out false and the failure is still returned.
  Status s = send(adapter, sel::get_attrs, std::span<AttributeItem>(get));
  *default_name = !failed(s) && item_int(get[0]) != 0;
  *temporary = !failed(s) && item_int(get[1]) != 0;
  return s;
}

Status doc_open_entry(Object* document, const std::string& directory, OutputPathNode** path) {
  AttributeItem open[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, directory),
                          item_i32(attr::access, pathaccess::update | pathaccess::no_follow)};
  Status s = send(document, sel::open_dir, std::span<AttributeItem>(open));
  if (failed(s)) return s;
  *path = static_cast<OutputPathNode*>(open[0].v.ptr);
  // A path without a root node gives no container to open from, so it is closed at once and *path
  // is null again when bad_item is returned.
  if (*path && (*path)->root) return 0;
  doc_close_entry(document, path);
  return st::bad_item;
}

Status doc_close_entry(Object* document, OutputPathNode** path) {
  if (!*path) return 0;
  // The pointer is cleared whatever the status, so a failed close is not tried a second time.
  const Status s = send(document, sel::close_dir, item_ptr(attr::positional, *path));
  *path = nullptr;
  return s;
}

Status doc_rows_place(DocRowStore* d, const ViewData& view) {
  std::string directory;
  Status s = doc_adapter_place(view.adapter, &d->document, &directory);
  return failed(s) ? s : open_pooled(d, directory);
}

Status doc_rows_open(DocRowStore* d, Object* document, const std::string& directory) {
  // Recorded before opening, because doc_rows_end needs the document to close the path.
  d->document = document;
  return open_pooled(d, directory);
}

Status doc_rows_start(DocRowStore* d, Object* data, Object* strings, Pool* pool) {
  const AttributeItem placement = item_ptr(attr::pool, pool);
  // The helper is recorded before it begins, so if beginning fails doc_rows_end still ends and
  // deletes it.
  Status s = host_new_inst("YOL", "Table_helper", &d->helper, &placement);
  if (failed(s)) return s;
  return send(d->helper, sel::begin_process_data, item_obj(attr::positional, data), item_obj(attr::positional, strings),
              item_stream(attr::positional, d->pooled), item_obj(attr::positional, d->document));
}

Status doc_rows_begin(DocRowStore* d, Object* self, const ViewData& view) {
  Status s = doc_rows_place(d, view);
  if (failed(s)) return s;
  const OutputInterface& out = view.interface_copy;
  return doc_rows_start(d, out.data, out.string_manager, self->pool);
}

// The steps nest: directory, member in it, string table, then the object written with that table.
// Once one fails the rest are skipped, and the closing below runs for whatever was opened,
// innermost first. The answer is the first failure among writing, closing the table and closing
// the member.
Status doc_store_type(IsHandle pooled, Object* object, Object* strings) {
  IsHandle data = 0, type = 0;
  StringTable* table = nullptr;
  Status s = make_system_item(pooled, &data, kData, nullptr, is_kind::directory);
  if (!failed(s)) s = make_system_item(data, &type, kType, nullptr, is_kind::member);
  if (!failed(s)) s = open_string_table(strings, data, 2, &table);
  if (!failed(s)) s = yolv::yolstob(type, object, table);
  const Status t = table ? close_string_table(strings, table) : 0;
  const Status c = type ? xysclos(type, 0) : 0;
  if (data) xysclos(data, 0);
  return failed(s) ? s : failed(t) ? t : c;
}

Status doc_rows_put(DocRowStore* d, int32_t count, AttributeItem* items) {
  // Without a helper a delivery is accepted and dropped. Null items become an empty span, whatever
  // the count says.
  if (!d->helper) return 0;
  return send(d->helper, sel::process_data, std::span<AttributeItem>(items, items ? size_t(count) : 0u));
}

Status doc_rows_end(DocRowStore* d) {
  Status s = 0;
  if (d->helper) {
    // Later steps run even after a failure, and their status counts only if nothing failed before.
    // If ending the table fails and the deletion succeeds, the table's failure is what the caller
    // gets.
    s = send(d->helper, sel::end_process_data);
    const Status gone = host_delete(d->helper);
    if (!failed(s)) s = gone;
    d->helper = nullptr;
  }
  if (d->pooled) {
    const Status c = xysclos(d->pooled, 0);
    if (!failed(s)) s = c;
    d->pooled = 0;
  }
  const Status c = doc_close_entry(d->document, &d->path);
  return failed(s) ? s : c;
}

Status doc_rows_delete(Object* self, ClassRecord* context, int32_t selector, DocRowStore* rows) {
  TraceGuard trace(self, context, selector);
  const Status s = doc_rows_end(rows);
  trace.exit();  // the object is gone after the parent's delete
  // The parent's delete runs even when ending the rows failed; the rows' failure is then preferred
  // over the parent's status.
  const Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(s) ? s : parent;
}
