// The storage classes with a scripted user, and pairs that the openssl command makes and checks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "keystead/storage/cert_list.h"
#include "keystead/storage/storage_wrapper.h"
#include "platform/paths.h"
#include "tests/keystead/offline/toolkit.h"
#include "tests/support/scripted_user.h"

namespace test::storage {

using namespace keystead;
using namespace offline;
using platform::Path;
using platform::pathText;
using platform::toUtf8;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr const char* kPassword = "correct horse";
constexpr const char* kRandom = "twenty random bytes!";
// Of makePair(), in UTF-8. Its certificates are self-signed, so this is also their issuer.
constexpr const char* kSubject = "cn=홍길동,ou=personal,o=yessign,c=KR";

Holder makePair(const std::string& name, const std::string& usage, const std::string& options = "");

// The signing key carries kRandom.
struct Subscriber {
    explicit Subscriber(const std::string& name, const std::string& options = "");

    Holder sign;
    Holder km;
};

// Whether openssl opens "<prefix>Pri.key" and finds in it the key of "<prefix>Cert.der".
bool isUsablePair(const Path& folder, const std::string& prefix,
                  const std::string& password = kPassword);
std::vector<std::string> namesIn(const Path& folder);

class Storage : public Toolkit {
protected:
    Storage() { wrapper.setTarget(kMediaHardDisk); }

    // Where kSubject's pairs lie on the hard disk, and on the removable disk "E:\".
    static Path diskFolder() { return home() / "home/NPKI/yessign/User" / kSubject; }
    static Path stickFolder() { return home() / "media/E/NPKI/yessign/User" / kSubject; }
    static std::string textOf(const Path& folder) { return pathText(folder) + "\\"; }

    void hold(const Subscriber& subscriber);
    void save(const Subscriber& subscriber);
    int detail() const { return wrapper.GetErrorInfo().detail; }

    ScriptedUser user;
    CStorageWrapper wrapper{pathText(home() / "program")};
    CToolkitSession session;
    CCertList list{&session};
    CCertList::Rows rows;
    CertKeyData data;
};

}  // namespace test::storage
