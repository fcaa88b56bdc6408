// The manager's matrix request: one slice sent as a table output to the open
// destinations, its rows from the slice's storage.
#include "tests/yol/output/manager_fixture.h"

namespace testing_support::routing {
namespace {

class ManagerMatrix : public ManagerSession {};

TEST_F(ManagerMatrix, OneSliceReachesTheDestinations) {
  open("HTML");
  Object* m = manager();
  double values[4] = {1, 0.5, 0.5, 1};
  // No template name: the output goes without one (a name would be restored
  // from the template stores).
  AttributeItem items[5] = {item_of(attr::positional, ty::handle), handle_item(attr::name, "Corr"),
                            item_ptr(attr::matrix_values, values), item_i32(attr::rows, 2),
                            item_i32(attr::columns, 2)};
  ASSERT_EQ(send(m, sel::add_matrix, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(calls(sel::add_output), std::vector<std::string>{"HTML#1"});
  EXPECT_EQ(calls(sel::end_output), std::vector<std::string>{"HTML#1"});
  EXPECT_TRUE(conditions().empty()) << log_;
}

}  // namespace
}  // namespace testing_support::routing
