// The listing table as an output object: a data object "Stats" made by the
// output manager, bound to the template "Base.Template.Stats" and delivered
// to the open destinations. Its rows are the listing's entries, read at the
// columns' offsets.
#include <vector>

#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/include/string_services.h"
#include "yol/stores/template_listing_internal.h"

namespace {
// Methods of the data object.
constexpr int32_t kScalar = 316;
constexpr int32_t kNewCol = 338;
constexpr int32_t kInit = 298;
constexpr int32_t kPut = 329;
constexpr int32_t kTerm = 299;

// Item ids.
constexpr int16_t kValueType = 103;
constexpr int16_t kOffset = 104;
constexpr int16_t kName = 138;
constexpr int16_t kOutputProperties = 148;
constexpr int16_t kRow = 285;
constexpr int16_t kValue = 287;
constexpr int16_t kWidth = 289;
constexpr int16_t kLabel = 296;
constexpr int16_t kPropertyName = 311;
constexpr int16_t kTemplate = 339;

constexpr int32_t kListingMessages = 139;
constexpr int32_t kTableLabel = 13;

// Empty text becomes a null handle, without a call to yoltxt.
AttributeItem handle_item(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = text.empty() ? nullptr : yoltxt(text.data(), size32(text.size()));
  return it;
}

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The items are written back into the vector.
Status call(Object* object, int32_t selector, std::vector<AttributeItem>& items) {
  return wobmth(object, nullptr, selector, size32(items.size()), items.data());
}
// For calls whose returned items are not needed. The named parameter is an lvalue, so this reaches
// the overload above and not itself.
Status call(Object* object, int32_t selector, std::vector<AttributeItem>&& items) {
  return call(object, selector, items);
}

// Builds the table in a fixed order: begin makes data_, column describes the columns, open_rows
// ends that phase and gets output_, row adds entries, close_rows delivers. The later methods use
// data_, so none may run unless begin succeeded.
class OutputObjectTable final : public ListingTable {
 public:
  explicit OutputObjectTable(Object* manager) : manager_(manager) {}

  Status begin(const ListingHeading& h) override {
    std::vector<AttributeItem> made = {
        item_text(attr::class_package, "YOL"), item_text(attr::class_name, "data"),
        item_obj_out(attr::result_object),     item_i32(kOutputProperties, -1),
        handle_item(kName, "Stats"),           handle_item(kLabel, yolmsg(kListingMessages, kTableLabel))};
    Status s = call(manager_, sel::new_inst, made);
    // The call writes the items back in place, so made[2], the result_object item, now holds the
    // new object; this index must follow changes to the list above.
    data_ = made[2].type == ty::object ? made[2].v.obj : nullptr;
    // Success without an object is turned into bad_item, as the later calls need data_.
    if (failed(s) || !data_) return failed(s) ? s : st::bad_item;
    std::vector<AttributeItem> scalars;
    for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"lib", h.library},
                                      {"mem", h.member},
                                      {"filter", h.filter},
                                      {"sort", h.sort},
                                      {"desc", h.order}}) {
      // Each scalar is a name item directly followed by its value item; the five pairs go out in
      // one call.
      scalars.push_back(handle_item(kPropertyName, name));
      scalars.push_back(handle_item(kValue, value));
    }
    return call(data_, kScalar, scalars);
  }

  Status column(const ListingColumn& c) override {
    std::vector<AttributeItem> items = {item_i32(kValueType, c.value_type), handle_item(kName, c.name),
                                        item_i32(kOffset, c.offset)};
    // A width of 0 is not sent: Obs, for example, has only the property fw with its digit count.
    if (c.width > 0) items.push_back(item_i32(kWidth, c.width));
    if (c.property) {
      items.push_back(handle_item(kPropertyName, c.property));
      items.push_back(item_i32(kValue, c.property_value));
    }
    return call(data_, kNewCol, items);
  }

  Status open_rows() override {
    Status s = call(data_, kInit, {});
    if (failed(s)) return s;
    // Item 0 receives the output object, which is read back below; item 1 is the data object to
    // show.
    std::vector<AttributeItem> items = {item_obj_out(attr::positional), item_obj(attr::positional, data_),
                                        handle_item(kTemplate, "Base.Template.Stats")};
    s = call(manager_, sel::add_output, items);
    output_ = items[0].type == ty::object ? items[0].v.obj : nullptr;
    return s;
  }

  // Passes the entry's address, and the values are found through the offsets given in column;
  // list_store frees the entries only after the table is done.
  Status row(ListingEntry* entry) override { return call(data_, kPut, {item_ptr(kRow, entry)}); }

  Status close_rows() override {
    Status s = call(data_, kTerm, {});
    // end_output is sent only after kTerm succeeded, so a failure there leaves the output
    // undelivered.
    return failed(s) ? s : call(manager_, sel::end_output, {item_obj(attr::positional, output_)});
  }

 private:
  Object* manager_;
  Object* data_ = nullptr;
  Object* output_ = nullptr;
};
}  // namespace

// The table keeps the plain pointer, so the manager must outlive it.
std::unique_ptr<ListingTable> listing_output_table(Object* output_manager) {
  return std::make_unique<OutputObjectTable>(output_manager);
}
