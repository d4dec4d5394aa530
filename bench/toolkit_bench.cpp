// The toolkit through the agent's module "QMToolkit" and the component: lists of signatures against
// a loop over OpenSSL's CMS_sign that makes the same messages, and a large file against the openssl
// command.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "agent/modules/toolkit/toolkit_module.h"
#include "bench/dialog_rounds.h"
#include "bench/report.h"
#include "bench/toolkit_bench_cms.h"
#include "common/json.h"
#include "platform/code_page.h"
#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/files.h"
#include "tests/support/screen_user.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLargeFile = size_t{256} << 20;

using bench::require;

/// A page's request of a command, its data given as the agent holds it, in CP949.
handler::Request requestOf(const std::string& cmd, const Json::Value& data) {
    Json::Value root;
    root["module"] = "QMToolkit";
    root["cmd"] = cmd;
    root["data"] = data;
    return {platform::toUtf8(Util::Json::Write(root)), "", ""};
}

/// Seconds of one round of signing `size` items, timed from the user's OK in the certificate
/// dialog.
double signList(jxmodule::QMToolkitModule& module, test::ScreenUser& user, int size,
                int& questions) {
    Json::Value data;
    for (int item = 0; item < size; ++item) {
        data["data"].append("item " + std::to_string(item));
    }
    const handler::Request request = requestOf("multiSignData", data);
    return bench::secondsFromOk(
        user, 1, questions, [&] { return module.execCmd(request); },
        [size](const handler::Response& response) {
            require(static_cast<int>(response.getDataValue()["data"].size()) == size,
                    "the list was not signed");
        })[0];
}

double secondsOf(const std::function<void()>& work) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// A figure of this process's from /proc/self/status, such as "VmHWM:", in KiB.
double statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stod(line.substr(field.size()));
        }
    }
    throw std::runtime_error("no " + field + " in the process's status");
}

// How far `work` takes the process's peak resident memory above what it holds before, in MiB.
double peakMiBAboveRest(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";  // The peak starts again from now.
    const double rest = statusKiB("VmRSS:");
    work();
    return (statusKiB("VmHWM:") - rest) / 1024;
}

void run(const std::string& command) {
    require(std::system(command.c_str()) == 0, "a command of the peer failed");
}

/// The median seconds of one signData that chooses its certificate without a dialog, by subject
/// and password, with the subject alone in the authority's folder and with 999 more certificates
/// beside it. The two take turns, as the lists do, by swapping the folder.
std::pair<double, double> secondsToSignBeside(jxmodule::QMToolkitModule& module,
                                              const test::PracticeAuthority::Subscriber& subscriber,
                                              const std::filesystem::path& user) {
    const auto crowded = user.parent_path() / "User.crowded";
    const auto alone = user.parent_path() / "User.alone";
    std::filesystem::copy(user, crowded, std::filesystem::copy_options::recursive);
    const auto other = test::PracticeAuthority().issuePairs({{"name", "Lee"}});
    for (int i = 0; i < 999; ++i) {
        test::writeFile(crowded / ("other " + std::to_string(i)) / "signCert.der",
                        other.sign.certificate);
    }
    Json::Value data;
    data["data"] = "text";
    data["options"]["subjectDN"] = subscriber.subject;
    data["options"]["password"] = test::kInvoicerPassword;
    const handler::Request request = requestOf("signData", data);
    const auto sign = [&] {
        require(module.execCmd(request).getDataValue()["code"] == 0, "the text was not signed");
    };
    bool isCrowded = false;
    const auto crowd = [&](bool crowdedNow) {
        if (crowdedNow != isCrowded) {
            std::filesystem::rename(user, crowdedNow ? alone : crowded);
            std::filesystem::rename(crowdedNow ? crowded : alone, user);
            isCrowded = crowdedNow;
        }
    };
    sign();
    std::vector<double> one;
    std::vector<double> many;
    for (int turn = 0; turn < 11; ++turn) {
        for (const bool crowdedNow : {turn % 2 == 0, turn % 2 != 0}) {
            crowd(crowdedNow);
            (crowdedNow ? many : one).push_back(bench::secondsPerCall(sign, 5));
        }
    }
    crowd(false);
    return {bench::median(one), bench::median(many)};
}

}  // namespace

int main() {
    const test::TempHome home;
    const auto subscriber = test::plantInvoicer();
    jxmodule::QMToolkitModule module;
    require(module.isCreated(), "no component");

    // The cost of the silent choice may not grow with the certificates that the user holds.
    const auto [alone, crowded] =
        secondsToSignBeside(module, subscriber, test::home() / "home/NPKI/Quillmark/User");
    bench::report("signData with 1,000 certificates on the disk", crowded * 1000,
                  "signData with 1 certificate on the disk", alone * 1000, "ms",
                  bench::atMost(1.1));

    test::ScreenUser user;
    const auto pair = test::home() / "home/NPKI/Quillmark/User" / subscriber.subject;
    // Each list and the loop take turns, so that other load on the machine falls on both alike,
    // after one turn of each that is not counted: the first dialog and the first signatures of a
    // process pay for what later ones find ready. The medians of many turns, as a short list is
    // over in a few milliseconds and one stall of a thread would decide the fastest.
    constexpr std::pair<int, int> kTurnsOfSize[] = {{10, 31}, {100, 15}, {1000, 5}};
    for (const auto& [size, turns] : kTurnsOfSize) {
        std::vector<double> ours;
        std::vector<double> theirs;
        int questions = 0;
        for (int turn = 0; turn <= turns; ++turn) {
            const double list = signList(module, user, size, questions);
            const double loop = bench::secondsToSignWithCms((pair / "signCert.der").string(),
                                                            (pair / "signPri.key").string(),
                                                            test::kInvoicerPassword, size, 1);
            if (turn > 0) {
                ours.push_back(list);
                theirs.push_back(loop);
            }
        }
        const std::string figure = "multiSignData of " + bench::counted(size) + " items";
        bench::report(figure, questions, "dialogs", bench::atMost(1));
        bench::report(figure, bench::median(ours) * 1000, "CMS_sign loop",
                      bench::median(theirs) * 1000, "ms", bench::atMost(1.25));
    }

    const auto folder = test::home() / "home/Documents";
    const std::string data = (folder / "large.bin").string();
    const std::string output = (folder / "large.p7").string();
    std::filesystem::create_directories(folder);
    run("head -c " + std::to_string(kLargeFile) + " /dev/urandom > '" + data + "'");
    test::writeFile("signer.der", subscriber.sign.certificate);
    test::writeFile("signer.key", subscriber.sign.key);
    run("openssl x509 -inform DER -in signer.der -out signer.pem");

    Json::Value fileSigning;
    fileSigning["dataFile"] = data;
    fileSigning["signedDataFile"] = output;
    fileSigning["options"]["subjectDN"] = subscriber.subject;
    fileSigning["options"]["password"] = test::kInvoicerPassword;
    const handler::Request signFileRequest = requestOf("signFile", fileSigning);
    const auto signFile = [&] {
        require(module.execCmd(signFileRequest).getDataValue()["code"] == 0,
                "the file was not signed");
    };
    // First, while no earlier signing has left freed memory in the process for this one to reuse.
    const double peak = peakMiBAboveRest(signFile);
    const double signing = secondsOf(signFile);
    const double peerSigning = secondsOf([&] {
        run("openssl cms -sign -stream -binary -nodetach -outform DER -md sha256 "
            "-signer signer.pem -inkey signer.key -keyform DER -in '" +
            data + "' -out peer.p7");
    });
    bench::report("signFile of 256 MiB", signing, "openssl cms -sign -stream", peerSigning, "s",
                  bench::atMost(1.5));
    bench::report("signFile of 256 MiB, peak memory above rest", peak, "MiB", bench::atMost(64));

    Json::Value fileHashing;
    fileHashing["algorithm"] = "SHA256";
    fileHashing["dataFile"] = data;
    const handler::Request hashFileRequest = requestOf("hashFile", fileHashing);
    const double hashing = secondsOf(
        [&] { require(module.execCmd(hashFileRequest).getDataValue()["code"] == 0, "no digest"); });
    const double peerHashing =
        secondsOf([&] { run("openssl dgst -sha256 '" + data + "' > /dev/null"); });
    bench::report("hashFile of 256 MiB", hashing, "openssl dgst", peerHashing, "s",
                  bench::atMost(1.5));
}
