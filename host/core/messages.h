// The host's message catalog: numbered tables of texts with severities and
// substitutions (%1, %2 ...), and the texts of status codes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/core/log.h"
#include "host/core/status.h"

struct Message {
  int32_t table;
  int32_t number;
  Severity severity;
  const char* text;
};

// The message, or null when the catalog has none.
const Message* host_message(int32_t table, int32_t number);
// The text template of a status (substitutions not applied).
std::string host_status_message(Status status);
// Copies a message's text into a buffer (terminated); its length, or a failure.
Status xpmstr(int32_t table, int32_t number, char* buffer, int32_t capacity, int32_t* length);
// Writes a message to the log with its severity and substitutions.
Status xpmlog(int32_t table, int32_t number, std::initializer_list<std::string> substitutions = {});
// Writes a message's text as a line of its own, without a severity (the
// output trace's lines).
Status xpmout(int32_t table, int32_t number, std::initializer_list<std::string> substitutions = {});
// Reads a message's text without copying it: its address (valid for the life of
// the process) and length; 0x8001B009 when the catalog has no such message.
Status wkread(int32_t table, int32_t number, const char** text, int32_t* length);
// Defines or replaces a message that wkread reads (tests; tables loaded at run time).
void host_message_define(int32_t table, int32_t number, std::string_view text);
