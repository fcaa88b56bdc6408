// Blank-padded string, byte and number routines carried by every module.
// Lengths are int32. A negative destination length L means a buffer of -L bytes
// whose result is terminated (capacity -L - 1); a non-negative length means a
// blank-padded field of exactly that size. Positions are 0-based.
#pragma once
#include <cstdint>

int32_t vzatl(uint8_t byte, const void* data, int32_t count);
void vzfdl(double value, double* array, int32_t count);
void vzmp(const void* source, int32_t source_length, void* destination, int32_t destination_length);
int32_t vzsetl(const void* data, int32_t count, uint8_t byte);
void vzttl(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte);
void wzstrnc(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte);
int32_t wzbcup(const void* a, const void* b, int32_t count);
int32_t wzsteqn(const void* a, int32_t length_a, const void* b, int32_t length_b);
int32_t wzstcmn(const void* a, int32_t length_a, const void* b, int32_t length_b, int32_t multibyte_value = 0);
int32_t wzstcom(const void* a, int32_t length_a, const void* b, int32_t length_b);
int32_t wzstcsp(const void* data, int32_t count, const void* set, int32_t set_count);
int32_t wzstnot(const void* data, int32_t count, uint8_t byte);
int32_t wzstpos(const void* data, int32_t count, uint8_t byte);
int32_t wzstndx(const void* data, int32_t count, const void* text, int32_t text_length);
int32_t wzstlen(const char* text);
int32_t wzstrip(const void* text, int32_t length);
int32_t wzstmov(const void* source, int32_t source_length, void* destination, int32_t destination_length);
// count pairs (const void* text, int64_t length) follow the count.
int32_t wzstcat(void* destination, int32_t destination_length, int32_t separator, int32_t count, ...);
int32_t wzstdel(void* data, int32_t length, const void* set, int32_t set_length);
int32_t wzstsqz(void* text, int32_t length, uint8_t byte);
void wzstrns(void* data, int32_t count, const void* to_table, const void* from_table, int32_t from_count);
int32_t wzstrpq(char* text, int32_t length);
char* wzstjls(char* text, int32_t length, char mode, int32_t* out_length, int32_t* out_position);
int32_t wzclchr(int64_t value, char* buffer, int32_t width);
int32_t wztxxlt(int32_t table, const void* source, void* destination, int32_t count);
inline int32_t yol_min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t yol_max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int64_t lmin(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t lmax(int64_t a, int64_t b) { return a > b ? a : b; }
int32_t wzmis(double value);
int32_t bogus();
