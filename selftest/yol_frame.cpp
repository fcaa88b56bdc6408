/*
 * Gives a test case its context, its manager and the objects it makes, and cleans them up at the
 * end. Opening gets the factory, which must come first; begin then asks it for the manager.
 * Objects made through the frame are tracked by linked references, so one that dies early is not
 * deleted twice, and the rest go before the manager.
 */
#include "selftest/yol_frame.h"

#include <algorithm>

#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "selftest/selftest_status.h"
#include "yol/include/yol_services.h"

AttributeItem text_handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), size32(text.size()));
  return it;
}

AttributeItem byte_of(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(c);
  return it;
}

AttributeItem short_of(int16_t id, int16_t v) {
  AttributeItem it = item_of(id, ty::i16);
  it.v.i16 = v;
  return it;
}

// A status of 0 has no message: only a warning or a failure is written.
int32_t format_handle(std::string_view text) {
  char name[32] = {};
  int16_t info[9] = {};  // the information lands in info[1] .. info[8]
  int64_t handle = -1;
  int32_t width = 0, decimals = 0;
  yolv::yolsplf(host_current_context(), text.data(), size32(text.size()), name, info, &handle, &width,
                &decimals);
  return static_cast<int32_t>(handle);
}

void log_final(Status status) {
  if (status != 0) xprrlog(0, status);
}

Status YolFrame::open() {
  factory = xobinit(host_current_context());
  return factory ? 0 : testst::no_context;
}

Status YolFrame::begin(bool with_strings) {
  if (Status s = open(); failed(s)) return s;
  std::vector<AttributeItem> items = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                                      item_obj_out(attr::result_object)};
  // Added last, so the new instance stays at index 2 and the string manager is found at index 3.
  if (with_strings) items.push_back(item_obj_out(attr::string_manager_out));
  const Status s = send(factory, sel::new_inst, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  manager = items[2].v.obj;
  if (with_strings) {
    strings = items[3].v.obj;
    if (!strings) return testst::no_string_manager;
  }
  return s;
}

Status YolFrame::make(Object* on, std::string_view package, std::string_view cls, Object** out,
                      std::vector<AttributeItem> extra) {
  std::vector<AttributeItem> items = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                                      item_obj_out(attr::result_object)};
  // Extras follow the three fixed items, so the result is read from index 2 whatever the caller
  // adds.
  items.insert(items.end(), extra.begin(), extra.end());
  const Status s = send(on ? on : factory, sel::new_inst, std::span<AttributeItem>(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  if (*out) {
    // Each reference is allocated on its own because its address is linked to the object and must
    // not move when the vector grows.
    made_.push_back(std::make_unique<ObjectRef>());
    obj_ref_link(made_.back().get(), *out);
  }
  return s;
}

Status YolFrame::drop(Object* object) {
  auto at = std::find_if(made_.begin(), made_.end(), [&](const auto& ref) { return ref->object == object; });
  // An object that has already died has a cleared reference, so it is not found here, just like
  // one that make never returned.
  YOL_ASSERT(at != made_.end());
  // Unlinked before the erase frees the reference, or the object would stay linked to freed
  // memory.
  obj_ref_unlink(at->get());
  made_.erase(at);
  return host_delete(object);
}

void YolFrame::release() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    Object* object = (*it)->object;
    if (!object) continue;
    obj_ref_unlink(it->get());
    host_delete(object);
  }
  made_.clear();
}

YolFrame::~YolFrame() {
  release();
  if (manager) host_delete(manager);
}
