// Finds the file that serves a component class, without loading it. Nothing found gives "".
#pragma once

#include <string>
#include <string_view>

class CComUtil {
public:
    /// The library, else the program with whatever arguments its registration names.
    static std::string GetServer(std::string_view classId);
    static std::string GetInprocServer(std::string_view classId);
    static std::string GetLocalServer(std::string_view classId);
};
