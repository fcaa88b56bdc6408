#include <cstdio>
int main() { std::puts("yol"); return 0; }
