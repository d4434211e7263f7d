// tessaro: the installer is not built yet; say so instead of pretending.
#include <cstdio>

int main() {
    std::fprintf(stderr, "tessaro: el instalador aún no está construido en esta versión\n");
    return 1;
}
