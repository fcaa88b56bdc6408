// TEMPLATE.STGCOMPONENT: the base of every graph element. It adds the seven
// flags of an element (its border and grid lines) to the template element,
// and its `scriptOut` puts the attributes every element has into the
// element's attribute collection; it sends no event of its own.
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgoption.h"
#include "host/classes/methods.h"

namespace {
// The common attributes, in the order they are written. Width and height are
// asked for as numbers first: 0 is not written.
constexpr TextAttribute kCommon[] = {
    {attr::graph_aspect, "aspect"},
    {attr::background_color, "background"},
    {attr::foreground_color, "foreground"},
    {attr::transparency, "transparency"},
    {attr::back_transparency, "back_transparency"},
    {attr::halign, "halign"},
    {attr::vertical_alias, "valign"},
    {attr::orient, "orient"},
    {attr::horigin, "horigin"},
    {attr::vorigin, "vorigin"},
    {attr::height, "height"},
    {attr::width, "width"},
    {attr::label_font, "labelfont"},
    {attr::label_font_weight, "labelfontweight"},
    {attr::label_font_style, "labelfontstyle"},
    {attr::label_font_family, "labelfontfamily"},
    {attr::label_font_size, "labelfontsize"},
    {attr::label_color, "labelcolor"},
    {attr::label_format, "labelformat"},
    {attr::pad_left, "padleft"},
    {attr::pad_right, "padright"},
    {attr::pad_top, "padtop"},
    {attr::pad_bottom, "padbottom"},
    {attr::border_thickness, "borderthickness"},
    {attr::border_pattern, "borderpattern"},
    {attr::border_color, "bordercolor"},
    {attr::hposition, "hposition"},
    {attr::vposition, "vposition"},
};

// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kFlags[] = {
    {attr::stg_border, 78, "border"}, {attr::xgrid, 95, "xgrid"},   {attr::ygrid, 99, "ygrid"},
    {attr::zgrid, 101, "zgrid"},      {attr::x2grid, 96, "x2grid"}, {attr::y2grid, 100, "y2grid"},
    {attr::z2grid, 102, "z2grid"},
};

constexpr auto kAttributes = stg_flag_declarations(kFlags);

// Width and height: asked as numbers; those that are 0 or absent leave the table.
std::vector<TextAttribute> present_common(Object* self, const ScriptCall& call, Status* s) {
  uint8_t area[kFlagAreaSize] = {};
  AttributeItem tables = call.tables();
  tables.id = attr::positional;
  AttributeItem items[4] = {tables, item_ptr(attr::positional, area), item_of(attr::height, ty::i32),
                            item_of(attr::width, ty::i32)};
  *s = send(self, sel::export_interface, std::span<AttributeItem>(items));
  const bool height = items[2].status == 0 && items[2].v.i32 != 0;
  const bool width = items[3].status == 0 && items[3].v.i32 != 0;
  std::vector<TextAttribute> out;
  for (const TextAttribute& a : kCommon)
    if ((a.id != attr::height || height) && (a.id != attr::width || width)) out.push_back(a);
  return out;
}

Status component_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  TraceGuard trace(count > 0 ? items[0].v.obj : nullptr, context, selector);
  return s;
}

Status component_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  {
    TraceGuard trace(self, context, selector);
  }
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 3365 at the base: the common attributes into item 5.
Status component_script(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  if (!stg_script_call(count, items, &call) || !call.attributes) return stg_reported(st::too_few_items);
  Status s = 0;
  const std::vector<TextAttribute> texts = present_common(self, call, &s);
  if (failed(s)) return stg_reported(s);
  return stg_reported(stg_add_text_attributes(self, call, call.attributes, texts, kFlags));
}
}  // namespace

Status stgcmpn(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, component_new, Bind::class_method},
      {sel::delete_, component_delete, Bind::instance},
      {sel::script_out, component_script, Bind::instance},
  };
  return setup_class(request,
                     {"TEMPLATE", "STGCOMPONENT", "TEMPLATE.TEMPLATE", kStatGraphModules, kAttributes,
                      static_cast<int32_t>(sizeof(TemplateData)), 1},
                     kMethods);
}
