// The self-test module: its class-lookup entry, its class TEST.YOLTEST,
// whose `test_case` runs named cases against the output services and whose
// reader methods print what data objects deliver, TEST.CROSSTAB, the
// template of the crosstab case, and TEST.REPORT, the report case's.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

// Flag 0 initialises; otherwise answers the classes "yoltest", "crosstab" and "report" (any package, any case).
YOL_EXPORT Status quvyolte(int32_t flag, ClassRequest** request);
// The set-up of TEST.YOLTEST.
Status yoltesl(ClassRequest* request);
// The set-up of TEST.CROSSTAB, the template of the crosstab case (yol_freq.cpp).
Status yolxtab(ClassRequest* request);
// The set-up of TEST.REPORT, the template and tabulation of the report case (yol_report.cpp).
Status yolrpt(ClassRequest* request);

// The reader methods (reader.cpp).
Status yoltest_data_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*);
Status yoltest_data_callback(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*);
Status yoltest_tree_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*);
Status yoltest_tree_finalize(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*);
Status yoltest_tree_callback(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*);
