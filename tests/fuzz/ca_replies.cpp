// What CAs, directories, responders and time-stamp servers send. The input is a DER SEQUENCE of a
// certificate and one reply, which every reader is given.

#include "keystead/kit/certification_path.h"
#include "keystead/kit/cmp/bodies.h"
#include "keystead/kit/cmp/environment.h"
#include "keystead/kit/cmp/session.h"
#include "keystead/kit/locations.h"
#include "keystead/kit/ocsp.h"
#include "keystead/kit/time_stamp.h"
#include "keystead/kit/trust_list.h"

namespace {

using namespace keystead::kit;

void readCertificate(const Certificate& certificate) {
    succeeds([&] { accessLocation(certificate, oids::kOcsp); });
    succeeds([&] { ocsp::CertId::of(certificate); });
    succeeds([&] { std::ignore = CertificationPath(certificate, {}, 0).validate({}); });
    // A certificate without the extension passes an empty view. This call has no succeeds of its
    // own, so what it throws leaves the function for the one around the entry point's steps; keep
    // it last, or the steps after it would be skipped.
    DistributionPoints::decode(
        certificate.extension(oids::kCrlDistributionPoints).value_or(ByteView()), certificate);
}

// Every reader gets the same bytes whatever kind of reply they are, each in its own succeeds, so
// that one reader's refusal doesn't keep the next from running.
void readReply(const Certificate& certificate, const ByteString& reply) {
    succeeds([&] { cmp::Session("1", "2").readReply(cmp::BodyType::Genp, reply); });
    succeeds([&] { cmp::CaEnvironment::parse(reply.text()); });
    succeeds([&] { cmp::readCertified(reply); });
    succeeds([&] { cmp::readRecovered(reply); });
    succeeds([&] { cmp::readRevoked(reply); });
    succeeds([&] { RevocationList(reply, certificate).find(certificate); });
    succeeds([&] { TrustList::decode(reply, certificate); });
    succeeds([&] { ocsp::Response::decode(reply, &certificate); });
    succeeds([&] { tsp::Response::decode(reply); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    succeeds([&] {
        const auto fields = der::readFields({data, size}, 2, 2);
        const Certificate certificate(fields[0]);
        // Goes before readCertificate, whose last step may throw past the rest of this block.
        readReply(certificate, fields[1]);
        readCertificate(certificate);
    });
    return 0;
}
