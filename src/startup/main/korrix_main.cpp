// korrix: the browser.
#include "startup/KorrixMain.h"

int main(int argc, char** argv) { return RunKorrix(argc, argv); }
