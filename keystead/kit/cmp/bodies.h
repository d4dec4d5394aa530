// The contents of CMP requests (RFC 4210, RFC 4211) and of their replies. Failures are kit::Errors.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "keystead/kit/certificate.h"
#include "keystead/kit/pki_status.h"

namespace keystead::kit::cmp {

// The certReqId of each kind; further certificate types count on from the last.
inline constexpr int kSignRequest = 0;
inline constexpr int kKmRequest = 1;
inline constexpr int kFirstOtherRequest = 2;

// A proof of possession in two steps, so that a token can sign (with SHA-1) in between.
ByteString makePop(const PublicKey& key);
ByteString composePop(const PublicKey& key, ByteView signature);

struct ProvenKey {
    PublicKey key;
    ByteString proof;

    static ProvenKey of(const PrivateKey& key);
};

struct CertificateRequest {
    int id = kSignRequest;
    std::optional<ProvenKey> key;            // None when the CA is to make the pair,
    std::optional<PublicKey> encipherFor;    // and to send the private key enciphered for this.
    std::optional<Certificate> predecessor;  // Named by an oldCertID control.
    ByteString encryptedVid;
};

// The content of an IR, KUR or KRR.
ByteString encodeRequests(std::span<const CertificateRequest> requests);

// The EncryptedVID that hands the identity data to the holder of the CA's encryption certificate.
ByteString makeEncryptedVid(const Certificate& recipient, std::string_view idn, ByteView random);

// The content of an RR. `reasonBit` is a bit number of ReasonFlags, which RFC 2510 uses here.
ByteString encodeRevocations(std::span<const Certificate> certificates, int reasonBit);

struct CertifiedPair {
    int id;
    Certificate certificate;
    ByteString encipheredKey;  // A DER EncryptedValue, or empty.

    // The private key that the CA sent, which must belong to the certificate.
    PrivateKey decipherKey(const PrivateKey& recipient) const;
};

// The content of a certConf.
ByteString encodeConfirmation(std::span<const CertifiedPair> pairs);

struct Certified {
    PkiStatus status;  // The first that is not "accepted", if any.
    std::vector<CertifiedPair> pairs;
    ByteString caPubs;  // A CA list, or empty.
};

Certified readCertified(ByteView ipOrKup);
// Only the newest pair of the key history is read.
Certified readRecovered(ByteView krp);
// The first status that is not "accepted", if any.
PkiStatus readRevoked(ByteView rp);

}  // namespace keystead::kit::cmp
