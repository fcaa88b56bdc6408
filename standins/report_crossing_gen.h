// Report.CrossingGen: hands out the crossings of one dimension of a report
// table, in order. The tabulation (or a test) gives it the crossings; it
// computes nothing of its own.
//
//   new (3)    item [0] the new generator (out), and a positional pointer item to
//              the dimension's CrossingList (host/services/report_records.h);
//   next (195) item [0] receives a 32-bit done flag (1 when no crossing is
//              left), the item 1076 (crossing), when given, the next
//              Crossing (absent once done).
// A list whose count is negative, or an absent crossing in it, answers
// 0x80008015 and one log line: the generator never reads past the list.
#pragma once
#include "host/classes/classes.h"
#include "host/services/report_crossing_gen.h"

Status report_crossing_gen_setup(ClassRequest* request);  // REPORT.CROSSINGGEN
