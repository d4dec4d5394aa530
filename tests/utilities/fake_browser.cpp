// Stands in for a browser: notes each start, with its user, in "starts" beside itself, and runs
// until it is ended. With BROWSER_UNDUMPABLE set it makes itself undumpable, which gives its
// /proc entry to root.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

int main() {
    if (std::getenv("BROWSER_UNDUMPABLE") != nullptr) {
        prctl(PR_SET_DUMPABLE, 0);
    }
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream(self.parent_path() / "starts", std::ios::app) << getuid() << '\n';
    pause();
}
