// The cases of the yol group; each gets the rest of the name after its word
// and digit.
#pragma once
#include "selftest/groups.h"

Status yol_string1(const CaseCall&);
Status yol_string2(const CaseCall&);
Status yol_string3(const CaseCall&);
Status yol_table2(const CaseCall&);
Status yol_table3(const CaseCall&);
Status yol_table4(const CaseCall&);
Status yol_table5(const CaseCall&);
Status yol_table6(const CaseCall&);
Status yol_note1(const CaseCall&);
Status yol_by1(const CaseCall&);
Status yol_perf1(const CaseCall&);
Status yol_perf2(const CaseCall&);
Status yol_markup1(const CaseCall&);
Status yol_style1(const CaseCall&);
Status yol_freq1(const CaseCall&);
Status yol_report1(const CaseCall&);
