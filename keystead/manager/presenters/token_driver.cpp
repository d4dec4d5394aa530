#include "keystead/manager/presenters/token_driver.h"

#include "keystead/cltk/pkcs11.h"
#include "keystead/cltk/result_codes.h"
#include "keystead/manager/presenters/driver_signature.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/text_helpers.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace keystead {
namespace {

using Driver = CPKCS11DriverInfo;

enum class Probe { Found, NoSession, NotConnected, LibraryUnreadable, BrokenDriver };

void warn(const std::string& text) {
    userInterface().warn("주의"_ko, text);
}

bool askToGoOn(const std::string& problem, const std::string& question) {
    return userInterface().ask("주의"_ko, problem + "\r\n\r\n" + question);
}

bool mayLoad(const Driver& driver, const CPKCS11DriverList& drivers, int hashAlgorithm) {
    if (!platform::isFile(platform::nativePath(driver.GetValue(Driver::kSignatureToken)))) {
        return askToGoOn(
            "보안토큰 구동프로그램 검증을 위한 보안토큰 서명정보 파일이 존재하지 않아 "
            "구동프로그램 검증을 진행할수 없습니다.."_ko,
            "구동프로그램 검증 없이 작업을 계속 진행하시겠습니까?"_ko);
    }
    return VerifyTokenDriver(driver, drivers, hashAlgorithm) ||
           askToGoOn("선택한 보안토큰 구동프로그램이 정상적으로 검증되지 않았습니다."_ko,
                     "계속 진행하시겠습니까?"_ko);
}

Probe loadFailure(int result) {
    return result == cltk::kErrLibraryLoad ? Probe::LibraryUnreadable : Probe::BrokenDriver;
}

Probe probeThrough(CPKCS11Util& service, const std::string& library) {
    if (const int result = service.LoadDriver(library)) {
        return loadFailure(result);
    }
    const bool opened = service.OpenSession(nullptr, GetHSMDriverType(library)) == cltk::kOk;
    return opened ? Probe::Found : Probe::NoSession;
}

// The context closes the session and unloads the driver as it goes.
Probe probeAlone(const std::string& library) {
    const ToolkitContext context(".");
    if (const int result = context.loadLibrary(library)) {
        return result == cltk::kErrNoContext ? Probe::NoSession : loadFailure(result);
    }
    if (context.run(cltk::operation::kPkcs11OpenSession, [](CLTK_API_CTX& toolkit) {
            cltk::openFirstTokenSlot(toolkit, {});
        }) != cltk::kOk) {
        return Probe::NoSession;
    }
    std::vector<uint32_t> slots;
    if (const int result =
            context.run(cltk::operation::kPkcs11GetSlotList,
                        [&](CLTK_API_CTX& toolkit) { slots = cltk::tokenSlots(toolkit); })) {
        return result == cltk::kErrNoCard ? Probe::NotConnected : Probe::NoSession;
    }
    for (const uint32_t slot : slots) {
        if (context.run(cltk::operation::kPkcs11GetTokenInfo, [&](CLTK_API_CTX& toolkit) {
                cltk::tokenInfo(toolkit, slot);
            }) != cltk::kOk) {
            return Probe::BrokenDriver;
        }
        if (context.run(cltk::operation::kPkcs11OpenSessionWithSlotID, [&](CLTK_API_CTX& toolkit) {
                cltk::openTokenSlot(toolkit, slot, {}, GetHSMDriverType(library));
            })) {
            break;
        }
    }
    return Probe::Found;
}

std::string warningFor(Probe probe, const std::string& library) {
    switch (probe) {
        case Probe::LibraryUnreadable:
            return platform::printfFormat(
                "보안토큰 사용을 위한 '%s'를 읽는데 실패하였습니다. \r\n\r\n"
                "보안토큰 구동프로그램을 다시 설치하여주십시오."_ko,
                library);
        case Probe::NotConnected:
            return "보안토큰 연결에 실패하였습니다. \r\n\r\n보안토큰을 다시 연결하여 주시기 바랍니다."_ko;
        default:
            return "보안토큰 연결 확인에 실패하였습니다."_ko;
    }
}

bool goesOnWithBrokenDriver(const Driver& driver) {
    return askToGoOn(
        "설치에 문제가 있는 보안토큰이 발견되었습니다. "
        "다음 보안토큰 구동프로그램을 다시 설치하십시오.\r\n"_ko +
            driver.GetValue(Driver::kInfo),
        "다른 보안토큰 구동프로그램을 계속 찾으시겠습니까?"_ko);
}

std::vector<std::string> linesOf(const CPKCS11DriverList& drivers) {
    std::vector<std::string> lines;
    for (const Driver& driver : drivers) {
        lines.push_back(driver.GetValue(Driver::kInfo));
    }
    return lines;
}

}  // namespace

std::optional<std::string> chooseTokenDriver(CPKCS11Util* tokenService, int hashAlgorithm) {
    CPKCS11DriverList drivers;
    if (drivers.Load(false) != 0) {
        return std::nullopt;
    }
    if (drivers.GetCount() == 0) {
        warn(
            "연결된 보안토큰이 없습니다. 보안토큰 구동 프로그램을 설치하거나, "
            "보안토큰을 연결하신 후 다시 시도하여 주시기 바랍니다."_ko);
        return std::nullopt;
    }
    const auto window = dialogs().openTokenDrivers(linesOf(drivers));
    for (auto action = window->next(); action.kind == TokenDriverAction::Kind::Accept;
         action = window->next()) {
        const Driver* driver =
            action.line ? drivers.GetAt(static_cast<int>(*action.line)) : nullptr;
        if (!driver) {
            warn("보안토큰 구동프로그램이 정상적으로 선택되지 않았습니다."_ko);
            continue;
        }
        if (!mayLoad(*driver, drivers, hashAlgorithm)) {
            break;
        }
        const std::string& library = driver->GetValue(Driver::kName);
        const Probe probe =
            tokenService ? probeThrough(*tokenService, library) : probeAlone(library);
        if (probe == Probe::Found) {
            return library;
        }
        if (probe == Probe::BrokenDriver) {
            return goesOnWithBrokenDriver(*driver) ? std::optional(library) : std::nullopt;
        }
        warn(warningFor(probe, library));
    }
    return std::nullopt;
}

}  // namespace keystead
