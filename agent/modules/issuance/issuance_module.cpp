#include "agent/modules/issuance/issuance_module.h"

#include "agent/modules/issuance/fair_turns.h"
#include "common/json.h"
#include "platform/gui_thread.h"
#include "platform/outside_wait.h"

namespace jxmodule {
namespace {

using handler::Request;
using handler::Response;
using Object = jxobject::AxQMClientXObject;
using Util::Json::GetInt;
using Util::Json::GetString;

template <Response (Object::*operation)(const Json::Value&)>
Response withOptions(Object& object, const Request& request) {
    return (object.*operation)(request.getOptions());
}

Response certUpdate(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.certUpdate(GetInt(data, "serverPort"), request.getOptions(),
                             GetString(data, "serverIP"), GetString(data, "checkPGPage"));
}

Response setTimeToUserPC(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.setTimeToUserPC(GetInt(data, "serverPort"), GetInt(data, "secTime"),
                                  request.getOptions(), GetString(data, "serverIP"),
                                  GetString(data, "setTimePage"));
}

Response makeSign(Object& object, const Request& request) {
    return object.makeSign(GetString(request.getParam(), "data"), request.getOptions());
}

Response makeSignV2(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.makeSignV2(GetInt(data, "caoption"), GetString(data, "data"),
                             request.getOptions());
}

Response verifySign(Object& object, const Request& request) {
    const auto& data = request.getParam();
    return object.verifySign(GetString(data, "data"), GetString(data, "signedData"),
                             request.getOptions());
}

constexpr Command<Object> kCommands[] = {
    {"certIssue", Run::Queued, withOptions<&Object::certIssue>},
    {"certUpdate", Run::Queued, certUpdate},
    {"certHold", Run::Queued, withOptions<&Object::certHold>},
    {"certRevoke", Run::Queued, withOptions<&Object::certRevoke>},
    {"certCopy", Run::Queued, withOptions<&Object::certCopy>},
    {"checkPWD", Run::Queued, withOptions<&Object::checkPWD>},
    {"certChgPwd", Run::Queued, withOptions<&Object::certChgPwd>},
    {"certInfoView", Run::Queued, withOptions<&Object::certInfoView>},
    {"certImport", Run::Queued, withOptions<&Object::certImport>},
    {"certExport", Run::Queued, withOptions<&Object::certExport>},
    {"checkVID", Run::Queued, withOptions<&Object::checkVID>},
    {"certDelete", Run::Queued, withOptions<&Object::certDelete>},
    {"certPrint", Run::Queued, withOptions<&Object::certPrint>},
    {"setTimeToUserPC", Run::Queued, setTimeToUserPC},
    {"saveCertToWindows", Run::Queued, withOptions<&Object::saveCertToWindows>},
    {"certRelayRecv", Run::Queued, withOptions<&Object::certRelayRecv>},
    {"certRelaySend", Run::Queued, withOptions<&Object::certRelaySend>},
    {"makeSign", Run::Queued, makeSign},
    {"makeSignV2", Run::Queued, makeSignV2},
    {"verifySign", Run::Queued, verifySign},
};

}  // namespace

AxQMClientXModule::AxQMClientXModule() : CommandModule(kCommands) {}

Response AxQMClientXModule::run(const Command<Object>& command, const Request& request) {
    // A command is several calls to the process's one certificate manager, which keeps the set-up
    // and the preset between them. Without this, one page could run with another's password.
    // A wrong password's delay is served after the turn, so that it holds up no other page; the
    // manager keeps each page's state apart while it waits on an authority, and others take turns
    // meanwhile. Sites take turns, so that one that queues many commands delays no other by more
    // than one.
    const platform::LaterWaits waits;
    static FairTurns managerInUse;
    auto turn = managerInUse.take(request.getSite());
    const platform::PlaceWhileWaiting handedOver(
        [&turn] { turn.lend(); }, [&turn] { turn.takeBack(); },
        platform::PlaceWhileWaiting::Lent::OnlyWhenHandedOver);
    return CommandModule::run(command, request);
}

}  // namespace jxmodule
