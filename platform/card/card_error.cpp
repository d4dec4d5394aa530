#include "platform/card/card_error.h"

#include <winscard.h>

#include "platform/code_page.h"
#include "platform/code_table.h"
#include "platform/format.h"

namespace platform::card {
namespace {

// The texts are UTF-8 here and converted when one is picked.
constexpr auto kServiceTexts = partialCodeTable<CodeText<LONG>>({
    {SCARD_F_INTERNAL_ERROR, "An internal consistency check failed."},
    {SCARD_E_CANCELLED, "The action was canceled by an SCardCancel request."},
    {SCARD_E_INVALID_HANDLE, "The supplied handle was invalid."},
    {SCARD_E_INVALID_PARAMETER,
     "One or more of the supplied parameters could not be properly interpreted."},
    {SCARD_E_INVALID_TARGET, "Registry startup information is missing or invalid."},
    {SCARD_E_NO_MEMORY, "Not enough memory available to complete this command."},
    {SCARD_F_WAITED_TOO_LONG, "An internal consistency timer has expired."},
    {SCARD_E_INSUFFICIENT_BUFFER,
     "The data buffer for returned data is too small for the returned data."},
    {SCARD_E_UNKNOWN_READER, "The specified reader name is not recognized."},
    {SCARD_E_TIMEOUT, "The user-specified timeout value has expired."},
    {SCARD_E_SHARING_VIOLATION,
     "The smart card cannot be accessed because of other outstanding connections."},
    {SCARD_E_NO_SMARTCARD,
     "The operation requires a smart card, but no smart card is currently in the device."},
    {SCARD_E_UNKNOWN_CARD, "The specified smart card name is not recognized."},
    {SCARD_E_CANT_DISPOSE, "The system could not dispose of the media in the requested manner."},
    {SCARD_E_PROTO_MISMATCH,
     "The requested protocols are incompatible with the protocol currently in use with the card."},
    {SCARD_E_NOT_READY, "The reader or card is not ready to accept commands."},
    {SCARD_E_INVALID_VALUE,
     "One or more of the supplied parameter values could not be properly interpreted."},
    {SCARD_E_SYSTEM_CANCELLED,
     "The action was canceled by the system, presumably to log off or shut down."},
    {SCARD_F_COMM_ERROR, "An internal communications error has been detected."},
    {SCARD_F_UNKNOWN_ERROR, "An internal error has been detected, but the source is unknown."},
    {SCARD_E_INVALID_ATR, "An ATR string obtained from the registry is not a valid ATR string."},
    {SCARD_E_NOT_TRANSACTED, "An attempt was made to end a non-existent transaction."},
    {SCARD_E_READER_UNAVAILABLE, "The specified reader is not currently available for use."},
    {SCARD_P_SHUTDOWN, "The operation has been aborted to allow the server application to exit."},
    {SCARD_E_PCI_TOO_SMALL, "The PCI receive buffer was too small."},
    {SCARD_E_READER_UNSUPPORTED,
     "The reader driver does not meet minimal requirements for support."},
    {SCARD_E_DUPLICATE_READER, "The reader driver did not produce a unique reader name."},
    {SCARD_E_CARD_UNSUPPORTED, "The smart card does not meet minimal requirements for support."},
    {SCARD_E_NO_SERVICE, "The smart card resource manager is not running."},
    {SCARD_E_SERVICE_STOPPED, "The smart card resource manager has shut down."},
    {SCARD_E_FILE_NOT_FOUND, "The specified file does not exist in the smart card."},
    {SCARD_W_UNSUPPORTED_CARD,
     "The reader cannot communicate with the card, due to ATR string configuration conflicts."},
    {SCARD_W_UNRESPONSIVE_CARD, "The smart card is not responding to a reset."},
    {SCARD_W_UNPOWERED_CARD,
     "Power has been removed from the smart card, so that further communication is not possible."},
    {SCARD_W_RESET_CARD,
     "The smart card has been reset, so any shared state information is invalid."},
    {SCARD_W_REMOVED_CARD,
     "The smart card has been removed, so that further communication is not possible."},
    {SCARD_W_EOF, "The end of the smart card file has been reached."},
});

// Status words of ISO/IEC 7816-4, by their second byte.
constexpr auto kWarnings = partialCodeTable<CodeText<int>>({
    {0x00, "주어진 정보 없음"},
    {0x81, "전송데이터 일부분의 변조"},
    {0x82, "Le 바이트만큼 Data를 읽기 전에 파일/RECORD 끝에 도달함"},
    {0x83, "Invalid 파일 선택"},
    {0x84, "ISO에 따라 포맷되지 않은 FCI"},
});
constexpr auto kUnsupportedFunctions = partialCodeTable<CodeText<int>>({
    {0x00, "CLA Error"},
    {0x81, "Logical 채널 지원 않음"},
    {0x82, "Secure Messaging 지원 않음"},
});
constexpr auto kForbiddenCommands = partialCodeTable<CodeText<int>>({
    {0x00, "주어진 정보 없음"},
    {0x81, "명령어가 파일 형태 및 구조를 지원할 수 없음"},
    {0x82, "접근권한이 없음"},
    {0x83, "인증방법 봉쇄"},
    {0x84, "Invalid Reference 데이터"},
    {0x85, "사용조건을 만족하지 못함"},
    {0x86, "명령어를 사용할 수 없음"},
    {0x87, "예상된 SM 데이터 오브젝트의 분실"},
    {0x88, "SM 데이터 오브젝트 오류"},
});
constexpr auto kWrongParameters = partialCodeTable<CodeText<int>>({
    {0x00, "주어진 정보 없음"},
    {0x80, "데이터 필드내의 오류 파라미터"},
    {0x81, "지원하지 않는 기능"},
    {0x82, "발견되지 않는 파일"},
    {0x83, "발견되지 않는 레코드"},
    {0x84, "파일내 메모리 공간 불충분"},
    {0x85, "TLV 구조와 일치되지 않는 Lc"},
    {0x86, "P1 P2 파라미터 오류"},
    {0x87, "P1 P2와 일치되지 않는 Lc"},
    {0x88, "발견되지 않는 Reference 데이터"},
});

std::string verificationText(int sw2) {
    if (sw2 >= 0xC0) {
        return printfFormat("핀검증실패 - 남은 재시도 가능횟수:%d", sw2 & 0x0F);
    }
    return sw2 == 0 ? "핀검증실패 - 주어진 정보 없음" : "";
}

std::string statusText(int sw1, int sw2) {
    switch (sw1) {
        case 0x62:
            return kWarnings.textOf(sw2);
        case 0x63:
            return verificationText(sw2);
        case 0x67:
            return "길이 오류";
        case 0x68:
            return printfFormat("CLA 기능 지원하지 않음(%s)", kUnsupportedFunctions.textOf(sw2));
        case 0x69:
            return printfFormat("허가되지 않은 명령어(%s)", kForbiddenCommands.textOf(sw2));
        case 0x6A:
            return printfFormat("P1 P2 파라미터 오류(%s)", kWrongParameters.textOf(sw2));
        case 0x6B:
            return "P1 P2 파라미터 오류";
        case 0x6C:
            return printfFormat("Le 오류(정확한 길이 표시:%d)", sw2);
        case 0x6D:
            return "미지원 또는 Invalid INS 코드";
        case 0x6E:
            return "지원되지 않는 CLA";
        case 0x6F:
            return "정확한 오류원인 없음";
        default:
            return "";
    }
}

}  // namespace

CardError CardError::fromStep(const char* step, uint32_t code, const std::string& text) {
    return {code, printfFormat("%s Error[0X%0X] : %s", step, code, text)};
}

CardError CardError::fromService(const char* function, uint32_t code) {
    return fromStep(function, code,
                    fromUtf8(kServiceTexts.textOf(code, "알수없는 WSCARD 오류입니다.")));
}

CardError CardError::fromStatusWord(uint16_t status) {
    return {status, fromUtf8(statusText(status >> 8, status & 0xFF))};
}

bool CardError::isCardAbsent() const {
    switch (static_cast<LONG>(code_)) {
        case SCARD_E_NO_SERVICE:
        case SCARD_E_NO_READERS_AVAILABLE:
        case SCARD_E_READER_UNAVAILABLE:
        case SCARD_E_NO_SMARTCARD:
        case SCARD_W_REMOVED_CARD:
            return true;
        default:
            return false;
    }
}

}  // namespace platform::card
