#include "keystead/kit/locations.h"

#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/names.h"

namespace keystead::kit {
namespace {

std::string urlOf(const GENERAL_NAME* name) {
    return std::string(platform::asText(asn1::view(name->d.uniformResourceIdentifier)));
}

void addLocations(std::vector<std::string>& locations, const DIST_POINT_NAME* point) {
    constexpr int kFullName = 0;
    if (!point || point->type != kFullName) {
        return;
    }
    for (const auto* name : asn1::elements<GENERAL_NAME>(point->name.fullname)) {
        if (name->type == GEN_URI) {
            locations.push_back(urlOf(name));
        } else if (name->type == GEN_DIRNAME) {
            locations.push_back(dnText(name->d.directoryName));
        }
    }
}

void addPoint(DistributionPoints& points, const DIST_POINT& point) {
    addLocations(points.locations, point.distpoint);
    for (const auto* name : asn1::elements<GENERAL_NAME>(point.CRLissuer)) {
        if (name->type == GEN_DIRNAME && points.crlIssuer.empty()) {
            points.crlIssuer = dnText(name->d.directoryName);
        }
    }
}

}  // namespace

std::string accessLocation(const Certificate& certificate, Oid method) {
    const auto extension = certificate.extension(oids::kAuthorityInfoAccess);
    if (!extension) {
        return {};
    }
    const auto descriptions =
        asn1::decode<AUTHORITY_INFO_ACCESS>(ASN1_ITEM_rptr(AUTHORITY_INFO_ACCESS), *extension);
    std::string url;
    for (const auto* description : asn1::elements<ACCESS_DESCRIPTION>(descriptions.get())) {
        if (description->location->type == GEN_URI && asn1::oidOf(description->method) == method) {
            url = urlOf(description->location);
        }
    }
    return url;
}

DistributionPoints DistributionPoints::decode(ByteView extensionValue) {
    const auto decoded =
        asn1::decode<CRL_DIST_POINTS>(ASN1_ITEM_rptr(CRL_DIST_POINTS), extensionValue);
    DistributionPoints points;
    for (const auto* point : asn1::elements<DIST_POINT>(decoded.get())) {
        addPoint(points, *point);
    }
    return points;
}

IssuingPoint IssuingPoint::decode(ByteView extensionValue) {
    const auto decoded =
        asn1::decode<ISSUING_DIST_POINT>(ASN1_ITEM_rptr(ISSUING_DIST_POINT), extensionValue);
    IssuingPoint point;
    addLocations(point.locations, decoded->distpoint);
    point.coversUsers = decoded->onlyCA <= 0 && decoded->onlyattr <= 0;
    point.coversCas = decoded->onlyuser <= 0 && decoded->onlyattr <= 0;
    if (const ASN1_BIT_STRING* reasons = decoded->onlysomereasons; reasons != nullptr) {
        constexpr int kKeyCompromise = 1;
        constexpr int kAaCompromise = 8;
        for (int bit = kKeyCompromise; bit <= kAaCompromise; ++bit) {
            point.coversEveryReason =
                point.coversEveryReason && ASN1_BIT_STRING_get_bit(reasons, bit) == 1;
        }
    }
    return point;
}

}  // namespace keystead::kit
