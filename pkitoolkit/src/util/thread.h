// Locks for callers of the toolkit.
#pragma once

#include <mutex>
#include <thread>

class Thread {
public:
    // The caller hands the result to `deleteMutex`.
    [[nodiscard]] static std::recursive_mutex* createNewMutex() { return new std::recursive_mutex; }
    static void deleteMutex(std::recursive_mutex* mutex) { delete mutex; }
    static void threadYield() { std::this_thread::yield(); }
};

// Holds a lock for its lifetime.
class Guard {
public:
    explicit Guard(std::recursive_mutex* mutex) : held_(*mutex) {}

private:
    std::lock_guard<std::recursive_mutex> held_;
};
