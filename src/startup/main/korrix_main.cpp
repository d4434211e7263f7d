// korrix: the start-up sequence is not built yet; say so instead of pretending.
#include <cstdio>

int main() {
    std::fprintf(stderr, "korrix: el navegador aún no está construido en esta versión\n");
    return 1;
}
