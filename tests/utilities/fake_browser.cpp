// Stands in for a browser: notes each start, with its user, in "starts" beside itself, and runs
// until it is ended.
#include <unistd.h>

#include <filesystem>
#include <fstream>

int main() {
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream(self.parent_path() / "starts", std::ios::app) << getuid() << '\n';
    pause();
}
