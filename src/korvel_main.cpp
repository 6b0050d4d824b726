#include <cstdio>
int main() { std::fputs("korvel: the solver is not built yet\n", stderr); return 1; }
