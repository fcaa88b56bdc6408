// The remote event component YOL (vendor QUV, version 1.1) as its clients see
// it: the class and interface ids, the method tables of its interfaces in
// their slot orders, and the metadata of the component, its base interface
// YOL and its two event interfaces YOLFileEvents and YOLEvents, which a
// client registers with the host (host_remote_register) as installing the
// component would. Texts of the interfaces are zero-terminated UTF-32.
#pragma once
#include <cstdint>

#include "host/remote/remote_records.h"

namespace yolx {
// Fixes the contract between the component, its clients and the host: ids, function tables and
// constant metadata that describes them. The tables are called by slot and the metadata is
// searched by position, so a method's place in its struct, its descriptor and its argument names
// have to change together. The class id ties the two sides: the class object looks for the
// registered record that carries it.
inline constexpr Guid kClassId{{0x59A1C0D1u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1101u}};        // YOLX_V1M1_CLSID
inline constexpr Guid kBaseId{{0x59A1C0D2u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1100u}};         // YOLX_V1M0_IID
inline constexpr Guid kEventsId{{0x59A1C0D3u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1100u}};       // YOLXE_V1M0_IID
// The fire id is separate from the interface's own: the outgoing metadata below lists kEventsId
// and kFileEventsId, not the fire ids.
inline constexpr Guid kEventsFireId{{0x59A1C0D4u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1100u}};   // YOLXE_V1M0_FIRE_EVENT_IID
inline constexpr Guid kFileEventsId{{0x59A1C0D5u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1100u}};   // YOLXFE_V1M0_IID
inline constexpr Guid kFileEventsFireId{{0x59A1C0D6u, 0x11D6B7E3u, 0x8A5C0050u, 0x8B0B1100u}};  // YOLXFE_V1M0_FIRE_EVENT_IID
// The host's automation interface, asked of the parent; also the id of its metadata module.
inline constexpr Guid kAutomationId{{0x5A0C1D01u, 0x4E3B11D2u, 0x9F310060u, 0x97A1B0C4u}};

using Text = const char32_t*;
using Count = int64_t;

// Base interface YOL.
struct BaseMethods {
  // The tables lie one after another in ClassData, whose offsets are asserted. These three
  // pointers take 24 bytes, from 0x168 to 0x180, so a method added here moves everything behind
  // it.
  Status (*add_ref)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*release)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*parent_get)(InterfaceObject* self, CallContext* context, InterfaceObject** out);
};
// The event-source side of either event interface.
struct EventSourceMethods {
  // Self is untyped here, unlike in the other tables, which take an InterfaceObject.
  Status (*add_ref)(void* self, CallContext* context, Count* count);
  Status (*release)(void* self, CallContext* context, Count* count);
  // A sink connected to the component's reference is what the fire-event routines deliver to.
  Status (*register_sink)(void* self, CallContext* context, void* sink);
  Status (*unregister_sink)(void* self, CallContext* context, void* sink);
  Status (*dtor)(void* self, CallContext* context);
};
// The fire-event side of YOLFileEvents.
struct FileEventsMethods {
  // Eight slots, 64 bytes. The asserts in ClassData catch a changed size but not two methods that
  // trade places.
  Status (*add_ref)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*release)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*file_open)(InterfaceObject* self, CallContext* context, Text dest, Text dest_sub_type, int16_t stream_type,
                      Text path_name);
  // Takes the same arguments as file_open, so the compiler cannot tell the two apart in a
  // positional table.
  Status (*file_close)(InterfaceObject* self, CallContext* context, Text dest, Text dest_sub_type, int16_t stream_type,
                       Text path_name);
  Status (*directory_begin)(InterfaceObject* self, CallContext* context, int32_t dir_id, int32_t parent_id, Text name,
                            Text label);
  Status (*directory_end)(InterfaceObject* self, CallContext* context, int32_t dir_id);
  // The width of element_type matters: the fire-event code tags an int16_t as i16 and an int32_t
  // as i32.
  Status (*output_element)(InterfaceObject* self, CallContext* context, int32_t dir_id, Text name, Text label,
                           int16_t element_type, Text output_template);
  Status (*anchor_element)(InterfaceObject* self, CallContext* context, Text dest, Text dest_sub_type, int32_t dir_id,
                           Text ref, Text label);
};
// The fire-event side of YOLEvents.
struct EventsMethods {
  // Twelve slots, 96 bytes, which end ClassData at 624. AddRef and Release come first, as in the
  // other tables, so the first event is slot 2.
  Status (*add_ref)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*release)(InterfaceObject* self, CallContext* context, Count* count);
  Status (*hierarchy)(InterfaceObject* self, CallContext* context, int32_t hier_id, Text name);
  Status (*hierarchy_close)(InterfaceObject* self, CallContext* context, int32_t hier_id);
  Status (*directory)(InterfaceObject* self, CallContext* context, int32_t hier_id, int32_t dir_id, int32_t parent_id,
                      Text name, Text type);
  Status (*directory_close)(InterfaceObject* self, CallContext* context, int32_t hier_id, int32_t dir_id);
  Status (*html_file_open)(InterfaceObject* self, CallContext* context, int32_t file_id, Text file_name, Text url);
  Status (*html_anchor)(InterfaceObject* self, CallContext* context, int32_t file_id, int32_t hier_id, int32_t dir_id,
                        Text href, Text label);
  Status (*html_file_close)(InterfaceObject* self, CallContext* context, int32_t file_id, Text file_name, Text url);
  // Here the type is a text, whereas output_element of the file events takes a number.
  Status (*output)(InterfaceObject* self, CallContext* context, int32_t hier_id, int32_t dir_id, Text name, Text label,
                   Text type);
  Status (*html_text)(InterfaceObject* self, CallContext* context, Text text);
  Status (*html_mark)(InterfaceObject* self, CallContext* context, Text text);
};

// Each interface's methods as the metadata lists them: 0 QueryInterface,
// 1 AddRef, 2 Release, then the interface's own (an event's descriptor is
// its slot in the fire-event table plus one).
namespace meta {
// An array cannot have zero elements, so this holds one null; YOLX_PLAIN gives the count as 0 and
// the null is not taken for a name.
inline constexpr const char* kNoArgs[] = {nullptr};
// Shared by FileOpen and FileClose. The order must be that of the method's parameters after the
// context, since names and values are matched by position when an event is traced.
inline constexpr const char* kFileArgs[] = {"dest", "destSubType", "streamType", "pathName"};
inline constexpr const char* kDirBeginArgs[] = {"dirID", "parentID", "name", "label"};
inline constexpr const char* kDirEndArgs[] = {"dirID"};
inline constexpr const char* kOutputElementArgs[] = {"dirID", "name", "label", "elementType", "outputTemplate"};
inline constexpr const char* kAnchorElementArgs[] = {"dest", "destSubType", "dirID", "ref", "label"};
inline constexpr const char* kHierarchyArgs[] = {"hierID", "name"};
inline constexpr const char* kHierarchyCloseArgs[] = {"hierID"};
inline constexpr const char* kDirectoryArgs[] = {"hierID", "dirID", "parentID", "name", "type"};
inline constexpr const char* kDirectoryCloseArgs[] = {"hierID", "dirID"};
// Shared by HTMLFileOpen and HTMLFileClose, so a change here alters both descriptors.
inline constexpr const char* kHtmlFileArgs[] = {"fileID", "fileName", "url"};
inline constexpr const char* kHtmlAnchorArgs[] = {"fileID", "hierID", "dirID", "href", "label"};
inline constexpr const char* kOutputArgs[] = {"hierID", "dirID", "name", "label", "type"};
inline constexpr const char* kTextArgs[] = {"text"};
// Used for ParentGet in both the base interface and the component's own methods.
inline constexpr const char* kParentArgs[] = {"object"};
inline constexpr const char* kInitArgs[] = {"parent"};

// The count comes from the array itself, 4 for kFileArgs. The argument must be a real array,
// because sizeof on a pointer would give a wrong count.
#define YOLX_METHOD(name, args) {name, args, int32_t(sizeof(args) / sizeof(args[0])), 0}
#define YOLX_PLAIN(name) {name, kNoArgs, 0, 0}
// ParentGet is slot 2 of BaseMethods and element 3 here.
inline constexpr MethodDescriptor kBase[] = {YOLX_PLAIN("QueryInterface"), YOLX_PLAIN("AddRef"), YOLX_PLAIN("Release"),
                                             YOLX_METHOD("ParentGet", kParentArgs)};
// Nine descriptors for the eight slots of FileEventsMethods, QueryInterface being the extra one.
// FileOpen is element 3, and AnchorElement, slot 7, is element 8.
inline constexpr MethodDescriptor kFileEvents[] = {
    YOLX_PLAIN("QueryInterface"),         YOLX_PLAIN("AddRef"),
    YOLX_PLAIN("Release"),                YOLX_METHOD("FileOpen", kFileArgs),
    YOLX_METHOD("FileClose", kFileArgs),  YOLX_METHOD("DirectoryBegin", kDirBeginArgs),
    YOLX_METHOD("DirectoryEnd", kDirEndArgs), YOLX_METHOD("OutputElement", kOutputElementArgs),
    YOLX_METHOD("AnchorElement", kAnchorElementArgs)};
// Thirteen descriptors for the twelve slots of EventsMethods, in the same order; HTMLMark, slot
// 11, is element 12.
inline constexpr MethodDescriptor kEvents[] = {
    YOLX_PLAIN("QueryInterface"),
    YOLX_PLAIN("AddRef"),
    YOLX_PLAIN("Release"),
    YOLX_METHOD("Hierarchy", kHierarchyArgs),
    YOLX_METHOD("HierarchyClose", kHierarchyCloseArgs),
    YOLX_METHOD("Directory", kDirectoryArgs),
    YOLX_METHOD("DirectoryClose", kDirectoryCloseArgs),
    YOLX_METHOD("HTMLFileOpen", kHtmlFileArgs),
    YOLX_METHOD("HTMLAnchor", kHtmlAnchorArgs),
    YOLX_METHOD("HTMLFileClose", kHtmlFileArgs),
    YOLX_METHOD("Output", kOutputArgs),
    YOLX_METHOD("HTMLText", kTextArgs),
    YOLX_METHOD("HTMLMark", kTextArgs)};
// The component's own list has Init at 3, which puts ParentGet at 4 and not at 3 as in the base
// interface.
inline constexpr MethodDescriptor kComponent[] = {YOLX_PLAIN("QueryInterface"), YOLX_PLAIN("AddRef"),
                                                  YOLX_PLAIN("Release"), YOLX_METHOD("Init", kInitArgs),
                                                  YOLX_METHOD("ParentGet", kParentArgs)};
#undef YOLX_METHOD
#undef YOLX_PLAIN

template <typename T, size_t N>
constexpr int32_t count_of(const T (&)[N]) {
  // N is deduced from the array's type, so passing a pointer does not compile instead of giving a
  // wrong count.
  return int32_t(N);
}
inline constexpr InterfaceMetadata kIncoming[] = {{"YOL", kBaseId, kBase, count_of(kBase)}};
// Element 0 YOLFileEvents, element 1 YOLEvents.
inline constexpr InterfaceMetadata kOutgoing[] = {
    {"YOLFileEvents", kFileEventsId, kFileEvents, count_of(kFileEvents)},
    {"YOLEvents", kEventsId, kEvents, count_of(kEvents)}};
// The interface counts 1 and 2 are written by hand and must follow kIncoming and kOutgoing when an
// interface is added; only the method count is computed. The record and all it points to are
// constants of static storage, so a registered entry stays valid for as long as the program runs.
inline constexpr ComponentMetadata kComponentRecord{kClassId,  1, 1, "1", "1", "YOL output events", kIncoming, 1,
                                                    kOutgoing, 2, kComponent, count_of(kComponent)};
}  // namespace meta

// The entry a client registers for the component.
inline MetadataEntry metadata_entry() { return {metatype::component, &meta::kComponentRecord}; }
}  // namespace yolx
