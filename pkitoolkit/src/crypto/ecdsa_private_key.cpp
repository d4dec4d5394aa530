/*
 * Keeps an ECDSA private key in two forms: info_, the PKCS #8 structure behind DER input and
 * output, and record_, the curve and secret number that the cryptographic module works with.
 * decode and setECDomainAndPrvKeyString build a structure and pass it to setInfo, which derives
 * the record through toRaw; fromRaw goes the other way. The getters read info_, so a change to the
 * record shows in them only after fromRaw. option_ steers the conversion of the domain in both
 * directions.
 */
#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/ec_domain.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/module_call.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"ECDSAPrivateKey"};

// The result carries no attributes. The key bytes go in as they are and must be the DER of an
// ECPrivateKey, because keyIn decodes them again.
QMPKI::ASN1PrivateKeyInfo infoOf(const ByteArray& domain, const ByteArray& key) {
    return {
        QMPKI::PKCS8_Version_values::v1, {QMPKI::oid::id_ecPublicKey, OssOpen(domain)}, key.view()};
}

// The view borrows from the structure, which must outlive it. Absent parameters give an empty view
// rather than a failure.
platform::ByteView domainIn(const QMPKI::ASN1PrivateKeyInfo& info) {
    const OssOpen* parameters = info.get_privateKeyAlgorithm().get_parameters();
    return parameters != nullptr ? parameters->encoded() : platform::ByteView();
}

// PKCS #8 wraps a second DER structure in its octet string; this decodes that inner one afresh on
// each call.
QMPKI::ECPrivateKey keyIn(const QMPKI::ASN1PrivateKeyInfo& info) {
    return decodeDer<QMPKI::ECPrivateKey_PDU>(kLog, info.get_privateKey().bytes());
}

template <class... Args>
void appendText(ByteArray& text, const char* format, const Args&... args) {
    text += platform::printfFormat(format, args...).c_str();
}

void appendField(ByteArray& text, const QMPKI::FieldID& field) {
    appendText(text, "\tFieldID=%s\n", field.get_fieldType().getDotValNotation());
    if (const auto* prime = field.get_parameters().decoded<QMPKI::Prime_p_PDU>()) {
        appendHexLine(text, "\tFieldType=Prime-p\n\t\t", prime->bytes());
    }
    const auto* binary = field.get_parameters().decoded<QMPKI::Characteristic_two_PDU>();
    // Only parameters that decode as Characteristic_two go on from here; a prime field has had its
    // line written above and ends at this return.
    if (binary == nullptr) {
        return;
    }
    appendText(text, "\tFieldType=Characteristic_two\n\t\tm=%d\n", binary->get_m());
    appendHexLine(text, "\t\tbasis=", ByteArray(&binary->get_basis()));
    text += "\t\tparameters=";
    if (const auto* basis = binary->get_parameters().decoded<QMPKI::Pentanomial_PDU>()) {
        appendText(text, "Pentanomial\n\t\t\tK1=%d\n\t\t\tK2=%d\n\t\t\tK3=%d", basis->get_k1(),
                   basis->get_k2(), basis->get_k3());
    } else if (const int* exponent = binary->get_parameters().decoded<QMPKI::Trinomial_PDU>()) {
        appendText(text, "Trinomial=%d", *exponent);
    }
    // Ends the line for both kinds of basis; if neither type decodes, the text after "parameters="
    // stays blank.
    text += "\n";
}

void appendDomain(ByteArray& text, const QMPKI::SpecifiedECDomain& domain) {
    appendText(text, "EcPublicKeyType=SpecifiedECDomain\n\tVersion=%d\n", domain.get_version());
    appendField(text, domain.get_fieldID());
    appendHexLine(text, "\tCurve A=", domain.get_curve().get_a().bytes());
    appendHexLine(text, "\tCurve B=", domain.get_curve().get_b().bytes());
    appendHexLine(text, "\tbase=", domain.get_base().bytes());
    appendHexLine(text, "\torder=", domain.get_order().bytes());
    // Cofactor and hash are optional in the structure, so their absence is written out as NULL
    // instead of dropping the line.
    if (const OssHugeInt* cofactor = domain.get_cofactor()) {
        appendHexLine(text, "\tcofactor=", cofactor->bytes());
    } else {
        text += "\tcofactor=NULL\n";
    }
    if (const auto* digest = domain.get_hash()) {
        appendHexLine(text, "\thash=", ByteArray(&digest->get_algorithm()));
    } else {
        text += "\thash=NULL\n";
    }
}

}  // namespace

ECDSAPrivateKey::ECDSAPrivateKey() : PrivateKey(kLog) {}

const char* ECDSAPrivateKey::toString() {
    // Without a domain there is nothing to decode below. This return leaves text_ alone, so the
    // result of an earlier call stays valid.
    if (domainIn(info_).empty()) {
        kLog.debug("EC PublicKey Param이 NULL입니다. : return NULL"_ko);
        return "";
    }
    // The text is built in a member because the returned pointer must outlive the call; the next
    // full call overwrites it.
    text_ = getAlgorithm();
    appendHexLine(text_, "\n\tRandom=", random_);
    appendText(text_, "ECDSAPrivateKey Key Info\nVersion=%d\nPrivAlgorithm=%s\n",
               info_.get_version(),
               info_.get_privateKeyAlgorithm().get_algorithm().getDotValNotation());
    const auto domain = decodeDer<QMPKI::EcPublicKeyType_PARMS_PDU>(kLog, domainIn(info_));
    // A domain is written either in full or by its OID; if it is neither, no line about it
    // appears.
    if (const auto* specified = domain.get_specified()) {
        appendDomain(text_, *specified);
    } else if (const OssEncOID* name = domain.get_named()) {
        appendText(text_, "EcPublicKeyType=named\n\t%s\n", name->getDotValNotation());
    }
    const QMPKI::ECPrivateKey key = keyIn(info_);
    appendText(text_, "privateKey=\n\tVersion=%d\n", key.get_version());
    appendHexLine(text_, "\tprivateKey=", key.get_privateKey().bytes());
    return text_.c_str();
}

void ECDSAPrivateKey::decode(const ByteArray& der) {
    setInfo(decodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, der));
}

void ECDSAPrivateKey::encode(ByteArray* out) const {
    requireArgument(out);
    *out = encodeDer<QMPKI::ASN1PrivateKeyInfo_PDU>(kLog, info_, Coding::Unconstrained);
}

void ECDSAPrivateKey::getPrivateKeyInfo(ByteArray* out) const {
    requireArgument(out);
    // The check for null stands outside, so that only a failure of encode itself is reported as an
    // encoding exception.
    withFailure<QMPKI::ASN1EncodingException>(kLog, kDecodingFailed, "%s", [&] { encode(out); });
}

// The key comes out as the DER of the whole ECPrivateKey, the form that the setter below takes.
// For the bare number use getPrivateKeyString.
void ECDSAPrivateKey::getECDomainAndPrvKeyString(ByteArray* domainOut, ByteArray* keyOut) const {
    requireArgument(domainOut);
    requireArgument(keyOut);
    domainOut->assign(domainIn(info_));
    keyOut->assign(info_.get_privateKey().bytes());
}

void ECDSAPrivateKey::setECDomainAndPrvKeyString(const ByteArray* domain, const ByteArray* key) {
    requireArgument(domain);
    requireArgument(key);
    QMPKI::ASN1PrivateKeyInfo info = infoOf(*domain, *key);
    // infoOf starts without attributes, so those of the present key are carried over here;
    // otherwise a new domain or key would drop them.
    if (const auto* attributes = info_.get_attributes()) {
        info.set_attributes(*attributes);
    }
    setInfo(info);
}

void ECDSAPrivateKey::getPrivateKeyString(ByteArray* out) const {
    requireArgument(out);
    // The decoded structure is a temporary that lives to the end of this statement, long enough
    // for its bytes to be copied.
    out->assign(keyIn(info_).get_privateKey().bytes());
}

// Null goes back to the default option. Neither form is rebuilt here; the option counts from the
// next toRaw or fromRaw.
void ECDSAPrivateKey::setECOption(const ECDSAOption* option) {
    option_ = option != nullptr ? std::optional(*option) : std::nullopt;
}

void ECDSAPrivateKey::toRaw() {
    ECDSAOption option = option_.value_or(ECDSAOption());
    // The record is filled in a local, and the members change only after both the domain and the
    // key have been decoded.
    Wiped<_KeyECDSAPrv> record;
    setDomain(*record, decodeDomain(kLog, domainIn(info_), option));
    loadNumber(record->d, keyIn(info_).get_privateKey().bytes());
    record_ = record;
    // Kept so that a later fromRaw encodes the domain with the option that this decoding ended
    // with.
    option_ = option;
}

void ECDSAPrivateKey::fromRaw() {
    const ByteArray domain =
        encodeDomain(kLog, domainOf(*record_), option_.value_or(ECDSAOption()));
    // The width of the private number follows from the bit length of the order n, not from the
    // field size, since the number lies below n.
    const auto orderBits = static_cast<int>(CALL_MODULE(kLog, kBitLength, &record_->curve.n));
    const QMPKI::ECPrivateKey key(QMPKI::ECPrivateKey::ecPrivkeyVer1,
                                  fieldElement(record_->d, orderBits));
    info_ = infoOf(domain, encodeDer<QMPKI::ECPrivateKey_PDU>(kLog, key));
    // Must come after the assignment, which replaces the whole structure, old attributes included.
    makeRandom(&info_);
}

// Works on a copy and assigns it at the end. If parsing the random number or deriving the record
// throws, this key keeps its old structure, record and option together.
void ECDSAPrivateKey::setInfo(const QMPKI::ASN1PrivateKeyInfo& info) {
    ECDSAPrivateKey changed(*this);
    changed.info_ = info;
    changed.parseRandom(&info);
    changed.toRaw();
    *this = changed;
}
