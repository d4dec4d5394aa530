#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "agent/modules/object_base.h"
#include "agent/modules/toolkit/toolkit_wrapper.h"

namespace jxobject {

/// Makes the component forget the key, the selection and the products when the operation ends.
class ClearMemoryGuard {
public:
    explicit ClearMemoryGuard(QMToolkitObjectWraper& toolkit, bool armed = false)
        : toolkit_(&toolkit), armed_(armed) {}
    ClearMemoryGuard(const ClearMemoryGuard&) = delete;
    ClearMemoryGuard& operator=(const ClearMemoryGuard&) = delete;
    ~ClearMemoryGuard();

    void arm() { armed_ = true; }

private:
    QMToolkitObjectWraper* toolkit_;
    bool armed_;
};

/// What the command handlers of the module "QMToolkit" share: the component, the steps that
/// prepare it from a request's options, the check of its statuses and the description of
/// certificates. A failed step or call throws CommandRefusal, with the answer read from the
/// component at once, before any guard clears it.
class QMToolkitObject final : public CommandObject<QMToolkitObjectWraper> {
public:
    using Toolkit = QMToolkitObjectWraper;

    /// The steps of `prepare`, which runs those asked for in this order.
    enum Step : unsigned {
        kSettings = 1U << 0,       // setConfig
        kKeyedSettings = 1U << 1,  // _setEachConfig
        kCipher = 1U << 2,         // the options' "encrpytionAlgorithm"
        kSelection = 1U << 3,      // selectCertificate, after which a given guard is armed
        kIdentity = 1U << 4,       // checkVID
    };
    static constexpr unsigned kConfigured = kSettings | kKeyedSettings;
    static constexpr unsigned kSelected = kConfigured | kSelection;
    static constexpr unsigned kSigning = kSelected | kIdentity;

    Toolkit& toolkit() { return wrapper_; }

    void prepare(const Json::Value& options, unsigned steps, ClearMemoryGuard* guard = nullptr);

    /// Throws the refusal of a status other than 0.
    void check(int status);
    /// The product of a call that succeeded.
    std::string product(int status);
    /// The refusal of a code, its message read from the component.
    CommandRefusal refusal(int code);

    /// The 20 properties, "serialNumberDec" and "cert" of a certificate; never fails.
    Json::Value certificateProperties(const std::string& certificate);
    /// The selected signing certificate's properties with its medium, path and key-management
    /// certificate, or {} when there is none.
    Json::Value _getCertificateProperties();
    /// The signing steps, the guard armed after the selection; then `sign`'s answer with the
    /// signing certificate's properties.
    handler::Response signOnce(const Json::Value& options,
                               const std::function<Json::Value()>& sign);

    /// The staged signature ends on a thread other than the one that holds it: see stagingEnded_.
    void endStaging() { stagingEnded_ = true; }
    void startStaging() { stagingEnded_ = false; }
    bool takeStagingEnd() { return stagingEnded_.exchange(false); }

private:
    int setConfig(const Json::Value& options);
    void _setEachConfig(const Json::Value& options);
    void setCipher(const Json::Value& options);
    int selectCertificate(const Json::Value& options);
    void checkVID(const Json::Value& options);
    Json::Value makeError(int code);
    std::string certificatePropertyText(const std::string& certificate, int identifier,
                                        bool asNumber);
    Json::Value addSelectedCertInfo(Json::Value properties);

    /// Set by genSignatureClear. The component keeps a staged certificate on the thread that chose
    /// it, the worker's, while the clear runs at once on the web-server thread: the next staged
    /// signature then clears the worker's first, so that it signs with nothing.
    std::atomic<bool> stagingEnded_ = false;
};

/// The identity check failed: the data do not match the certificate.
inline constexpr int kIdentityMismatch = 140;

}  // namespace jxobject
