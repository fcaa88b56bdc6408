// The entry of the remote event component: the class-data block "CLAD" that
// describes the component to the host completely (ids, names, interfaces and
// one method table per interface in its slot order).
#include "remote/quvyolx.h"

#include <cstring>

#include "host/remote/remote_host.h"

namespace {
constexpr int64_t kClassDataSize = sizeof(yolxc::ClassData);

void fill_class_data(yolxc::ClassData* d, MonitorHandle* monitor) {
  RemoteClassData& h = d->head;
  h.init_class_object = yolxV1m1ClassInitClassObject;
  h.term_class_object = yolxV1m1ClassTermClassObject;
  h.term_class_data = yolxV1m1ClassTermClassData;
  std::memcpy(h.eye, "CLAD", 4);
  h.clsid = yolx::kClassId;
  // Freed through the handle it was allocated from.
  h.memory = monitor->memory;
  h.monitor = monitor;
  std::memcpy(h.vendor, "QUV", 3);
  h.vendor_length = 3;
  std::memcpy(h.component, "YOL", 3);
  h.component_length = 3;
  h.interface_count = 3;
  h.interfaces[0] = {&yolx::kBaseId, &d->base, 0, 0};
  h.interfaces[1] = {&yolx::kFileEventsFireId, &d->file_fire, 1, 0};
  h.interfaces[2] = {&yolx::kEventsFireId, &d->fire, 1, 0};
  h.class_methods = {yolxV1m1ClassAddRef,    yolxV1m1ClassRelease,    yolxV1m1ClassNew,
                     yolxV1m1ClassDelete,    yolxV1m1ClassDeleteSelf, yolxV1m1ClassDtor};
  yolxc::fill_interface_tables(d);
}
}  // namespace

Status quvyolx(int32_t, void** arguments) {
  auto* monitor = static_cast<MonitorHandle*>(arguments ? arguments[0] : nullptr);
  if (host_remote_class_trace_on()) vatrace("NEK ENTRY YOLU_MAIN() : monitor={%p}", static_cast<void*>(monitor));
  Status s = st::out_of_memory;
  auto* d = monitor ? static_cast<yolxc::ClassData*>(remote_alloc(monitor->memory, kClassDataSize)) : nullptr;
  if (d) {
    vatrace("NEK NEW-CLASSDATA YOL {%p}", static_cast<void*>(d));
    fill_class_data(d, monitor);
    *static_cast<RemoteClassData**>(arguments[1]) = &d->head;
    s = 0;
  }
  vatrace("NEK RETURN %d=YOLU_MAIN()", s);
  return s;
}

Status yolxV1m1ClassTermClassData(RemoteClassData* data) {
  vatrace("NEK ENTRY YOLTermClassData() : classData={%p}", static_cast<void*>(data));
  remote_free(data->memory, data, kClassDataSize);
  vatrace("NEK RETURN W_OK=YOLTermClassData() : classData={%p}", static_cast<void*>(data));
  return 0;
}
