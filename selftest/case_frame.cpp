/*
 * Carries a data-object case from its context to its clean-up through one set of object pointers.
 * `begin` must come first, since it fills `factory`; `make_data` then fills `data`, which `call`
 * and `ask` send to and `provide_client` hands to a reader. Creation goes through `new_object`,
 * failures travel back as statuses, and the destructor deletes the reader and the data object.
 */
#include "selftest/case_frame.h"

#include <utility>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "selftest/say.h"
#include "selftest/selftest_status.h"
#include "yol/include/yol_services.h"

AttributeItem handle_item(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), size32(text.size()));
  return it;
}

Status CaseFrame::new_object(Object* on, std::string_view package, std::string_view cls, Object** out,
                             std::vector<AttributeItem> extra) {
  // The result item stays at index 2 because `extra` is appended behind it; the new object is read
  // from there after the send.
  std::vector<AttributeItem> items = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                                      item_obj_out(attr::result_object)};
  items.insert(items.end(), extra.begin(), extra.end());
  const Status s = send(on, sel::new_inst, std::span<AttributeItem>(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

Status CaseFrame::begin(bool need_manager) {
  say("\n\n=========================================================\n");
  factory = xobinit(host_current_context());
  if (!factory) return testst::no_context;
  // The task's manager; the data-object cases that only read rows go on
  // without one where the output manager is not part of the build.
  const Status s = new_object(factory, "yol", "manager", &manager);
  // Without `need_manager`, a class-not-found status counts as success and leaves `manager` null;
  // other failures still end the case.
  if (failed(s) && (need_manager || !status_is(s, st::class_not_found))) return s;
  return 0;
}

Status CaseFrame::make_data(int16_t size_id, int32_t size, std::string_view name, Object* on,
                            std::vector<AttributeItem> creation) {
  Status s = new_object(on ? on : factory, "yol", "data", &data, std::move(creation));
  if (failed(s)) return s;
  // Linked before the attributes are set, so that a failing `set_attrs` still leaves the
  // destructor an object to delete.
  obj_ref_link(&data_alive_, data);
  std::vector<AttributeItem> attrs;
  if (size_id) attrs.push_back(item_i32(size_id, size));
  if (!name.empty()) attrs.push_back(handle_item(attr::name, name));
  return attrs.empty() ? 0 : call(sel::set_attrs, attrs);
}

Status CaseFrame::call(int32_t selector, std::vector<AttributeItem> items) {
  return send(data, selector, std::span<AttributeItem>(items));
}

Status CaseFrame::ask(int32_t selector, std::vector<AttributeItem>& items) {
  return send(data, selector, std::span<AttributeItem>(items));
}

Status CaseFrame::provide_client(int32_t row_limit, void* store) {
  Status s = new_object(factory, "test", "yoltest", &reader);
  if (failed(s)) return s;
  return send(reader, sel::data_setup, item_obj(0, data), item_i32(attr::keep_rows, row_limit),
              item_ptr(attr::kept_rows_store, store));
}

// The data object goes with the case as well: nothing else would free its pool.
CaseFrame::~CaseFrame() {
  if (reader) host_delete(reader);
  // `term` without the keep item deletes the data object itself.
  if (data_alive_.object) {
    // The reference lives in this frame and is cleared when the object dies, so it is taken off
    // before the delete.
    obj_ref_unlink(&data_alive_);
    host_delete(data);
  }
}
