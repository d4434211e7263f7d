// registry_writer FILE PREFIX COUNT: a second process for the registry's locking test.
// Prints "ready", waits for a line on stdin, then writes COUNT string values
// PREFIX0..PREFIX<COUNT-1> under HKCU\Software\Korrix\Race and creates the key
// HKCU\Software\Korrix\Race\PREFIX, each change on its own.
#include "platform/errors.h"
#include "platform/registry.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer FILE PREFIX COUNT\n");
        return 2;
    }
    platform::Registry reg(QString::fromLocal8Bit(argv[1]));
    const std::string prefix = argv[2];
    const int count = std::stoi(argv[3]);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    try {
        for (int i = 0; i < count; ++i) {
            reg.SetString(platform::RegRoot::CurrentUser, "Software\\Korrix\\Race", prefix + std::to_string(i),
                          std::to_string(i));
            if (i == count / 2) reg.CreateKey(platform::RegRoot::CurrentUser, "Software\\Korrix\\Race\\" + prefix);
        }
    } catch (const platform::KorrixError& e) {
        std::fprintf(stderr, "registry_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
