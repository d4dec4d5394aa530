#include "keystead/kit/locations.h"

#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/names.h"

namespace keystead::kit {
namespace {

std::string urlOf(const GENERAL_NAME* name) {
    return std::string(platform::asText(asn1::view(name->d.uniformResourceIdentifier)));
}

// A name relative to the list's issuer becomes a directory name below the issuer's (RFC 5280,
// 4.2.1.13 and 5.2.5). True when the point is named at all.
bool addLocations(std::vector<std::string>& locations, DIST_POINT_NAME* point,
                  const X509_NAME* issuer) {
    constexpr int kFullName = 0;
    if (!point) {
        return false;
    }
    if (point->type != kFullName) {
        require(issuer != nullptr && DIST_POINT_set_dpname(point, issuer) == 1 && point->dpname,
                "the relative name of a distribution point cannot be resolved");
        locations.push_back(dnText(point->dpname));
        return true;
    }
    const auto names = asn1::elements<GENERAL_NAME>(point->name.fullname);
    for (const auto* name : names) {
        if (name->type == GEN_URI) {
            locations.push_back(urlOf(name));
        } else if (name->type == GEN_DIRNAME) {
            locations.push_back(dnText(name->d.directoryName));
        }
    }
    return !names.empty();
}

const X509_NAME* firstDirectoryName(const GENERAL_NAMES* names) {
    for (const auto* name : asn1::elements<GENERAL_NAME>(names)) {
        if (name->type == GEN_DIRNAME) {
            return name->d.directoryName;
        }
    }
    return nullptr;
}

void addPoint(DistributionPoints& points, DIST_POINT& point, const X509_NAME* certificateIssuer) {
    const X509_NAME* listIssuer = firstDirectoryName(point.CRLissuer);
    if (listIssuer && points.crlIssuer.empty()) {
        points.crlIssuer = dnText(listIssuer);
    }
    if (point.distpoint) {
        addLocations(points.locations, point.distpoint,
                     listIssuer ? listIssuer : certificateIssuer);
    } else if (listIssuer) {
        // Without a name the list lies in the entry of its issuer.
        points.locations.push_back(dnText(listIssuer));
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

DistributionPoints DistributionPoints::decode(ByteView extensionValue,
                                              const Certificate& certificate) {
    const auto decoded =
        asn1::decode<CRL_DIST_POINTS>(ASN1_ITEM_rptr(CRL_DIST_POINTS), extensionValue);
    DistributionPoints points;
    for (auto* point : asn1::elements<DIST_POINT>(decoded.get())) {
        addPoint(points, *point, X509_get_issuer_name(certificate.native()));
    }
    return points;
}

IssuingPoint IssuingPoint::decode(ByteView extensionValue, const X509_NAME* listIssuer) {
    const auto decoded =
        asn1::decode<ISSUING_DIST_POINT>(ASN1_ITEM_rptr(ISSUING_DIST_POINT), extensionValue);
    IssuingPoint point;
    point.namesPoint = addLocations(point.locations, decoded->distpoint, listIssuer);
    point.coversUsers = decoded->onlyCA <= 0 && decoded->onlyattr <= 0;
    point.coversCas = decoded->onlyuser <= 0 && decoded->onlyattr <= 0;
    point.indirect = decoded->indirectCRL > 0;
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
