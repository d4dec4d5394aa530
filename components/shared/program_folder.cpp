#include "components/shared/program_folder.h"

#include "keystead/support/npki_folders.h"
#include "keystead/support/setup.h"
#include "platform/code_page.h"

namespace components {

const std::string& programFolder() {
    static const std::string folder = [] {
        using namespace keystead;
        // A page need not name the own authority's policies for its certificates to be listed.
        OtherPolicyName = "일반"_ko;
        return ProgramFolder = GetBaseFolder(BaseFolder::ProgramFiles) + "\\QMToolkit\\";
    }();
    return folder;
}

}  // namespace components
