/*
 * Turns a status of the toolkit into a thrown Failure with its Korean text, found in one table.
 */
#include "components/xmltoolkit/status.h"

#include "platform/code_page.h"
#include "platform/code_table.h"

namespace components::xmltoolkit {
namespace {

// Has one entry for each value of Status. A new value needs its line here, as fail() looks the
// text up by status.
constexpr auto kTexts = platform::codeTable<platform::CodeText<Status>>({
    {kUnknownSignType, "지원하지 않는 서명 타입입니다."},
    {kUnknownMedium, "지원하지 않는 저장매체입니다."},
    {kNothingSigned, "서명된 세금계산서가 없습니다."},
    {kBadCharacter, "XML에 쓸 수 없는 문자가 있습니다."},
    {kMalformedXml, "올바른 XML 문서가 아닙니다."},
    {kTooLarge, "문서가 너무 크거나 복잡합니다."},
    {kNotAnInvoice, "표준 전자세금계산서의 구조가 아닙니다."},
    {kOutsideProfile, "전자서명이 없거나 표준 형식이 아닙니다."},
    {kAltered, "서명된 뒤에 내용이 변경되었습니다."},
    {kWrongSignature, "전자서명 값이 올바르지 않습니다."},
    {kUnfitKey, "2048비트 이상의 RSA 인증서가 필요합니다."},
    {kWrongRValue, "R값과 등록번호가 서명자의 인증서와 일치하지 않습니다."},
});

}  // namespace

void fail(Status status, const std::string& detail) {
    // The table is in UTF-8, while the texts of a Failure are CP949.
    throw Failure(status, platform::fromUtf8(kTexts[status].utf8), detail);
}

}  // namespace components::xmltoolkit
