// Stands in for libFuzzer's main in ordinary builds: runs a target over every file of its corpus.

#include <filesystem>
#include <iostream>

#include "tests/support/files.h"
#include "tests/support/temp_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }
    const auto corpus = std::filesystem::absolute(argv[1]);
    const test::TempHome home;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::cout << entry.path().filename().string() << std::endl;
        const auto input = test::readBytes(entry.path());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++inputs;
    }
    return inputs > 0 ? 0 : 1;
}
