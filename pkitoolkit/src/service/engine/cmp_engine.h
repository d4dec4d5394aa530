// One certificate management client (RFC 4210, 4211) for every front: the manager's flat
// functions and the toolkit's `CMP` class. It speaks bytes, texts and plain structs, logs nothing,
// and reports a failure as a `Failure`, so that each front keeps its own codes, texts, client-log
// lines and order of checks.
//
// The authorities speak two dialects of the protocol, one for each front, and a front keeps its
// own, since the authority recognises a client by it:
//   Toolkit  pvno 1; the MAC key is the one-way function iterated over the salt followed by the
//            authorisation code without blanks and hyphens, cut to 8 octets; one sender nonce for
//            the whole flow, which the client also sends back as the recipient's; the
//            confirmation awaits an answer on TCP too; the type octet of a TCP frame is not read.
//   Manager  pvno 2; the MAC key is the one-way function iterated over the code followed by the
//            salt (RFC 4210, 5.1.3.1), whole; a fresh nonce per request and the reply's nonce
//            checked; the transaction identifier joins the messages; a reply that its transport
//            marks as an error is a refusal whose text is that reply; the confirmation has no
//            answer on TCP.
// Both make SHA-256 the one-way function and HMAC-SHA1 the MAC of their own parameters. Checking
// an authority's MAC, both iterate the one-way function that it names; the toolkit then takes
// HMAC-SHA1 whatever is named, the manager refuses another MAC.
//
// What the fronts show today, in the order in which they check; the engine must let each of them
// keep it.
//
// The toolkit's `CMP` class (`CMPException` with a code and a text that begins with the flow's):
//   every flow    4535 (issue), 4543 (update), 4548 (revocation) for a toolkit failure outside
//                 the steps; a step's own code otherwise
//   genm          4509 not made; 4511 not sent or no answer ("CMP 메시지 전송에 실패하였습니다.",
//                 "CMP 메시지 수신에 실패하였습니다.", or the sender's own text); 4512 an answer
//                 that is no CMP message, an error message (its status text), another type, no CA
//                 certificate, a MAC or signature that fails, a free text that does not parse
//   ir, kur, rr   4513, 4540, 4545 not made; 4514, 4541, 4546 not exchanged; 4512 the answer, in
//                 the order: error message, type, user certificates (4537), CA certificates
//                 (4520), protection (4519)
//   certConf      4516 not made; 4517 not exchanged, or an error message in answer; any other
//                 answer, even one that does not decode, ends the flow well
// The manager's flat functions (an `ApiError` code, the context's text and the client log):
//   per message   its own "not built" code, then connect, send and receive codes, its time-out
//                 code (the CA's where the CA may not have acted), a refusal
//                 "CA에 전송한 요청메시지(%s)가 거절되었습니다. (사유 : %s)", then its own "bad
//                 reply" code for what the reply's checks refuse
//   an issue      writes its client-log lines around each step; the others write none
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/service/engine/failure.h"
#include "platform/bytes.h"

namespace pkitoolkit::engine::cmp {

enum class Dialect { Toolkit, Manager };

// The PBMParameter of a password-based MAC (RFC 4210, 5.1.3.1), as carried.
struct MacParameters {
    platform::Bytes salt;
    std::string oneWayFunction;  // Dotted identifier of the digest.
    long iterations = 0;
    std::string mac;  // Dotted identifier; only HMAC-SHA1 is known.
};

// The MAC of `data` under the authorisation code, as the dialect keys it. Malformed for a
// one-way function or MAC that is not known, an iteration count below 1 or above 10,000, an empty
// code or no data.
PKI_API Result<platform::Bytes> passwordMac(Dialect dialect, std::string_view code,
                                            const MacParameters& parameters,
                                            platform::ByteView data);

// The issuing parameters that an authority of the toolkit's dialect sends as the free text of its
// genp. Each choice is the index of its value in the list beside it; -1 while no text named one.
struct ToolkitEnvironment {
    int genCert = -1;      // "sign", "km", "both"
    int certType = -1;     // "X.509V1", "X.509V2", "X.509V3"
    int algName = -1;      // "RSA", "DSA"
    int algInfo = 0;       // The bits of the keys.
    int kmKeyGen = -1;     // "user", "server"
    int kmKeyBackup = -1;  // "user", "server"
};

// Reads items "key=value" between "$"s of UTF-8 `text` into `environment`, in their order, keys
// and values without regard to case; an item without "=" is its own key and value. What was read
// before a failure stays read. NotAnswered for a text without items; Malformed for an item of
// another key (an empty detail) or a value that its key does not take (the key as detail).
PKI_API std::optional<Failure> readEnvironment(std::string_view text,
                                               ToolkitEnvironment& environment);

}  // namespace pkitoolkit::engine::cmp
