#include "utilities/unload/agent_processes.h"

#include "platform/folders.h"
#include "platform/paths.h"

namespace unload {

std::vector<Util::Process::Id> runningAgents() {
    CProcessInfoList list({platform::pathText(platform::binFolder() / "jxQM")});
    list.Refresh();
    return list.GetItems();
}

bool endAgents(const std::vector<Util::Process::Id>& ids) {
    return endAgents(Util::Process::Describe(ids));
}

bool endAgents(const std::vector<Util::Process::Running>& listed) {
    return Util::Process::EndAll(listed, kEndLimit).empty();
}

}  // namespace unload
