// BI.ELEMENT_ADAPTER: a generic visual element of a report model becomes an
// output object of its own, a scalar data object that carries the element and
// its alignment, whose view ("bielem_view") each destination draws.
#include <cstdio>
#include <string>

#include "report/bi_adapter.h"
#include "report/include/model_access.h"
#include "report/quvyolbi.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
// Turns one model element into one output. The render method reads the options, derives the
// output's name, has the output manager make a scalar data object and passes it to deliver, which
// fills in the scalars, initialises the object and adds and ends the output. The output manager
// and string manager in the adapter data must be set before that. The data object holds bare
// pointers to the proxy table and the element, so both must outlive its use.
constexpr int32_t kVisualElement = 99, kIdentifier = 22;
constexpr size_t kNameBuffer = 25;  // "QuvReport" and the identifier, at most 24 characters
constexpr char kDummyName[] = "_Dummy_";
constexpr char kViewName[] = "bielem_view";

struct Options {
  uint8_t just = 0, vjust = 0, fill = 0;
};

// Items from 1: 273, 274, 2209; 174 continues the list in another array (a
// count of 0 ends it).
Options read_options(int32_t count, AttributeItem* items) {
  Options o;
  // Item 0 is the element, so a count of 1 leaves the defaults; the caller has already refused a
  // count below 1.
  AttributeItem* it = items + 1;
  AttributeItem* end = items + count;
  while (it < end) {
    // Items after a continuation in the same array are not read. With an array of two items,
    // reading goes on at its start and ends two items later; with a null array both pointers meet
    // and the loop ends.
    if (it->id == kContinueList) {
      end = it->p.items ? it->p.items + it->v.counted.len : it;
      it = it->p.items ? it->p.items : end;
      continue;
    }
    if (it->id == attr::horizontal_justify) o.just = static_cast<uint8_t>(item_int(*it));
    else if (it->id == attr::vertical_justify) o.vjust = static_cast<uint8_t>(item_int(*it));
    else if (it->id == attr::fill) o.fill = static_cast<uint8_t>(item_int(*it));
    ++it;
  }
  return o;
}

std::string output_name(const AdapterData* d, ModelRef element) {
  if (!element) return kDummyName;
  const std::string id = Model(d->proxy_table).text(kVisualElement, kIdentifier, element);
  char buffer[kNameBuffer];
  // A longer name is cut, not refused: the prefix takes 9 of the 24 characters, so identifiers
  // that share their first 15 characters give the same name.
  std::snprintf(buffer, sizeof buffer, "QuvReport%s", id.c_str());
  return buffer;
}

AttributeItem name_item(Object* manager, const char* name) {
  AttributeItem it = item_of(attr::scalar_name, ty::handle);
  it.v.ptr = yolv::yolstxt(manager, name, static_cast<int32_t>(std::char_traits<char>::length(name)));
  return it;
}
AttributeItem byte_item(uint8_t v) {
  AttributeItem it = item_of(attr::scalar_value, ty::byte);
  // The item's byte is signed, but the bits are kept: 200 is stored as -56 and reads back as 200
  // when taken as unsigned.
  it.v.b = static_cast<int8_t>(v);
  return it;
}
AttributeItem ref_item(void* v) {
  AttributeItem it = item_of(attr::scalar_value, ty::v64);
  it.v.ptr = v;
  return it;
}

Status deliver(AdapterData* d, Object* data, ModelRef element, const Options& o, const std::string& name) {
  Object* strings = d->string_manager;
  // The list is made of pairs, a name item and then its value item, so entries must be added or
  // removed two at a time.
  AttributeItem scalars[] = {name_item(strings, "GIXSHandle"), ref_item(const_cast<void**>(d->proxy_table)),
                             name_item(strings, "just"),       byte_item(o.just),
                             name_item(strings, "vJust"),      byte_item(o.vjust),
                             name_item(strings, "fill"),       byte_item(o.fill),
                             name_item(strings, "topSpace"),   item_i32(attr::scalar_value, 1),
                             name_item(strings, "visualElement"), ref_item(element)};
  Status s = send(data, sel::scalar_set, std::span<AttributeItem>(scalars));
  if (failed(s)) return s;
  if (failed(s = send(data, sel::init))) return s;
  AttributeItem out = item_obj_out(attr::positional);
  AttributeItem output_name = item_of(attr::name, ty::handle);
  output_name.v.ptr = yolv::yolstxt(strings, name.data(), size32(name.size()));
  AttributeItem view = item_of(attr::view_name, ty::handle);
  view.v.ptr = yolv::yolstxt(strings, kViewName, static_cast<int32_t>(sizeof kViewName - 1));
  // The output manager answers the new output in the first item; end_output below needs that
  // object, so it is sent only after this call succeeds.
  s = send(d->output_manager, sel::add_output, out, item_obj(attr::positional, data), output_name, view);
  if (failed(s)) return s;
  return send(d->output_manager, sel::end_output, item_obj(attr::positional, out.v.obj));
}

// Items: {0, 7} the element (null: a placeholder), then the options.
Status element_render(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  AdapterData* d = adapter_data(self, context);
  ModelRef element = items[0].v.ptr;
  const Options o = read_options(count, items);
  const std::string name = output_name(d, element);
  AttributeItem data = item_obj_out(attr::result_object);
  Status s = send(d->output_manager, sel::new_inst, item_text(attr::class_package, "YOL"),
                  item_text(attr::class_name, "DSUPER"), data);
  if (failed(s)) return s;
  if (!data.v.obj) return st::attr_not_set;
  s = deliver(d, data.v.obj, element, o, name);
  // Sent whether or not the delivery succeeded, so the data object is ended on both paths; a
  // delivery failure takes precedence over a failure here.
  const Status term = send(data.v.obj, sel::term);
  return failed(s) ? s : term;
}

constexpr Method kMethods[] = {{sel::render, element_render, Bind::instance}};
}  // namespace

Status bielema(ClassRequest* request) {
  return setup_class(request,
                     {"BI", "ELEMENT_ADAPTER", "BI.ADAPTER", kBiModules, {}, sizeof(AdapterData), 1, kAdapterClassWord},
                     kMethods);
}
