// The cases of the yoldata group (each gets the rest of the name after
// "yoldata") and the column helpers they share.
#pragma once
#include <vector>

#include "host/core/attribute.h"
#include "selftest/case_frame.h"
#include "selftest/groups.h"

// The items of one of the standard columns 'i' (ii), 'c' (cc) or 'd' (dd),
// then the case's value-source items.
std::vector<AttributeItem> column_items(char which, bool best, std::vector<AttributeItem> source);
Status define_columns(CaseFrame& f, bool best, std::vector<AttributeItem> ii, std::vector<AttributeItem> cc,
                      std::vector<AttributeItem> dd);

Status case_proc_example(const CaseCall&);
Status case_address(const CaseCall&);
Status case_offset(const CaseCall&);
Status case_ind_address(const CaseCall&);
Status case_ind_offset(const CaseCall&);
Status case_address_offset(const CaseCall&);
Status case_ind_address_offset(const CaseCall&);
Status case_address_ind_offset(const CaseCall&);
Status case_ind_address_ind_offset(const CaseCall&);
Status case_colinfo(const CaseCall&);
Status case_retain_increment(const CaseCall&);
Status case_data_source(const CaseCall&);
Status case_data_source_is(const CaseCall&);
Status case_rewind(const CaseCall&);
Status case_stream(const CaseCall&);
Status case_ragged(const CaseCall&);
Status case_nocol(const CaseCall&);
