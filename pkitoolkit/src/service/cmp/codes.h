// The error codes of the certificate management protocol, beside the general ones of exceptions.h.
#pragma once

namespace pkitoolkit {

// Gives each way in which a CMP message or flow can fail a distinct `int`, the type that
// `asCmpStep` takes as `code` and puts on the `CMPException` it throws. The numbers rise through
// the list but leave gaps, for instance from 4502 to 4506, so a value cannot be worked out from
// its place. Two equal values would make two failures look the same to whoever reads the code of
// the exception.
inline constexpr int kCmpNotEncoded = 4501;
inline constexpr int kCmpNotDecoded = 4502;
inline constexpr int kCmpHeaderNotMade = 4506;
inline constexpr int kCmpBodyNotMade = 4507;
inline constexpr int kCmpProtectionNotMade = 4508;
inline constexpr int kCmpGenmNotMade = 4509;
inline constexpr int kCmpGenMsgContentNotMade = 4510;
inline constexpr int kCmpGenmExchangeFailed = 4511;
inline constexpr int kCmpAnswerNotParsed = 4512;
inline constexpr int kCmpIrNotMade = 4513;
inline constexpr int kCmpIrExchangeFailed = 4514;
inline constexpr int kCmpIpNotParsed = 4515;
inline constexpr int kCmpConfNotMade = 4516;
inline constexpr int kCmpConfExchangeFailed = 4517;
inline constexpr int kCmpWrongMessageType = 4518;
inline constexpr int kCmpProtectionRefused = 4519;
inline constexpr int kCmpPartMissing = 4520;
inline constexpr int kCmpFreeTextWrong = 4521;
inline constexpr int kCmpFreeTextNotParsed = 4522;
inline constexpr int kCmpKeyPairNotMade = 4523;
inline constexpr int kCmpCertReqMsgNotMade = 4524;
inline constexpr int kCmpCertRequestNotMade = 4525;
inline constexpr int kCmpControlsNotMade = 4526;
inline constexpr int kCmpPopNotMade = 4527;
inline constexpr int kCmpRegInfoNotMade = 4528;
inline constexpr int kCmpCertTemplateNotMade = 4529;
inline constexpr int kCmpPopSigningKeyNotMade = 4530;
inline constexpr int kCmpPopInputNotMade = 4531;
inline constexpr int kCmpRequestListEmpty = 4532;
inline constexpr int kCmpPbmParameterNotRead = 4533;
inline constexpr int kCmpProtectedPartNotMade = 4534;
inline constexpr int kCmpErrorAnswer = 4535;
inline constexpr int kCmpUserCertMissing = 4537;
inline constexpr int kCmpRevDetailsNotMade = 4538;
// Making a request and exchanging it fail under separate codes, 4540 and 4541 here, as 4513 and
// 4514 for ir. The number thus tells a failure before sending from one where the server may
// already have the request.
inline constexpr int kCmpKurNotMade = 4540;
inline constexpr int kCmpKurExchangeFailed = 4541;
inline constexpr int kCmpKupNotParsed = 4542;
inline constexpr int kCmpUpdateFailed = 4543;
inline constexpr int kCmpRrNotMade = 4545;
inline constexpr int kCmpRrExchangeFailed = 4546;
inline constexpr int kCmpRpNotParsed = 4547;
inline constexpr int kCmpRevocationFailed = 4548;
inline constexpr int kCmpTransportFailed = 4551;
inline constexpr int kCmpPopKeyMissing = 4552;
inline constexpr int kCmpTemplateKeyMissing = 4553;

}  // namespace pkitoolkit
