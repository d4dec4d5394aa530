#include "pkitoolkit/src/toolkit_main.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/asn1/runtime/errors.h"
#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/key_generator.h"
#include "pkitoolkit/src/crypto/key_pair_generator.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/log/log_wrapper.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/http_pki.h"
#include "pkitoolkit/src/util/split.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "platform/code_page.h"
#include "platform/paths.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"PKIToolKitMain"};

constexpr unsigned kDownloadSeconds = 60;

struct State {
    std::recursive_mutex lock;
    std::atomic<bool> arlValidation = true;
    std::atomic<bool> anyPolicyAllowed = false;
    std::atomic<int> utcOffsetHours = 9;
    std::string cacheFolder;

    // Under the lock.
    bool initialized = false;
    std::map<std::string, std::set<std::string>> policiesByRoot;
};

// Never destroyed, since the toolkit is stopped while the library's statics are being destroyed.
State& state() {
    static auto* const instance = new State;
    return *instance;
}

void configureLog(int level, const std::string& file, int maxFileSize, int backupCount) {
    LogWrapper& wrapper = *LogWrapper::instance();
    wrapper.setLogLevel(level);
    if (!file.empty()) {
        wrapper.setRollingFile(file, maxFileSize, backupCount);
    }
    wrapper.disableAll();
}

void startCryptoModule() {
    // The non-approved mode has no gate, so a module that failed its self-tests must not reach it.
    if (TALVE_Initialize() != CRYPT_OK) {
        kLog.fail<QMPKI::PKIException>(kToolkitNotStarted, "툴킷 초기화에 실패하였습니다."_ko);
    }
    SetModuleOperateMode_NonAPPROVED();
}

void buildRegistries() {
    MessageDigest::_Initialize();
    Cipher::_Initialize();
    KeyGenerator::_Initialize();
    KeyPairGenerator::_Initialize();
    Signature::_Initialize();
}

void freeRegistries() {
    MessageDigest::_Finalize();
    Cipher::_Finalize();
    KeyGenerator::_Finalize();
    KeyPairGenerator::_Finalize();
    Signature::_Finalize();
}

std::string dataFile(const char* relativePath) {
    return platform::pathText(platform::dataFolder()) + relativePath;
}

bool loadInstalledBundle() {
    try {
        CAList::load(dataFile("\\Quillmark\\Certs\\sha2cacerts.ber").c_str());
        return true;
    } catch (const std::exception& failure) {
        kLog.fatal(failure.what());
        return false;
    }
}

void downloadBundle(const char* url, const std::string& path) {
    FileUtil::makepath(path.c_str(), true);
    HttpPki client;
    client.setTimeout(kDownloadSeconds);
    if (!client.downloadFile(url, path.c_str())) {
        kLog.fail<QMPKI::PKIException>(
            kCaInfoMissing,
            "CAInfo 파일을 ('%s')에서 다운받아서 ('%s')에 저장하는데 실패하였습니다. 사유:%s\n"_ko,
            url, path, client.getErrorInfo());
    }
}

}  // namespace

int PKIToolKitMain::Initialize(bool force, int logLevel, const std::string& logFile,
                               int maxLogFileSize, int logBackupCount) {
    configureLog(logLevel, logFile, maxLogFileSize, logBackupCount);
    const ToolkitLock lock(kLog);
    if (state().initialized && !force) {
        kLog.debug("\t이미 초기화 되어있습니다 : return TRUE"_ko);
        return 1;
    }
    startCryptoModule();
    state().policiesByRoot.clear();
    asn1_set_error_handling(QMPKI::throw_error, true);
    buildRegistries();
    state().initialized = true;
    return 1;
}

int PKIToolKitMain::Finalize() {
    const ToolkitLock lock(kLog);
    freeRegistries();
    CAList::_Finalize();
    state().policiesByRoot.clear();
    state().initialized = false;
    return 1;
}

void PKIToolKitMain::setARLValidation(bool on) {
    state().arlValidation = on;
}

bool PKIToolKitMain::isARLValidation() {
    return state().arlValidation;
}

void PKIToolKitMain::setAllowAnyPolcies(bool on) {
    state().anyPolicyAllowed = on;
}

void PKIToolKitMain::setCacheDir(const char* folder) {
    if (folder != nullptr) {
        state().cacheFolder = folder;
    }
}

const char* PKIToolKitMain::getCacheDir() {
    return state().cacheFolder.empty() ? nullptr : state().cacheFolder.c_str();
}

void PKIToolKitMain::setUTCTimeDiff(int hours) {
    state().utcOffsetHours = hours;
}

int PKIToolKitMain::getUTCTimeDiff() {
    return state().utcOffsetHours;
}

void PKIToolKitMain::setInitialPolicies(const char* rootDn, const char* policies,
                                        char fieldSeparator, char entrySeparator) {
    if (rootDn == nullptr) {
        return;
    }
    // The names take part in no decision, so only the identifiers are kept.
    std::set<std::string> identifiers;
    for (const auto& entry : nonEmptyParts(policies != nullptr ? policies : "", entrySeparator)) {
        auto fields = nonEmptyParts(entry, fieldSeparator);
        if (!fields.empty()) {
            std::ranges::replace(fields.front(), ' ', '.');
            identifiers.insert(fields.front());
        }
    }
    const ToolkitLock lock(kLog);
    state().policiesByRoot[rootDn] = std::move(identifiers);
}

bool PKIToolKitMain::hasInitialPolicies(const char* issuerDn, const char* policy) {
    if (state().anyPolicyAllowed) {
        return true;
    }
    const ToolkitLock lock(kLog);
    const QMPKI::X509Certificate* root = CAList::getRootCACertificate(issuerDn);
    if (root == nullptr) {
        kLog.fail<QMPKI::PKIException>(kCaInfoMissing,
                                       "최상위 인증기관 정보를 찾을수가 없습니다. 최상위 DN=%s"_ko,
                                       issuerDn != nullptr ? issuerDn : "");
    }
    const auto allowed = state().policiesByRoot.find(root->getSubjectDN());
    return policy != nullptr && allowed != state().policiesByRoot.end() &&
           allowed->second.contains(policy);
}

void PKIToolKitMain::CAChainInitialize(const char* base64) {
    const ToolkitLock lock(kLog);
    withPlainFailure(kLog, [&] { CAList::loadFromMemory(base64); });
}

void PKIToolKitMain::CAChainInitialize(const char* path, const char* url) {
    SetModuleOperateMode_NonAPPROVED();
    const ToolkitLock lock(kLog);
    if (path == nullptr && loadInstalledBundle()) {
        return;
    }
    const std::string file = path != nullptr ? path : dataFile("\\Quillmark\\sha2cacerts.ber");
    try {
        CAList::load(file.c_str());
    } catch (const QMPKI::FileNotFoundException&) {
        if (url == nullptr) {
            throw;
        }
        downloadBundle(url, file);
    } catch (const std::exception&) {
        throw std::exception();
    }
}

void PKIToolKitMain::MutexLock() {
    state().lock.lock();
}

void PKIToolKitMain::MutexUnLock() {
    state().lock.unlock();
}

void PKIToolKitMain::Sleep(long milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ToolkitLock::ToolkitLock(const Logger& log, Site site) : log_(log), site_(site) {
    log_.info("BEGIN_CRITICAL_SECTION", site_);
    PKIToolKitMain::MutexLock();
}

ToolkitLock::~ToolkitLock() {
    PKIToolKitMain::MutexUnLock();
    log_.info("END_CRITICAL_SECTION", site_);
}
