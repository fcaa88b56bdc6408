// The host options a page set-up changes, each saved first so that the end of
// a render (or the next page set-up, or the client's deletion) puts it back.
#pragma once
#include <string_view>

#include "report/bi_client.h"

// Sets a flag or number option. Nothing is changed or recorded when its
// current value cannot be read as a number (so it could not be put back
// exactly), when it already has the value, or when the save list is full.
Status client_set_number_option(ClientData* d, const char* name, int64_t value);
// Sets a text option, saving its current text; the same rules.
Status client_set_text_option(ClientData* d, const char* name, std::string_view text);
// Puts every saved option back, in the order they were saved, and empties the
// list. The first failure is answered; every record is put back all the same.
Status client_restore_options(ClientData* d);
