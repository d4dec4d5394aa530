// x_server [--managed]: a virtual X server, with the window manager if asked, for the Python
// tests. Prints the display's name once it can be used, and ends both programs when its standard
// input closes or it is told to end.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string_view>

#include "tests/support/x_server.h"

int main(int argc, char** argv) {
    const bool managed = argc == 2 && std::string_view(argv[1]) == "--managed";
    if (argc > 2 || (argc == 2 && !managed)) {
        std::cerr << "usage: x_server [--managed]\n";
        return 2;
    }
    // A signal only interrupts the wait below, so that the server is ended as on a closed input.
    struct sigaction interrupt = {};
    interrupt.sa_handler = [](int) {};
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &interrupt, nullptr);
    }
    try {
        const test::XServer server(managed);
        std::cout << server.display() << std::endl;
        char ignored[64];
        while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
    } catch (const std::exception& error) {
        std::cerr << "x_server: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
