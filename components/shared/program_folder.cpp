#include "components/shared/program_folder.h"

#include "keystead/support/npki_folders.h"
#include "platform/code_page.h"

namespace components {

keystead::LibrarySetup& componentSetup() {
    static keystead::LibrarySetup setup;
    return setup;
}

const std::string& programFolder() {
    static const std::string folder = [] {
        using namespace keystead;
        keystead::LibrarySetup& setup = componentSetup();
        // A page need not name the own authority's policies for its certificates to be listed.
        setup.otherPolicyName = "일반"_ko;
        return setup.programFolder = GetBaseFolder(BaseFolder::Data) + "\\QMToolkit\\";
    }();
    return folder;
}

}  // namespace components
