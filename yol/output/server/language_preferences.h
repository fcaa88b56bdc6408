// The output system's language preferences: text preferences kept in the
// host registry under "YOL\PREFERENCES\<subkey>", and the names of encodings
// in the form documents declare them (the charset of an HTML or XML page).
#pragma once
#include <cstdint>

struct TaskContext;

// The registry key under which the text preferences lie.
inline constexpr char kPreferencesKey[] = "YOL\\PREFERENCES";

// Reads the value `value_name` of the key "YOL\PREFERENCES\<subkey>" (an empty
// subkey reads "YOL\PREFERENCES" itself) into `destination`. *length is the
// destination's capacity on entry and the length answered on return: the
// smaller of the value's length and the capacity, 0 when the key or value is
// missing, a name is too long, or anything fails. A text or binary value is
// copied as it stands; a 32-bit integer value as its decimal text. Without a
// subkey (null) the value name is not read: the answer is the charset name of
// the session's encoding (at most 31 characters), or 0 when the session has
// none. Texts are zero-terminated; nothing is written past the capacity.
void yolnlsg(TaskContext* context, const char* subkey, const char* value_name, char* destination, int32_t* length);

// Writes the charset name (at most 31 characters) of the encoding `name`
// (`name_length` bytes; 0: the session's encoding) to `destination`, which
// holds `capacity` bytes, and its length to *length: 0 for an unknown name, no
// encoding, or a name longer than the capacity. A bare "UTF-16" names UTF-16
// with a byte-order mark ("UTF-16"), not the byte order the host writes it in.
// The first argument is not read.
void yolnlse(const void* unused, const char* name, int32_t name_length, char* destination, int32_t* length,
             int32_t capacity);
