// The dux group: factoids, matrices (through the manager and built by hand),
// equations and the text splitter. Every case ignores its arguments.
#pragma once
#include "selftest/groups.h"

Status yoltdux(const CaseCall& call);

Status dux_factoid(const CaseCall&);
Status dux_factoid2(const CaseCall&);
Status dux_factoid3(const CaseCall&);
Status dux_factoid4(const CaseCall&);
Status dux_add_matrix(const CaseCall&);
Status dux_add_matrix2(const CaseCall&);
Status dux_add_matrix3(const CaseCall&);
Status dux_add_matrix4(const CaseCall&);
Status dux_add_matrix5(const CaseCall&);
Status dux_add_matrix6(const CaseCall&);
Status dux_add_matrix7(const CaseCall&);
Status dux_add_matriximl(const CaseCall&);
Status dux_add_equation(const CaseCall&);
Status dux_ztxnext(const CaseCall&);
