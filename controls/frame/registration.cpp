/*
 * Writes and removes the registry entries by which hosts find a control. A Registration is
 * expanded into Trees, each a key under platform::kClassesKey with values relative to it; write()
 * stores them and unregisterControl() removes them by path. Both directions take the control's
 * trees from ownTrees(), so a tree added there is also removed. Failures travel as exceptions
 * inside and leave as an HResult through platform::guardedCall().
 */
#include "controls/frame/registration.h"

#include "platform/code_page.h"
#include "platform/component_server.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shared_library.h"

namespace controls {
namespace {

using Values = std::vector<RegistryValue>;

constexpr std::string_view kModule = "%MODULE%";
constexpr const char* kSafeForScripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr const char* kSafeForInitializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

/// A key that belongs to one control alone, with the values at and below it.
struct Tree {
    std::string path() const { return platform::kClassesKey + ("\\" + key); }

    std::string key;
    Values values;
};

Values joined(Values first, const Values& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Tree classTree(const Registration& control) {
    const std::string categories = "Implemented Categories\\";
    Values values = {
        {"", "", control.description},
        {categories + kSafeForScripting},
        {categories + kSafeForInitializing},
        {"ProgID", "", control.programId + ".1"},
        {"VersionIndependentProgID", "", control.programId},
        {"Programmable"},
        {"InprocServer32", "", "%MODULE%"},
        {"InprocServer32", "ThreadingModel", control.threadingModel},
        {"Control"},
        {"ToolboxBitmap32", "", "%MODULE%, " + control.toolboxBitmap},
        {"MiscStatus", "", "0"},
        {"MiscStatus\\1", "", "131473"},
        {"TypeLib", "", control.type.libraryId},
        {"Version", "", "1.0"},
    };
    if (!control.appId.empty()) {
        values.push_back({"", "AppID", control.appId});
    }
    // The control's own values come last, so they are written after the common ones.
    return {"CLSID\\" + control.classId, joined(values, control.classValues)};
}

// unregisterControl() passes the path of every tree here to removeKey(), so a key shared with
// other controls must not be listed.
std::vector<Tree> ownTrees(const Registration& control) {
    const std::string versionedId = control.programId + ".1";
    // The program id is entered twice: "Lib.Control.1" for this version, and "Lib.Control", whose
    // CurVer names the versioned one.
    const Values identity = {{"", "", control.description}, {"CLSID", "", control.classId}};
    std::vector<Tree> trees = {
        {versionedId, identity},
        {control.programId, joined(identity, {{"CurVer", "", versionedId}})},
        classTree(control),
        {std::string("TypeLib\\") + control.type.libraryId,
         {{"1.0", "", platform::fromUtf8(control.type.libraryHelp)}}},
    };
    // With an empty id the first path would end at the AppID key itself, which is not this
    // control's own.
    if (!control.appId.empty()) {
        trees.push_back(
            {"AppID\\" + control.appId, joined({{"", "", control.library}}, control.appIdValues)});
        trees.push_back({"AppID\\" + control.library + ".DLL", {{"", "AppID", control.appId}}});
    }
    return trees;
}

/// Shared by all controls, so it stays when one is removed.
Tree categoryTree() {
    return {"CLSID\\Component Categories",
            {{kSafeForScripting, "", "0"},
             {kSafeForScripting, "800", "Safe for scripting"},
             {kSafeForInitializing, "", "0"},
             {kSafeForInitializing, "800", "Safe for initializing"}}};
}

void require(bool written) {
    if (!written) {
        throw platform::ComError(platform::kUnspecifiedFailure);
    }
}

void write(const Tree& tree, const std::string& libraryPath) {
    const auto registry = platform::Registry::forMachine();
    for (auto [key, name, text] : tree.values) {
        key = tree.path() + (key.empty() ? "" : "\\") + key;
        // Only the first %MODULE% in a text is replaced: "%MODULE%, 101" becomes the library's
        // path followed by ", 101".
        if (const size_t at = text.find(kModule); at != std::string::npos) {
            text.replace(at, kModule.size(), libraryPath);
        }
        // A value with neither name nor text, such as {"Control"}, stands for a bare key.
        require(name.empty() && text.empty() ? registry.createKey(key)
                                             : registry.setText(key, name, text));
    }
}

}  // namespace

HResult registerControl(const Registration& control) {
    return platform::guardedCall([&] {
        // Removing first clears values that an earlier registration left and this one no longer
        // has. If that fails, nothing is written; a later failure leaves the trees written so far.
        platform::throwIfFailed(unregisterControl(control));
        const auto libraryPath = platform::pathText(platform::ownLibrary(control.library));
        write(categoryTree(), libraryPath);
        for (const Tree& tree : ownTrees(control)) {
            write(tree, libraryPath);
        }
    });
}

HResult unregisterControl(const Registration& control) {
    return platform::guardedCall([&] {
        // Stops at the first key that can't be removed; the trees after it are not tried.
        for (const Tree& tree : ownTrees(control)) {
            require(platform::Registry::forMachine().removeKey(tree.path()));
        }
    });
}

}  // namespace controls
