/*
 * Builds the text blocks of the client log and hands each over in a single write, so its lines
 * stay together. One kind of block tells what was stored, the other which operation finished. In
 * the second, the step name decides which lines follow the common ones, and the source medium
 * decides whether the location is labelled as a DN or as a path.
 */
#include "keystead/manager/success_log.h"

#include "keystead/manager/operation.h"
#include "keystead/support/npki_folders.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

// A medium without a name here, such as kNoMedium, gives an empty text, so the log line keeps its
// label with nothing after it.
std::string koreanName(int medium) {
    switch (medium) {
        case kMediaRemovable:
            return "이동식디스크"_ko;
        case kMediaToken:
            return "보안토큰"_ko;
        case kMediaSmartCard:
            return "저장토큰"_ko;
        case kMediaHardDisk:
            return "하드디스크"_ko;
        default:
            return {};
    }
}

// Empty when the operation logs no further line.
std::string extraLabel(std::string_view step, bool fromDevice, bool hasExtra) {
    // A copy gets this line even with an empty extra, an update just when there is one.
    if (step == "CertCopy" || (step == "CertUpdate" && hasExtra)) {
        return fromDevice ? "Target 저장매체 DN"_ko : "Target 저장매체 경로"_ko;
    }
    for (const auto& [name, label] : {std::pair{"CertIssue", "인증서 만료일"},
                                      {"CertRevoke", "인증서 삭제여부"},
                                      {"CertExport", "인증서 export path"},
                                      {"CertImport", "인증서 import path"}}) {
        if (step == name) {
            return platform::fromUtf8(label);
        }
    }
    return {};
}

}  // namespace

void SuccessLog(int medium, std::string_view path, std::string_view expiry, bool backupFailed) {
    WriteClientLog(platform::printfFormat(
        "%s\n인증서 저장 매체 : %s\n인증서 저장 경로 : %s\n인증서 만료일 : %s"_ko,
        backupFailed ? "인증서 백업 저장 실패"_ko : "인증서 저장 성공"_ko, koreanName(medium), path,
        expiry));
}

void FuncProcessSuccessLog(std::string_view step, std::string_view location, int sourceMedium,
                           int targetMedium, std::string_view extra) {
    const bool fromDevice = sourceMedium == kMediaToken || sourceMedium == kMediaSmartCard;
    std::string block = platform::printfFormat(
        "기능 : %s\n인증서 저장 매체 : %s\n%s : %s"_ko, qualifiedName(step),
        koreanName(sourceMedium), fromDevice ? "인증서 DN 정보"_ko : "인증서 경로"_ko, location);
    if (step == "CertCopy" || step == "CertUpdate") {
        block += "\nTarget 저장매체 : "_ko + koreanName(targetMedium);
    }
    // The label decides, not the extra: CertRevoke with "Y" adds "인증서 삭제여부 : Y", and CertIssue
    // with an empty extra still adds its label.
    if (const std::string label = extraLabel(step, fromDevice, !extra.empty()); !label.empty()) {
        block += platform::printfFormat("\n%s : %s", label, extra);
    }
    WriteClientLog(block);
}

}  // namespace keystead
