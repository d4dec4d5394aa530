#include "components/shared/program_folder.h"

#include <mutex>

#include "keystead/support/npki_folders.h"
#include "platform/code_page.h"

namespace components {

keystead::LibrarySetup& componentSetup() {
    static keystead::LibrarySetup setup;
    return setup;
}

const std::string& programFolder() {
    // Worked out again whenever the data folder has moved, as it does between the cases of a test
    // program, so that nothing is written into a folder that an earlier case had and removed.
    static std::mutex lock;
    static std::string folder;
    using namespace keystead;
    const std::string current = GetBaseFolder(BaseFolder::Data) + "\\QMToolkit\\";
    const std::scoped_lock held(lock);
    if (current != folder) {
        LibrarySetup& setup = componentSetup();
        // A page need not name the own authority's policies for its certificates to be listed.
        setup.otherPolicyName = "일반"_ko;
        folder = setup.programFolder = current;
    }
    return folder;
}

}  // namespace components
