// The fire-event routines of YOLFileEvents and YOLEvents: each builds its
// argument array and event parameters and hands one call record to every
// connected sink, in slot order, under the method entry protocol. What a sink
// answers does not stop delivery to the next.
#include <string>

#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"

namespace yolxc {
namespace {
using yolx::Text;
// Turns a typed call through a fire-event table into one generic event. Each routine only names
// its interface and slot and passes its values to fire, which packs them into an argument array,
// traces them and calls deliver_event. That routine enters the reference, walks its sinks and
// leaves it again. The array and the parameters live on the stack, so they are valid only until
// the delivery returns.
constexpr int32_t kFileEvents = 0;
// These numbers also serve as element numbers in the outgoing metadata, so they must keep the
// order of yolx::meta::kOutgoing.
constexpr int32_t kEvents = 1;

EventArg input(int32_t type) {
  EventArg a{};
  a.type = type;
  a.direction = 1;
  return a;
}
// The C++ type of a value picks the overload and with it the type tag the sink sees. For text only
// the pointer is stored, so the caller's string must last through the call.
EventArg make_arg(Text value) {
  EventArg a = input(argtype::text);
  a.value.text = value;
  return a;
}
EventArg make_arg(int16_t value) {
  EventArg a = input(argtype::i16);
  a.value.i16 = value;
  return a;
}
EventArg make_arg(int32_t value) {
  EventArg a = input(argtype::i32);
  a.value.i32 = value;
  return a;
}
int trace_value(int16_t v) { return v; }
int trace_value(int32_t v) { return v; }
// Only the trace shows a null text as empty; the argument array carries the null itself.
Text trace_value(Text v) { return v ? v : U""; }

const MethodDescriptor& names_of(int32_t iface, int32_t slot) {
  // The metadata lists QueryInterface first and the tables do not, hence the one added: FileOpen
  // is slot 2 and descriptor 3.
  return iface == kFileEvents ? yolx::meta::kFileEvents[slot + 1] : yolx::meta::kEvents[slot + 1];
}

// Widens byte by byte, which suits the plain ASCII names of the metadata; the text must not be
// null.
std::u32string wide(const char* text) { return std::u32string(text, text + std::char_traits<char>::length(text)); }

// "NEK FIRE-EVENT {compRef:%p}->YOL::FileOpen():  dest=%Ws ... "
std::u32string fire_line(const MethodDescriptor& names, const EventArg* args, int32_t count) {
  std::u32string line = U"NEK FIRE-EVENT {compRef:%p}->YOL::" + wide(names.name) + U"():";
  // Names come from the metadata and formats from the argument types, paired by position.
  // Hierarchy gives "NEK FIRE-EVENT {compRef:%p}->YOL::Hierarchy():  hierID=%d  name=%Ws ".
  for (int32_t i = 0; i < count; ++i)
    line += U"  " + wide(names.arg_names[i]) + (args[i].type == argtype::text ? U"=%Ws" : U"=%d");
  return line + U" ";
}

void trace_return(CallContext* context, ComponentRef* reference, int32_t iface, const MethodDescriptor& names) {
  // For slot 2 of YOLEvents the line ends in "->YOLYOLEventsFireEventHierarchy()".
  const std::u32string line = U"NEK RETURN {compRef:%p}->YOL" + wide(iface == kFileEvents ? "YOLFileEvents" : "YOLEvents") +
                              U"FireEvent" + wide(names.name) + U"()";
  voiTraceKIVCtxt(context, line.c_str(), static_cast<void*>(reference));
}

Status deliver_event(CallContext* context, ComponentRef* reference, int32_t iface, int32_t slot, EventArg* args,
                     int32_t count) {
  // On refusal no sink is called and no return line is traced, though fire has already traced the
  // event.
  if (enter_method(reference, context) != 0) return remst::refused;
  EventParams params{reference, descriptor_of(reference->class_object, MetaList::outgoing, iface, slot + 1), 0, 0,
                     static_cast<int16_t>(count), 0, args};
  for (int32_t i = 0; i < 7; ++i) {
    if (!reference->sinks[i]) continue;
    // Each sink gets a fresh record, but all of them share the same params and argument array.
    CallRecord record{};
    record.kind = sink_kind(i);
    // Sinks are numbered from 1 in the record, while sink_kind takes the slot from 0.
    record.sink = static_cast<int16_t>(i + 1);
    record.operation = callop::deliver;
    record.parameters = &params;
    deliver_call(context, &record);
  }
  if (trace_at(context, 1)) trace_return(context, reference, iface, names_of(iface, slot));
  leave_method(reference);
  // Tells that the event was offered to the sinks, even when there were none or a delivery failed.
  return 0;
}

template <int32_t Iface, int32_t Slot, typename... A>
Status fire(InterfaceObject* self, CallContext* context, A... values) {
  // The pack fixes the order of the array, of the formats and of the traced values alike. An event
  // needs at least one value, as the array cannot be empty.
  EventArg args[] = {make_arg(values)...};
  constexpr auto count = static_cast<int32_t>(sizeof...(A));
  ComponentRef* reference = self ? self->reference : nullptr;
  // The format line is built only when it will be written, which spares the string work on
  // untraced calls.
  if (trace_at(context, 1)) {
    const std::u32string line = fire_line(names_of(Iface, Slot), args, count);
    voiTraceKIVCtxt(context, line.c_str(), static_cast<void*>(reference), trace_value(values)...);
  }
  return deliver_event(context, reference, Iface, Slot, args, count);
}

Status file_open(InterfaceObject* s, CallContext* c, Text dest, Text sub, int16_t stream, Text path) {
  // Slots 0 and 1 are AddRef and Release, so an interface's own events start at 2. The number must
  // match the routine's place in the table, or the sink gets another event's descriptor.
  return fire<kFileEvents, 2>(s, c, dest, sub, stream, path);
}
Status file_close(InterfaceObject* s, CallContext* c, Text dest, Text sub, int16_t stream, Text path) {
  return fire<kFileEvents, 3>(s, c, dest, sub, stream, path);
}
Status directory_begin(InterfaceObject* s, CallContext* c, int32_t dir, int32_t parent, Text name, Text label) {
  return fire<kFileEvents, 4>(s, c, dir, parent, name, label);
}
Status directory_end(InterfaceObject* s, CallContext* c, int32_t dir) { return fire<kFileEvents, 5>(s, c, dir); }
Status output_element(InterfaceObject* s, CallContext* c, int32_t dir, Text name, Text label, int16_t type,
                      Text templ) {
  // The element type is an int16_t and travels as i16; in the output routine below, the type is a
  // text.
  return fire<kFileEvents, 6>(s, c, dir, name, label, type, templ);
}
Status anchor_element(InterfaceObject* s, CallContext* c, Text dest, Text sub, int32_t dir, Text ref, Text label) {
  return fire<kFileEvents, 7>(s, c, dest, sub, dir, ref, label);
}
Status hierarchy(InterfaceObject* s, CallContext* c, int32_t hier, Text name) { return fire<kEvents, 2>(s, c, hier, name); }
Status hierarchy_close(InterfaceObject* s, CallContext* c, int32_t hier) { return fire<kEvents, 3>(s, c, hier); }
Status directory(InterfaceObject* s, CallContext* c, int32_t hier, int32_t dir, int32_t parent, Text name, Text type) {
  return fire<kEvents, 4>(s, c, hier, dir, parent, name, type);
}
Status directory_close(InterfaceObject* s, CallContext* c, int32_t hier, int32_t dir) {
  return fire<kEvents, 5>(s, c, hier, dir);
}
Status html_file_open(InterfaceObject* s, CallContext* c, int32_t file, Text name, Text url) {
  return fire<kEvents, 6>(s, c, file, name, url);
}
Status html_anchor(InterfaceObject* s, CallContext* c, int32_t file, int32_t hier, int32_t dir, Text href, Text label) {
  return fire<kEvents, 7>(s, c, file, hier, dir, href, label);
}
Status html_file_close(InterfaceObject* s, CallContext* c, int32_t file, Text name, Text url) {
  return fire<kEvents, 8>(s, c, file, name, url);
}
Status output(InterfaceObject* s, CallContext* c, int32_t hier, int32_t dir, Text name, Text label, Text type) {
  return fire<kEvents, 9>(s, c, hier, dir, name, label, type);
}
Status html_text(InterfaceObject* s, CallContext* c, Text text) { return fire<kEvents, 10>(s, c, text); }
Status html_mark(InterfaceObject* s, CallContext* c, Text text) { return fire<kEvents, 11>(s, c, text); }
}  // namespace

void fill_fire_tables(ClassData* d) {
  // The entries are positional. file_open and file_close have the same signature, so swapping them
  // would compile and fire the wrong event.
  d->file_fire = {iface_add_ref,   iface_release, file_open,      file_close,
                  directory_begin, directory_end, output_element, anchor_element};
  // The last entry, html_mark, is slot 11 and therefore descriptor 12.
  d->fire = {iface_add_ref,   iface_release,  hierarchy,  hierarchy_close, directory, directory_close,
             html_file_open,  html_anchor,    html_file_close, output,     html_text, html_mark};
}
}  // namespace yolxc
