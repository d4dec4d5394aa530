#include "components/toolkit/time_stamp.h"

#include "components/shared/failure.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/status.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/service/tsp/tsa.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/extensions/extended_key_usage.h"

namespace components::toolkit {
namespace {

using QMPKI::PKIException;

constexpr int kGrantedWithModifications = 1;

/// The token of a granted answer, its signatures checked against the certificates that it carries.
ByteArray grantedToken(TSA& client, const ByteArray& response) {
    ByteArray token;
    TSA_ERROR_TYPE result = TSA_RESPONSE_ERROR;
    try {
        result = client.decodeResponse(response, &token);
    } catch (const PKIException& error) {
        // An answer that holds no token gave none; one whose token failed gave a wrong one.
        fail(token.isEmpty() ? kTimeStampFailed : kWrongTimeStamp, error.what());
    }
    if (result == TSA_SUCCESS) {
        return token;
    }
    // The toolkit's client takes "granted" alone. RFC 3161 puts a token into an answer granted
    // with modifications as well, and what follows checks it all the same.
    if (client.getResponseStatus() != kGrantedWithModifications) {
        fail(kTimeStampFailed, client.getErrorInfo());
    }
    client.getRespTimeStampToken(&token);
    require(!token.isEmpty(), kTimeStampFailed, "the answer holds no token");
    client.decodeTimeStampToken(token);
    return token;
}

void requireAnswerToRequest(const TSA& client) {
    ByteArray askedAlgorithm;
    ByteArray asked;
    ByteArray stampedAlgorithm;
    ByteArray stamped;
    client.getRequestMessageImprint(&askedAlgorithm, &asked);
    client.getRespMessageImprint(&stampedAlgorithm, &stamped);
    require(!asked.isEmpty() && askedAlgorithm == stampedAlgorithm && asked == stamped,
            kWrongTimeStamp, "the token stamps other data");
    ByteArray sent;
    ByteArray echoed;
    client.getRequestNonce(&sent);
    client.getResponseNonce(&echoed);
    require(!sent.isEmpty() && sent == echoed, kWrongTimeStamp,
            "the token answers another request");
}

// RFC 3161, 2.3: the purpose is the only one, in a critical extension.
bool isForTimeStamping(const QMPKI::X509Certificate& certificate) {
    const QMPKI::Extension* extension = pkitoolkit::findExtension(
        certificate.getRawCertificate()->get_tbsCertificate().get_extensions(),
        OssEncOID(pkitoolkit::extension_id::kExtendedKeyUsage));
    if (extension == nullptr || extension->critical_or_default() == 0) {
        return false;
    }
    const EncodedBuffer der(extension->get_extnValue().bytes());
    const ExtendedKeyUsage purposes(&der, true);
    return purposes.count() == 1 && purposes.hasExtendedKeyUsage(kPurposeTimeStamping);
}

/// With `made`, the token has just been made, and its authority's certificate must be valid now;
/// else the token may have outlived that certificate, whose issuer must still be a listed CA.
void requireAuthority(const TSA& client, const ByteArray& token, bool made) {
    QMPKI::CMSSignedData signedToken;
    signedToken.decode(token);
    // RFC 3161, 2.4.2: the token holds no signature but the authority's.
    require(signedToken.getSignerInfoCount() == 1, kWrongTimeStamp,
            "the token has another number of signers than one");
    ByteArray certificate;
    client.getResponseTSACert(&certificate);
    require(!certificate.isEmpty(), kWrongTimeStamp,
            "the token carries no certificate of its signer");
    ByteArray content;
    require(client.verifyToken(token, &content), kWrongTimeStamp, "the token's signature is wrong");
    QMPKI::X509Certificate decoded;
    decoded.decode(certificate);
    require(isForTimeStamping(decoded), kWrongTimeStamp,
            "the token's certificate is not for time-stamping");
    // RFC 3161, 2.4.2: the name that the token gives is its certificate's.
    ByteArray name;
    client.getResponseTSAName(&name);
    require(name.isEmpty() || name.text() == decoded.getSubjectDN(), kWrongTimeStamp,
            "the token names another authority than its certificate");
    const Finding finding = made ? validateCertificate(certificate.view())
                                 : checkRevocation(certificate.view(), false, false);
    if (finding.status == kRevoked) {
        fail(kWrongTimeStamp, "the token's certificate is revoked since " + finding.text);
    }
    if (finding.status != 0) {
        fail(kWrongTimeStamp, finding.text);
    }
}

}  // namespace

platform::Bytes stampOf(const std::string& url, platform::ByteView signatureValue) {
    TSA client;
    client.setRequestMessageImprint(ByteArray(signatureValue), kAlgSha256, false);
    client.setRequestNonce();
    client.setCertReq(true);
    ByteArray request;
    client.encodeRequest(&request);
    ByteArray response;
    ByteArray token;
    // The answer is read below, whatever the client made of it.
    if (client.timeStampRequest(url.c_str(), request, &response, &token) == TSA_HTTP_ERROR) {
        fail(kTimeStampFailed, client.getErrorInfo());
    }
    return checkedStamp(request.view(), response.view());
}

platform::Bytes checkedStamp(platform::ByteView request, platform::ByteView response) {
    TSA client;
    if (!client.decodeRequest(ByteArray(request))) {
        throw Failure(kInternalError, "time-stamp request");
    }
    try {
        const ByteArray token = grantedToken(client, ByteArray(response));
        requireAnswerToRequest(client);
        requireAuthority(client, token, true);
        return platform::toBytes(token.view());
    } catch (const PKIException& error) {
        fail(kWrongTimeStamp, error.what());
    }
}

bool isTrustedCarriedStamp(platform::ByteView token) {
    TSA client;
    const ByteArray carried(token);
    try {
        client.decodeTimeStampToken(carried);
        requireAuthority(client, carried, false);
        return true;
    } catch (const PKIException&) {
        return false;
    } catch (const Failure& failure) {
        if (failure.status() != kWrongTimeStamp) {
            throw;
        }
        return false;
    }
}

}  // namespace components::toolkit
