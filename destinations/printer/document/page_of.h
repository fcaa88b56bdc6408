// Page X of Y: a document that shows its page count records what it draws
// (page_recorder.h) from the moment the count is first asked for, or from
// its start when printed contents are wanted, and draws it at its end.
#pragma once
#include "host/classes/methods.h"

// Starts the recording on the document's device when it is not running; a
// recorder that cannot start is reported (message 662) and the document
// goes on drawing directly, its count placeholders drawn as they stand.
void pso_page_of_start(Object* doc);
// Ends the recording: the pages drawn again with their count. A replay that
// fails is reported (message 660) and its status returned.
Status pso_page_of_end(Object* doc);
// Drops a recording without drawing it (a document deleted before its end).
void pso_page_of_drop(Object* doc);
