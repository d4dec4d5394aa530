/*
 * Drives the manager through its calls as a page would, against a practice authority and with
 * scripted dialogs. The preset functions send a configuration that lets later calls run without
 * dialogs, while choose and chooseTarget queue the answers that the dialogs will take. Results are
 * judged from outside the manager: signer and pairOpens hand them to OpenSSL, and filesOf reads
 * the folder itself. The queues in user and dialogs are shared, so answers have to be queued in
 * the order in which the manager asks.
 */
#include "tests/keystead/manager/manager_test.h"

#include "keystead/kit/key_file.h"

namespace test {

using namespace keystead;

// The enum value is the index, so the names must stay in the numeric order of MediaType, and a new
// medium needs its entry here.
const char* nameOf(MediaType medium) {
    constexpr const char* kNames[] = {"REMOVABLE", "PKCS11", "SMARTCARD", "HARDDISK"};
    return kNames[medium];
}

void ManagerTest::SetUp() {
    user.answers = {true};  // The root's digest.
    ASSERT_EQ(initialise(ca, ca.tcpPort(), ca.httpPort()), 0);
    // An answer left over from the setup would otherwise reply to a question of the test.
    user.answers.clear();
    // Empties the authority's record, so that a later requests() returns nothing of the
    // initialisation.
    requests();
}

void ManagerTest::attach(MediaType medium) {
    if (medium == kMediaRemovable) {
        create_directories(stick());
    } else if (medium == kMediaSmartCard) {
        card.emplace();
    } else if (medium == kMediaToken) {
        token.emplace();
        writeFile(home() / "etc/zevra/npki_pkcs11.cnf",
                  "[PKCS#11.Driver]\nDriver=practice\n[practice]\nInfo=Practice\nName=" +
                      SoftToken::driver() + "\nPrograms=none\nSignatureToken=/absent\n");
    }
}

void ManagerTest::presetMedium(MediaType medium, const std::string& pin) {
    if (medium == kMediaRemovable) {
        EXPECT_EQ(call(QM_SetRemovableDiskInfo, In("e:\\")), kDone);
    } else if (medium != kMediaHardDisk) {
        EXPECT_EQ(call(QM_SetTokenInfo, In(pin), In(SoftToken::driver())), kDone);
    }
}

void ManagerTest::presetIssue(MediaType medium, const PracticeAuthority::Arguments& profile) {
    enrolment = ca.enrol(profile);
    // Reference and code go out as a user might type them, with stray blanks and a hyphen. The
    // code 12345678 becomes " 123-45678", since position 4 counts the leading blank.
    std::string typedCode = " " + enrolment.code;
    typedCode.insert(4, "-");
    EXPECT_EQ(call(QM_SetIssueConfig, In("false"), In(""), In(nameOf(medium)),
                   In(enrolment.reference + " "), In(typedCode), In(kPassword)),
              kDone);
    presetMedium(medium);
}

void ManagerTest::preset(MediaType medium, const std::string& password, const std::string& pin) {
    EXPECT_EQ(call(QM_SetRenewalConfig, In("False"), In(""), In(nameOf(medium)), In(kSubject),
                   In(password)),
              kDone);
    presetMedium(medium, pin);
}

Certified ManagerTest::issue(MediaType medium, const PracticeAuthority::Arguments& profile) {
    presetIssue(medium, profile);
    return certify(QM_CertIssue);
}

// Takes neither medium nor password; a preset or queued dialog answers have to supply them first.
Certified ManagerTest::renew() {
    return certify(QM_CertUpdate, In(ca.host()), ca.httpPort(), In("/pay"));
}

void ManagerTest::choose(MediaType medium, const std::string& password) {
    if (medium != kMediaHardDisk) {
        dialogs.switchTo(medium);
    }
    if (medium == kMediaRemovable) {
        dialogs.answers.drives.emplace_back("E:\\");
    } else if (medium == kMediaSmartCard) {
        dialogs.answers.pins.emplace_back(kPin);
    } else if (medium == kMediaToken) {
        dialogs.pickDriver();
        user.answers.push_back(true);  // Goes on with the unsigned driver.
    }
    // A token is unlocked by its PIN, so the password argument has no effect for it. A card takes
    // its PIN above and the password here.
    dialogs.select(medium == kMediaToken ? kPin : password.c_str());
}

// Call it after choose and before queuing a test's own answers: the token's driver question takes
// the first one, so an overwrite refused on a token needs {true, false}.
void ManagerTest::chooseTarget(MediaType medium) {
    dialogs.answers.media.push_back({medium, "E:\\"});
    if (medium == kMediaToken) {
        dialogs.pickDriver();
        user.answers.push_back(true);
    }
    if (medium == kMediaToken || medium == kMediaSmartCard) {
        dialogs.answers.pins.emplace_back(kPin);
    }
}

PracticeAuthority::Subscriber ManagerTest::plant(const Path& folder,
                                                 const PracticeAuthority::Arguments& profile,
                                                 const std::string& password) {
    auto subscriber = ca.issuePairs(profile);
    for (const auto& [type, pair] : {std::pair{"sign", subscriber.sign}, {"km", subscriber.km}}) {
        writeFile(folder / (type + std::string("Cert.der")), pair.certificate);
        writeFile(folder / (type + std::string("Pri.key")),
                  kit::makeKeyFile(kit::PrivateKey(pair.key), platform::asBytes(password),
                                   kit::Cipher::Seed)
                      .view());
    }
    return subscriber;
}

platform::Bytes ManagerTest::signer(MediaType medium, const std::string& password) {
    // Answers that the test has queued are set aside, as a token's driver question would use them
    // up, and put back after the call.
    const auto waiting = std::exchange(user.answers, {});
    choose(medium, password);
    const Reply signature = call(QM_MakeSign, In("pay 100"));
    user.answers = waiting;
    return verifiedSigner(signature);
}

platform::Bytes ManagerTest::verifiedSigner(const Reply& signature) {
    if (signature.code != 0) {
        return {};
    }
    writeFile("signed.der", platform::fromBase64(signature.text).value());
    shell("cat " + quote(ca.folder() / "root.pem") + " " + quote(ca.folder() / "ca.pem") +
          " > chain.pem");
    // Without "-purpose any" OpenSSL would demand a certificate fit for S/MIME. It prints the
    // signed content and writes the signer's certificate to signer.pem.
    EXPECT_EQ(openssl("cms -verify -inform DER -in signed.der -CAfile chain.pem -purpose any "
                      "-signer signer.pem"),
              "pay 100");
    // DER, so that callers can compare the bytes with a stored certificate.
    return platform::toBytes(openssl("x509 -in signer.pem -outform DER"));
}

bool ManagerTest::pairOpens(const Path& folder, const std::string& type,
                            const std::string& password) {
    const Files files = filesOf(folder);
    if (!files.contains(type + "pri.key") || !files.contains(type + "cert.der")) {
        return false;
    }
    writeFile("key.der", files.at(type + "pri.key"));
    writeFile("cert.der", files.at(type + "cert.der"));
    // A wrong password may make OpenSSL fail here; its output then differs from the certificate's
    // public key and the answer is false.
    return tryOpenssl("pkey -inform DER -in key.der -pubout -passin " + quote("pass:" + password))
               .output == openssl("x509 -inform DER -in cert.der -noout -pubkey");
}

// Names become lower case, so signCert.der is found under "signcert.der". A missing folder gives
// an empty map, because the error code keeps the iterator from throwing.
ManagerTest::Files ManagerTest::filesOf(const Path& folder) {
    Files files;
    std::error_code absent;
    for (const auto& entry : std::filesystem::directory_iterator(folder, absent)) {
        if (entry.is_regular_file()) {
            files[platform::toLower(entry.path().filename().string())] = readBytes(entry);
        }
    }
    return files;
}

std::vector<std::string> ManagerTest::namesOf(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& file : filesOf(folder)) {
        names.push_back(file.first);
    }
    return names;
}

std::vector<std::string> ManagerTest::requests() {
    std::vector<std::string> steps;
    for (const Json::Value& request : ca.call("take_requests")) {
        if (request["step"] != "file") {
            steps.push_back(request["step"].asString() + "/" + request["transport"].asString());
        }
    }
    return steps;
}

// Covers the test so far, since reading does not clear the boxes.
std::vector<std::string> ManagerTest::messages() const {
    std::vector<std::string> texts;
    for (const MessageBox& box : user.messages) {
        texts.push_back(box.text);
    }
    return texts;
}

std::string ManagerTest::clientLog() {
    return readText(programFolder() / "log/Client_log.log");
}

}  // namespace test
