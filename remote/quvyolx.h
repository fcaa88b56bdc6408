// The remote event component's entry and its class-data and class-object
// routines, in the order the host calls them.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "remote/blocks.h"

// The entry: word 0 of the argument record is the monitor handle, word 1
// where the class-data block is stored. The flag is not read.
YOL_EXPORT Status quvyolx(int32_t flag, void** arguments);

Status yolxV1m1ClassInitClassObject(RemoteClassData* data, int64_t value, RemoteClassObject** out);
Status yolxV1m1ClassTermClassObject(RemoteClassObject* cls);
Status yolxV1m1ClassTermClassData(RemoteClassData* data);
Status yolxV1m1ClassAddRef(RemoteClassObject* cls, CallContext* context, int64_t* count);
Status yolxV1m1ClassRelease(RemoteClassObject* cls, CallContext* context, int64_t* count);
Status yolxV1m1ClassNew(RemoteClassObject* cls, CallContext* context, ComponentRef** out);
Status yolxV1m1ClassDelete(RemoteClassObject* cls, CallContext* context, ComponentRef* reference);
Status yolxV1m1ClassDeleteSelf(RemoteClassObject* cls, CallContext* context, void* component);
Status yolxV1m1ClassDtor();
