// The yoldata group: the rest of the name after "yoldata" picks one case;
// it must equal an entry exactly.
#include "selftest/say.h"
#include "selftest/yoldata_cases.h"

namespace {
struct DataCase {
  const char* rest;
  GroupFn run;
};
// In the order the list of cases shows them.
constexpr DataCase kDataCases[] = {
    {"_proc_example", case_proc_example},
    {"_address", case_address},
    {"_offset", case_offset},
    {"_ind_address", case_ind_address},
    {"_ind_offset", case_ind_offset},
    {"_address_offset", case_address_offset},
    {"_ind_address_offset", case_ind_address_offset},
    {"_address_ind_offset", case_address_ind_offset},
    {"_ind_address_ind_offset", case_ind_address_ind_offset},
    {"_col_info", case_colinfo},
    {"_retain_increment", case_retain_increment},
    {"_data_source", case_data_source},
    {"_data_source_is", case_data_source_is},
    {"_rewind", case_rewind},
    {"_stream", case_stream},
    {"_ragged", case_ragged},
    {"_nocol", case_nocol},
};
constexpr std::string_view kGroup = "yoldata";
}  // namespace

Status yoltodo(const CaseCall& call) {
  const std::string_view rest = call.name.substr(kGroup.size());
  for (const DataCase& c : kDataCases)
    if (rest == c.rest) {
      CaseCall inner = call;
      inner.name = rest;
      return c.run(inner);
    }
  say("NOTE: Unrecognized test case yoldata%.*s", static_cast<int>(rest.size()), rest.data());
  say("NOTE: Please select a test case from the following:");
  for (const DataCase& c : kDataCases) say("NOTE:    yoldata%s", c.rest);
  return 0;
}
