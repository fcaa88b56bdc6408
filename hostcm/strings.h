// Blank-padded string, byte and number routines carried by every module.
// Lengths are int32. A negative destination length L means a buffer of -L bytes
// whose result is terminated (capacity -L - 1); a non-negative length means a
// blank-padded field of exactly that size. Positions are 0-based. A null text or
// a negative source length reads as an empty text unless a routine says otherwise.
#pragma once
#include <cstdint>

// Searching and comparing. Positions answer -1 when nothing is found.
int32_t vzatl(uint8_t byte, const void* data, int32_t count);
int32_t vzsetl(const void* data, int32_t count, uint8_t byte);
// upper(a) - upper(b) at the first difference of count bytes, else 0.
int32_t wzbcup(const void* a, const void* b, int32_t count);
// 1 when both lengths are equal and the texts equal ignoring case, else 0.
int32_t wzsteqn(const void* a, int32_t length_a, const void* b, int32_t length_b);
// Compare as if the shorter text were blank-padded: 0 when equal, else the 1-based
// position of the first difference, negative when a sorts first. wzstcmn ignores case.
int32_t wzstcmn(const void* a, int32_t length_a, const void* b, int32_t length_b, int32_t multibyte_value = 0);
int32_t wzstcom(const void* a, int32_t length_a, const void* b, int32_t length_b);
int32_t wzstcsp(const void* data, int32_t count, const void* set, int32_t set_count);
int32_t wzstnot(const void* data, int32_t count, uint8_t byte);
int32_t wzstpos(const void* data, int32_t count, uint8_t byte);
// A negative text length takes the text up to its terminator; an empty text is found at 0.
int32_t wzstndx(const void* data, int32_t count, const void* text, int32_t text_length);
int32_t wzstlen(const char* text);
int32_t wzstrip(const void* text, int32_t length);

// Filling and translating bytes in place.
void vzfdl(double value, double* array, int32_t count);
void vzttl(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte);
void wzstrnc(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte);
void wzstrns(void* data, int32_t count, const void* to_table, const void* from_table, int32_t from_count);
// Table 0..4 of the host's translation tables; any other number answers 0x8000200A.
int32_t wztxxlt(int32_t table, const void* source, void* destination, int32_t count);

// Moving texts into fields; each answers the number of text bytes written.
void vzmp(const void* source, int32_t source_length, void* destination, int32_t destination_length);
int32_t wzstmov(const void* source, int32_t source_length, void* destination, int32_t destination_length);
// count pairs (const void* text, int64_t length) follow the count; the length must
// be passed as int64_t. A separator below 0 puts nothing between the texts.
int32_t wzstcat(void* destination, int32_t destination_length, int32_t separator, int32_t count, ...);

// Editing in place. For wzstdel and wzstsqz a negative length means a terminated
// text, and the result is terminated; otherwise the freed tail is blank-filled.
int32_t wzstdel(void* data, int32_t length, const void* set, int32_t set_length);
int32_t wzstsqz(void* text, int32_t length, uint8_t byte);
// A text enclosed in matching ' or " quotes loses them, doubled inner quotes become
// one and the result is terminated in place; any other text is left untouched.
int32_t wzstrpq(char* text, int32_t length);
// Mode L, R or C (either case) justifies; any other mode only measures. The outs get
// the length without surrounding blanks and its position afterwards.
char* wzstjls(char* text, int32_t length, char mode, int32_t* out_length, int32_t* out_position);
// Justifies a blank-padded text in place within its length: "C" centres it,
// "L" moves it left, "R" right (either case); any other character leaves it.
// Answers the length of the content without surrounding blanks (0 when blank).
int32_t wzstjus(char* text, int32_t length, char justification);
// Decimal, right-aligned and blank-filled; 0x8000200D with the field all "*" when it
// does not fit.
int32_t wzclchr(int64_t value, char* buffer, int32_t width);

inline int32_t yol_min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t yol_max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int64_t lmin(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t lmax(int64_t a, int64_t b) { return a > b ? a : b; }
// 1 when the value is a missing value (top 16 bits all ones).
int32_t wzmis(double value);
int32_t bogus();
