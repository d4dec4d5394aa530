/*
 * Builds the requests a CMP client sends to obtain, renew and revoke certificates, and the
 * confirmations that follow an issue or an update. The work is split in two layers: one method
 * checks the caller's codes, certificates and keys, another lays out header and body, and the
 * first then adds the protection, which comes last because it covers both. Issue messages are
 * protected with the authorisation code, update and revocation messages with a signature. All of
 * them draw on the client's shared state: a genm leaves its sender nonce in `clientNonce_`, and
 * the ir, kur and certConf built later put that nonce in their headers.
 */
#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include "pkitoolkit/src/service/cmp/client_steps.h"
#include "pkitoolkit/src/service/cmp/oids.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/util/windows_util.h"
#include "pkitoolkit/src/x509/extensions/subject_alt_name.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::X509Certificate;

namespace {

// Takes its argument by value because `simplicate` edits in place, so the caller's text stays as
// it was. Reference number and authorisation code both pass through here before use; a new path
// that skipped it could derive a different key id or MAC from the same typed input.
QString simplified(QString text) {
    WindowsUtil::simplicate(&text);
    return text;
}

// Serves as the sender key id of messages protected by a certificate's key. Issue messages have no
// certificate yet and put the reference number in that place.
ByteArray serialOctetsOf(const X509Certificate& certificate) {
    return ByteArray(certificate.getSerialNumberToHugeInt().bytes());
}

QString subjectOf(const X509Certificate& certificate) {
    return toQString(certificate.getSubjectDN());
}

// Resolves the OID from the algorithm's name. A null result means the name is unknown, and the
// code relies on `fail` throwing there, since `oid` would otherwise be returned without a value.
OssEncOID signatureOidOfName(const X509Certificate& certificate) {
    OssEncOID oid;
    if (Util::find_algorithm_info_by_name(certificate.getSignatureAlgorithm(), &oid) == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                                                   certificate.getSignatureAlgorithm());
    }
    return oid;
}

// Protects a message with a signature by the key of `signer`, whose certificate names the
// algorithms.
void protectBySignature(CMP& cmp, CMPPKIMessage& message, const X509Certificate& signer,
                        RSAPrivateKey* key, RSAPublicKey* publicKey, const ByteArray& ckaId) {
    ByteArray signature;
    // The signature is computed over the encoded protected part, that is header and body, so both
    // must be complete before this call. Changing either afterwards leaves a signature that no
    // longer matches the message.
    cmp.makeSignature(cmp.secureToken, message.makeEncodedProtectedPart().get(),
                      signer.getSignatureAlgorithmOID(), signer.getHashAlgorithmOID(), key,
                      publicKey, ckaId, &signature);
    // An empty secret together with a signature selects the signed form. The issue methods do the
    // reverse: they pass the authorisation code and a null signature.
    message.makeProtection("", &signature);
}

// Turns an empty signature into null, which is how the longer `makeIr` and `makeKur` recognise
// that a proof is absent. The result points at the argument itself, so pass a variable that
// outlives the use of the pointer, not a temporary.
const ByteArray* unlessEmpty(const ByteArray& bytes) {
    return bytes.isEmpty() ? nullptr : &bytes;
}

}  // namespace

std::unique_ptr<CMPPKIMessage> CMP::makeGenm(PKIXCMP_PVNO pvno, const QString& sender,
                                             const QString& recipient,
                                             const X509Certificate* certificate,
                                             const ByteArray& senderKID,
                                             CMP_PROTECTION_ALG_FLAG protection) {
    return own(
        kCmpGenmNotMade, "genm 메시지 생성에 실패하였습니다."_ko,
        [&] {
            auto genm = std::make_unique<CMPPKIMessage>();
            // The header has to name the protection algorithm before the protection exists, so the
            // choice is made here: password-based MAC unless a signature is asked for. The caller
            // must then protect the message in the same way.
            OssEncOID algorithm(kPasswordBasedMac);
            if (protection == CMP_PROTECTION_SIGNATURE) {
                // Only the signature case reads the certificate; `makeIssueGenm` passes null with
                // the MAC. `missing` must not return, because the pointer is dereferenced right
                // after it.
                if (certificate == nullptr) {
                    missing("서명 protection을 생성하기 위해서는 사용자 인증서가 필요합니다."_ko);
                }
                algorithm = certificate->getSignatureAlgorithmOID();
            }
            // The transaction id and both nonces are passed empty, as this message opens the
            // exchange and has nothing earlier to refer to.
            genm->makeHeader(pvno, sender, recipient, senderKID, "", {}, {}, algorithm);
            genm->makeBody4Genm();
            // Read back only after the header is made, since that is where the nonce is set.
            // Without this step the following requests would carry the nonce of an earlier
            // exchange, or none.
            clientNonce_ = genm->getSenderNonce();
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeCertConf(PKIXCMP_PVNO pvno, const QString& sender,
                                                 const QString& recipient,
                                                 const ByteArray& senderKID,
                                                 const X509Certificate* certificate,
                                                 CMP_PROTECTION_ALG_FLAG protection) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        auto conf = std::make_unique<CMPPKIMessage>();
        OssEncOID algorithm(kPasswordBasedMac);
        if (protection == CMP_PROTECTION_SIGNATURE) {
            if (certificate == nullptr) {
                missing("protection을 서명값으로 생성하기 위해서는 인증서가 필요합니다."_ko);
            }
            // `makeUpdateCertConf` signs with the algorithm OID held by this same certificate, so
            // the OID found by name has to denote the same algorithm for the header to be true.
            algorithm = signatureOidOfName(*certificate);
        }
        // Continues the running exchange: transaction id and nonces come from the client's state,
        // so they must be in place before a confirmation is built. Unlike genm and rr, this
        // message does not replace `clientNonce_`.
        conf->makeHeader(pvno, sender, recipient, senderKID, transactionId_, clientNonce_,
                         serverNonce_, algorithm);
        conf->makeBody4Conf();
        return conf;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeIssueGenm(const QString& referenceNumber,
                                                  const QString& authCode) {
    return own(
        kCmpGenmNotMade, "인증서 발급 gemn 메시지 생성에 실패하였습니다."_ko,
        [&] {
            // Both codes are checked before they are converted, so that a bad one is reported as
            // such and not as a failure deeper in the message.
            requireIssueCodes(referenceNumber, authCode);
            // The reference number travels openly as the sender key id and tells the authority
            // which authorisation code to check the MAC with. The code itself is used only for the
            // protection below and is not put in header or body here.
            auto genm = makeGenm(PKIXCMP_PVNO_1999, "", "", nullptr,
                                 toNarrow(simplified(referenceNumber)), CMP_PROTECTION_PBM);
            genm->makeProtection(simplified(authCode), nullptr);
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeIr(const X509Certificate* caOperCert,
                                           const QString& referenceNumber, const QString& authCode,
                                           const QString& ssn, const ByteArray* random) {
    return own(kCmpIrNotMade, "ir 메시지 생성에 실패하였습니다."_ko, [&] {
        if (caOperCert == nullptr) {
            missing("인증서 발급시 CA 운영용 인증서가 필요합니다."_ko);
        }
        requireIssueCodes(referenceNumber, authCode);
        if (random == nullptr) {
            missing("인증서 발급시 랜덤값이 필요합니다."_ko);
        }
        // Each kind of certificate that `genCert_` asks for needs its own new key pair. If it asks
        // for both and only `sign_` holds a key, the request is refused here; the longer overload
        // would let it pass, as it is content with either key.
        if ((certifiesSign(genCert_) && !sign_.publicKey) ||
            (certifiesKm(genCert_) && !km_.publicKey)) {
            missing("IR 메시지 생성 전에 키가 먼저 생성되어야 합니다."_ko);
        }
        ByteArray signSignature;
        ByteArray kmSignature;
        QMPKI::AlgorithmIdentifier popoAlg;
        // Fills the signatures that prove possession of the new private keys. One left empty
        // becomes null through `unlessEmpty`, and the longer overload refuses the request only if
        // both are null.
        proofsOfPossession(signSignature, kmSignature, &popoAlg);
        auto ir = makeIr(PKIXCMP_PVNO_1999, "", "", caOperCert,
                         toNarrow(simplified(referenceNumber)), ssn, unlessEmpty(signSignature),
                         unlessEmpty(kmSignature), random, CMP_PROTECTION_PBM);
        // Comes after the whole message is laid out, because the MAC covers header and body. It
        // must use the code that belongs to the reference number given as sender key id above.
        ir->makeProtection(simplified(authCode), nullptr);
        return ir;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeIr(PKIXCMP_PVNO pvno, const QString& sender,
                                           const QString& recipient,
                                           const X509Certificate* caOperCert,
                                           const ByteArray& senderKID, const QString& ssn,
                                           const ByteArray* signSignature,
                                           const ByteArray* kmSignature, const ByteArray* random,
                                           CMP_PROTECTION_ALG_FLAG protection) {
    return own(kCmpIrNotMade, "ir 메시지 생성에 실패하였습니다."_ko, [&] {
        if (caOperCert == nullptr) {
            missing("ir 메시지 생성시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (signSignature == nullptr && kmSignature == nullptr) {
            missing("ir 메시지 생성시 사용자 개인키 서명값이 필요합니다."_ko);
        }
        if (!sign_.publicKey && !km_.publicKey) {
            missing("ir 메시지 생성시 사용자 공개키가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("ir 메시지 생성시 랜덤값이 필요합니다"_ko);
        }
        // The header below names the password-based MAC unconditionally, so another kind of
        // protection has to be refused here; otherwise the message would announce one algorithm
        // and carry another.
        if (protection != CMP_PROTECTION_PBM) {
            kLog.fail<QMPKI::NoSuchAlgorithmException>(
                kUnknownAlgorithm, "ir protection 생성에는 passwordBasedMac만 사용가능합니다."_ko);
        }
        // The identity combines the holder's number with the random value, and `makeVID` derives
        // the VID from the two. Both must be set before that call.
        PKISubjectAltName identity(false);
        identity.setSsn(toNarrow(ssn.isEmpty() ? QString() : simplified(ssn)));
        identity.setRandom(*random);
        QMPKI::VID vid;
        identity.makeVID(&vid, caOperCert->getSignatureAlgorithm());
        RSAPublicKey caKey = rsaKeyOf(*caOperCert);
        // Issuer and serial number identify the CA certificate whose public key encrypts the VID,
        // so that the authority can pick the matching private key. Key and identifier must
        // therefore come from the same certificate.
        const QMPKI::IssuerAndSerialNumber certId(caOperCert->getIssuerNameToPKIName(),
                                                  caOperCert->getSerialNumberToHugeInt());
        const std::unique_ptr<QMPKI::EncryptedVID> encryptedVid(
            identity.makeEncryptedVID(&vid, &caKey, caOperCert->getSignatureAlgorithm(), &certId));
        QMPKI::AlgorithmIdentifier popoAlg;
        // The threshold itself belongs to the SHA-256 side: `algInfo_` equal to `kSha256FromBits`
        // gives SHA-256 with RSA, and one less gives SHA-1. The identifier describes the proofs
        // made earlier, so this rule must stay in step with the way they are signed.
        popoAlg.set_algorithm(algInfo_ >= kSha256FromBits ? kSha256WithRsa : kSha1WithRsa);

        auto ir = std::make_unique<CMPPKIMessage>();
        ir->makeHeader(pvno, sender, recipient, senderKID, transactionId_, clientNonce_,
                       serverNonce_, kPasswordBasedMac);
        // Either key pair may be absent, in which case its signature and public key go in as null.
        // The raw pointers remain owned by the client and by the locals above.
        ir->makeBody4Ir(signSignature, sign_.publicKey.get(), kmSignature, km_.publicKey.get(),
                        encryptedVid.get(), genCert_, &popoAlg, secureToken);
        return ir;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeIssueCertConf(const QString& referenceNumber,
                                                      const QString& authCode) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        requireIssueCodes(referenceNumber, authCode);
        // A null certificate is fine here because the MAC path of `makeCertConf` does not read it.
        auto conf = makeCertConf(PKIXCMP_PVNO_1999, "", "", toNarrow(simplified(referenceNumber)),
                                 nullptr, CMP_PROTECTION_PBM);
        conf->makeProtection(simplified(authCode), nullptr);
        return conf;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeUpdateGenm(const X509Certificate* oldCert,
                                                   RSAPrivateKey* key, RSAPublicKey* publicKey) {
    return own(
        kCmpGenmNotMade, "인증서 갱신 gemn 메시지 생성에 실패하였습니다."_ko,
        [&] {
            if (oldCert == nullptr) {
                missing("인증서 갱신시 기존 인증서가 필요합니다."_ko);
            }
            // The old certificate plays three parts: its subject is the sender, its serial number
            // the key id, and its key signs. `key` and `publicKey` must therefore be the pair that
            // belongs to `oldCert`.
            auto genm = makeGenm(PKIXCMP_PVNO_1999, subjectOf(*oldCert), "", oldCert,
                                 serialOctetsOf(*oldCert), CMP_PROTECTION_SIGNATURE);
            // `oldSignId_` goes with the old certificate. The new key cannot sign yet, as no
            // certificate vouches for it until the update is done.
            protectBySignature(*this, *genm, *oldCert, key, publicKey, oldSignId_);
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeKur(const X509Certificate* oldCert, RSAPrivateKey* key,
                                            RSAPublicKey* publicKey, const ByteArray* random) {
    return own(kCmpKurNotMade, "kur 메시지 생성에 실패하였습니다."_ko, [&] {
        if (oldCert == nullptr) {
            missing("인증서 갱신시 사용자 인증서가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("인증서 갱신시 랜덤값이 필요합니다."_ko);
        }
        // Same rule as for an ir: each requested kind needs its new key pair before proofs of
        // possession can be made.
        if ((certifiesSign(genCert_) && !sign_.publicKey) ||
            (certifiesKm(genCert_) && !km_.publicKey)) {
            missing("KUR 메시지 생성 전에 키가 먼저 생성되어야 합니다."_ko);
        }
        ByteArray signSignature;
        ByteArray kmSignature;
        QMPKI::AlgorithmIdentifier popoAlg;
        proofsOfPossession(signSignature, kmSignature, &popoAlg);
        auto kur = makeKur(PKIXCMP_PVNO_1999, subjectOf(*oldCert), "", serialOctetsOf(*oldCert),
                           unlessEmpty(signSignature), unlessEmpty(kmSignature), random);
        // Two sets of keys meet in a kur: the new ones prove possession inside the body, while the
        // old one signs the message as a whole. Swapping them would leave the authority with a
        // signature it cannot check against the old certificate.
        protectBySignature(*this, *kur, *oldCert, key, publicKey, oldSignId_);
        return kur;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeKur(PKIXCMP_PVNO pvno, const QString& sender,
                                            const QString& recipient, const ByteArray& senderKID,
                                            const ByteArray* signSignature,
                                            const ByteArray* kmSignature, const ByteArray* random) {
    return own(kCmpKurNotMade, "kur 메시지 생성에 실패하였습니다."_ko, [&] {
        // One old certificate is enough at this point; whether it is the one needed is settled
        // when `reference` is chosen below.
        if (!oldSign_.certificate && !oldKm_.certificate) {
            missing("kur 메시지 생성시 갱신 전 사용자 인증서가 필요합니다."_ko);
        }
        if (signSignature == nullptr && kmSignature == nullptr) {
            missing("kur 메시지 생성시 새로운 사용자 개인키 서명값이 필요합니다."_ko);
        }
        if (!sign_.publicKey && !km_.publicKey) {
            missing("kur 메시지 생성시 새로운 사용자 공개키가 필요합니다."_ko);
        }
        if (!caOperCert_) {
            missing("kur 메시지 생성시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("kur 메시지 생성시 새로운 사용자 개인키의 랜덤값이 필요합니다."_ko);
        }
        // Picks the old certificate whose algorithm the header names. With `CMP_GEN_KM` and only
        // `oldSign_` loaded, the earlier test passes but `reference` is null and the request stops
        // here. The shorter overload signs with `oldCert`, so that certificate must use the same
        // signature algorithm as `reference`.
        const X509Certificate* reference =
            genCert_ == CMP_GEN_KM ? oldKm_.certificate.get() : oldSign_.certificate.get();
        if (reference == nullptr) {
            missing("protection을 서명값으로 생성하기 위해서는 인증서가 필요합니다."_ko);
        }
        QMPKI::AlgorithmIdentifier popoAlg;
        popoAlg.set_algorithm(algInfo_ >= kSha256FromBits ? kSha256WithRsa : kSha1WithRsa);
        const OssEncOID protectionAlg = signatureOidOfName(*reference);

        PKISubjectAltName identity(false);
        identity.setRandom(*random);
        const OssEncOID caSignature = caOperCert_->getSignatureAlgorithmOID();
        // Derives the digest from the CA's signature algorithm, since the VID has to name a hash
        // and not a signature scheme. Null means the algorithm has no known hash.
        const OssEncOID* hash = Util::getHashAlgorithm(&caSignature);
        if (hash == nullptr) {
            kLog.fail<QMPKI::NoSuchAlgorithmException>(
                kUnknownAlgorithm, "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                caOperCert_->getSignatureAlgorithm());
        }
        // An update has no holder's number to hash, so the VID carries the algorithm with an empty
        // value. What reaches the authority is the random value set in `identity`.
        const QMPKI::VID vid(withNullParameters(*hash), OssString());
        RSAPublicKey caKey = rsaKeyOf(*caOperCert_);
        const QMPKI::IssuerAndSerialNumber certId(caOperCert_->getIssuerNameToPKIName(),
                                                  caOperCert_->getSerialNumberToHugeInt());
        const std::unique_ptr<QMPKI::EncryptedVID> encryptedVid(
            identity.makeEncryptedVID(&vid, &caKey, caOperCert_->getSignatureAlgorithm(), &certId));

        auto kur = std::make_unique<CMPPKIMessage>();
        // The nonces are those of the preceding genm exchange, while the transaction id is passed
        // empty, unlike in an ir.
        kur->makeHeader(pvno, sender, recipient, senderKID, "", clientNonce_, serverNonce_,
                        protectionAlg);
        kur->makeBody4Kur(oldSign_.certificate.get(), signSignature, sign_.publicKey.get(),
                          oldKm_.certificate.get(), kmSignature, km_.publicKey.get(),
                          encryptedVid.get(), genCert_, &popoAlg, secureToken);
        return kur;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeUpdateCertConf(const X509Certificate* newCert,
                                                       RSAPrivateKey* key,
                                                       RSAPublicKey* publicKey) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        if (newCert == nullptr) {
            missing("인증서 갱신시 사용자 인증서가 필요합니다."_ko);
        }
        // From here the new certificate takes over as sender, key id and signer, with `signId_` in
        // place of `oldSignId_`. `key` must be the new private key, so this can run only once the
        // new certificate has been received.
        auto conf = makeCertConf(PKIXCMP_PVNO_1999, subjectOf(*newCert), "",
                                 serialOctetsOf(*newCert), newCert, CMP_PROTECTION_SIGNATURE);
        protectBySignature(*this, *conf, *newCert, key, publicKey, signId_);
        return conf;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeRr(const X509Certificate* signCert,
                                           const X509Certificate* kmCert, RSAPrivateKey* key,
                                           RSAPublicKey* publicKey,
                                           PKIXCMP_REVOCATION_REASON reason) {
    return own(kCmpRrNotMade, "rr 메시지 생성에 실패하였습니다."_ko, [&] {
        // The arguments say which kinds to revoke, but the signer is the client's own loaded
        // certificate of that kind. The signing one wins if both qualify; with `signCert` null and
        // `km_.certificate` loaded, a given `kmCert` selects the latter.
        const X509Certificate* reference =
            signCert != nullptr && sign_.certificate ? sign_.certificate.get()
            : kmCert != nullptr && km_.certificate   ? km_.certificate.get()
                                                     : nullptr;
        if (reference == nullptr) {
            missing("인증서 폐지시 기존 인증서가 필요합니다."_ko);
        }
        auto rr = makeRr(PKIXCMP_PVNO_1999, subjectOf(*reference), "", signCert, kmCert, reason);
        protectBySignature(*this, *rr, *reference, key, publicKey, signId_);
        return rr;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeRr(PKIXCMP_PVNO pvno, const QString& sender,
                                           const QString& recipient,
                                           const X509Certificate* signCert,
                                           const X509Certificate* kmCert,
                                           PKIXCMP_REVOCATION_REASON reason) {
    return own(kCmpRrNotMade, "rr 메시지 생성에 실패하였습니다."_ko, [&] {
        // One certificate suffices to identify the sender, with the signing one preferred, yet
        // both go into the body so that one request can revoke the pair.
        const X509Certificate* reference = signCert != nullptr ? signCert : kmCert;
        if (reference == nullptr) {
            missing("rr 메시지 생성시 사용자 인증서가 필요합니다."_ko);
        }
        auto rr = std::make_unique<CMPPKIMessage>();
        rr->makeHeader(pvno, sender, recipient, serialOctetsOf(*reference), transactionId_,
                       clientNonce_, serverNonce_, signatureOidOfName(*reference));
        rr->makeBody4Rr(signCert, kmCert, reason);
        // A revocation has no genm before it, so the rr records its own sender nonce, which is
        // what the answer can be matched against.
        clientNonce_ = rr->getSenderNonce();
        return rr;
    });
}
