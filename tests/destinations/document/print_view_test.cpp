// The document destination's print view: a printed data set is kept as its
// table (Obs, then the variables headed by their labels), imported into the
// output the adapter stored; the output object keeps its own name for the
// other destinations, and the first store's data description goes.
#include "cars_dataset.h"
#include "views_fixture.h"

namespace document_test {
namespace {

class PrintView : public DocumentViews {
 protected:
  void SetUp() override {
    DocumentViews::SetUp();
    write_cars();
  }
  // An output of the print view over a data object reading WORK.CARS (a real
  // output object: the import names it as the table while it is stored).
  Status add_printed(OutputInterface& out, OutputPathNode* node, Object** data) {
    const AttributeItem in_pool = item_ptr(attr::pool, pool_);
    Status s = host_new_inst("yol", "data", data, &in_pool);
    if (!failed(s))
      s = send(*data, sel::data_source, item_text(attr::ds_library, "WORK"), item_text(attr::ds_member, "CARS"));
    if (failed(s)) return s;
    AttributeItem more[] = {item_obj(0, nullptr), item_obj(0, *data), name("Print")};
    const AttributeItem with[] = {item_obj(attr::string_manager, strings_), item_list(attr::continuation, more, 3)};
    Object* output = nullptr;
    if (failed(s = host_new_inst("yol", "output", &output, &in_pool, 2, with))) return s;
    objects_.push_back(output);
    out = OutputInterface{};
    out.output = output;
    out.data = *data;
    out.string_manager = strings_;
    out.scope_count = -1;
    out.path_node = node;
    out.view_name = yolstxt(strings_, "PRINT_VIEW", 10);
    return send(adapter_, sel::add_output, item_ptr(0, &out));
  }
};

TEST_F(PrintView, ThePrintedDataSetIsKeptAsItsTable) {
  OutputPathNode* top = level(nullptr, "Print");
  OutputInterface out{};
  Object* data = nullptr;
  ASSERT_EQ(add_printed(out, output_level(top, "Listing"), &data), 0) << log_;
  ObjectRef alive{};  // the data object may end itself once its readers let go
  obj_ref_link(&alive, data);
  EXPECT_EQ(send(data, sel::start_source), 0) << log_;
  EXPECT_EQ(send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out)), 0) << log_;
  EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, out.path_node)), 0) << log_;
  EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, top)), 0) << log_;
  AttributeItem kept = item_of(attr::name, ty::handle);
  ASSERT_EQ(send(out.output, sel::get_attrs, kept), 0);
  EXPECT_EQ(handle_text(strings_, kept.v.ptr), "Print") << "the output keeps its name for the other destinations";
  EXPECT_NE(log_.find("PRINT"), std::string::npos) << "the printed form is not what is kept: " << log_;
  IsHandle s = open_store("WORK.VIEWS");
  const std::string entry = "Print#1\\Listing#1";
  EXPECT_EQ(stored_columns(s, header_of(s, pooled(s, entry)).keys[0], strings_),
            (std::vector<std::string>{"Obs/", "Maker/_charvar_", "Price/_numvar_"}));
  EXPECT_EQ(stored_cars(s, pooled(s, entry), strings_), kCarRows);
  std::vector<std::string> metas;
  for (const std::string& item : listing(s, "_sys_\\_data_"))
    if (item.rfind("_meta_", 0) == 0) metas.push_back(item);
  EXPECT_EQ(metas.size(), 1u) << "the adapter's first store of the output is replaced, not left over";
  xysclos(s, 0);
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

}  // namespace
}  // namespace document_test
