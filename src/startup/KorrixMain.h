#pragma once
// The browser's program entry: everything from the start of the process until the
// message loop ends.

// Runs korrix with the program's arguments and returns its exit code.
int RunKorrix(int argc, char** argv);
