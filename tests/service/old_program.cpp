// A signed program too old for the service to start: it is stamped 1,0,0,0.
#include <unistd.h>

int main() {
    pause();
}
