/*
 * Obtains a revocation list from a cache file or an LDAP directory and writes the result to the
 * cache. The constructor splits the URL and derives the file's name from the DN; `fetch` tries
 * that file first and searches the directory only when it yields no current list. Both steps write
 * to the caller's `der`, so an expired list read from the file stays there as a fallback.
 */
#include "pkitoolkit/src/x509/crl_source.h"

#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/lib_ldap.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/crl.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

namespace pkitoolkit {
namespace {

constinit const Logger kLog{"X509Certificate"};

// A list whose next update equals the present moment already counts as expired.
bool isCurrent(const X509CRL& crl) {
    QMPKI::DateTime nextUpdate;
    QMPKI::DateTime now;
    crl.getNextUpdate(&nextUpdate);
    now.getCurrentTime();
    return nextUpdate > now;
}

}  // namespace

CrlSource::CrlSource(const std::string& url, Attribute attribute, const char* cacheFolder)
    : attribute_(attribute) {
    QString scheme;
    QString host;
    QString dn;
    QString query;
    Util::parsingLDAPUrl(url.c_str(), &scheme, &host, &port_, &dn, &query);
    host_ = host.toStdString();
    dn_ = toNarrow(dn).text();
    // If any of these tests fails, `cacheFile_` stays empty, which turns loading, saving and
    // discarding into no-ops.
    if (cacheFolder != nullptr && *cacheFolder != '\0' && isFitAsFileName(dn_)) {
        cacheFile_ = std::string(cacheFolder) + "/" + dn_ + ".crl";
    }
}

void CrlSource::fetch(X509CRL* crl, ByteArray& der) const {
    // Bytes left from an earlier use would otherwise pass the emptiness test below as a fetched
    // list.
    der.clear();
    if (loadCurrentFromCache(crl, der)) {
        return;
    }
    searchDirectory(der);
    if (der.isEmpty()) {
        kLog.fail<QMPKI::LDAPException>(kDirectorySearchFailed,
                                        "LDAP서버에서 CRL을 가져오는데 실패하였습니다."_ko);
    }
    // Decoding comes before saving, so an exception from `decode` keeps the new bytes out of the
    // cache.
    if (crl != nullptr) {
        crl->decode(der);
    }
    if (!cacheFile_.empty()) {
        FileUtil::makepath(cacheFile_.c_str(), true);
        FileUtil::save(cacheFile_.c_str(), der, true);
    }
}

void CrlSource::discardCached() const {
    if (!cacheFile_.empty()) {
        FileUtil::remove(cacheFile_.c_str());
    }
}

bool CrlSource::loadCurrentFromCache(X509CRL* crl, ByteArray& der) const {
    if (cacheFile_.empty()) {
        return false;
    }
    try {
        FileUtil::load(cacheFile_.c_str(), &der);
        // Without an object to decode into, the expiry date cannot be read, so the directory is
        // asked as well.
        if (crl == nullptr) {
            return false;
        }
        crl->decode(der);
        return isCurrent(*crl);
    } catch (const QMPKI::FileNotFoundException& failure) {
        kLog.debug(failure.what());
        return false;
    } catch (const QMPKI::PKIException&) {
        // The file goes before the exception travels on; otherwise each later fetch would stumble
        // over it again.
        discardCached();
        throw;
    }
}

void CrlSource::searchDirectory(ByteArray& der) const {
    CLibLdap directory;
    directory.connect(host_.c_str(), port_);
    if (attribute_ == Attribute::Arl) {
        directory.searchARL(dn_.c_str(), &der, 0);
    } else {
        directory.searchCRL(dn_.c_str(), &der, 0);
    }
}

}  // namespace pkitoolkit
