// Stands in for a browser: notes each start in "starts" beside itself, as a line of its user, its
// folder and its arguments, separated by tabs, and runs until it is ended. With the argument
// "--helper" it also starts a helper process of its own, as browsers do, which notes nothing. With
// BROWSER_UNDUMPABLE set it makes itself undumpable, which gives its /proc entry to root.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (std::getenv("BROWSER_UNDUMPABLE") != nullptr) {
        prctl(PR_SET_DUMPABLE, 0);
    }
    if (argc > 1 && std::strcmp(argv[1], "-contentproc") == 0) {
        pause();
    }
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream starts(self.parent_path() / "starts", std::ios::app);
    starts << getuid() << '\t' << std::filesystem::current_path().string();
    bool helper = false;
    for (int index = 1; index < argc; ++index) {
        starts << '\t' << argv[index];
        helper = helper || std::strcmp(argv[index], "--helper") == 0;
    }
    starts << '\n';
    starts.close();
    if (helper && fork() == 0) {
        execl(self.c_str(), self.c_str(), "-contentproc", nullptr);
        _exit(1);
    }
    pause();
}
