// A signed stand-in for the agent that counts its starts: each start adds a line to ~/starts, and
// like the agent it stays only when no copy of it runs for the user.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        return 1;
    }
    const std::string folder(home);
    const int starts = open((folder + "/starts").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (starts < 0 || write(starts, "started\n", 8) != 8) {
        return 1;
    }
    const int running = open((folder + "/running").c_str(), O_RDWR | O_CREAT, 0644);
    if (running >= 0 && flock(running, LOCK_EX | LOCK_NB) == 0) {
        pause();
    }
    return 0;
}
