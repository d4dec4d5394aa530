#pragma once

#include <string>
#include <vector>

#include "controls/frame/dispatch.h"

namespace controls {

struct RegistryValue {
    std::string key;
    /// Empty for the key's default value.
    std::string name;
    std::string text;
};

/// How a control appears among the machine's classes. The suite finds its own controls without
/// this; it is for other hosts, which look a control up by its program id.
struct Registration {
    /// The library's name without "lib" and ".so".
    std::string library;
    std::string programId;
    std::string description;
    std::string classId;
    std::string threadingModel;
    std::string toolboxBitmap;
    const TypeInfo& type;
    /// Empty for a library that has none.
    std::string appId;
    /// Further values, below the class's key and below the application id's. In their texts
    /// "%MODULE%" is the library's path.
    std::vector<RegistryValue> classValues;
    std::vector<RegistryValue> appIdValues;
};

/// Both fail when the machine's registry cannot be written.
HResult registerControl(const Registration& control);
HResult unregisterControl(const Registration& control);

}  // namespace controls
