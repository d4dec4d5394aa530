#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <map>
#include <mutex>
#include <thread>

#include "platform/descriptor.h"
#include "platform/gui_thread.h"
#include "tests/controls/script_host.h"
#include "tests/controls/signed_program.h"
#include "tests/support/temp_home.h"

namespace {

using platform::Descriptor;

// The announced length may differ from the body's, which is how a test feigns a download that
// breaks off.
std::string reply(const std::string& body, size_t announced) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n" + body;
}

std::string reply(const std::string& body) {
    return reply(body, body.size());
}

/// Sends fixed replies. Paths below "/private" need the login "kim:secret", and on "/stall" the
/// connection stays open after the reply.
class WebServer {
public:
    WebServer() {
        // The port stays 0, so the system picks a free one; getsockname reads it back for the
        // address.
        sockaddr_in name{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        socklen_t size = sizeof name;
        EXPECT_EQ(bind(listener_.get(), reinterpret_cast<sockaddr*>(&name), size), 0);
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&name), &size);
        listen(listener_.get(), 8);
        address = "127.0.0.1:" + std::to_string(ntohs(name.sin_port));
        // Started last, when the socket already listens and the address is set. Clients are served
        // one after another, so a stalled one holds up the next until it closes.
        thread_ = std::jthread([this] {
            while (
                const Descriptor client{accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}) {
                answer(client);
            }
        });
    }

    // Wakes the blocked accept4 with an error, which ends the loop. The thread is declared last
    // and so is joined first, while the socket, mutex and maps that it uses still exist.
    ~WebServer() { shutdown(listener_.get(), SHUT_RDWR); }

    /// The last request for the path.
    std::string requestFor(const std::string& path) {
        const std::lock_guard lock(mutex_);
        // A path that was never requested yields an empty string.
        return requests_[path];
    }

    void serve(const std::string& path, const std::string& bytes) {
        const std::lock_guard lock(mutex_);
        replies_[path] = bytes;
    }

    std::string address;

private:
    std::string replyTo(const std::string& path, const std::string& request) {
        if (path.starts_with("/private") && request.find("a2ltOnNlY3JldA==") == std::string::npos) {
            return "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\nno";
        }
        const std::lock_guard lock(mutex_);
        return replies_.contains(path) ? replies_[path] : "HTTP/1.0 404 No\r\n\r\n";
    }

    void answer(const Descriptor& client) {
        std::string request;
        char byte = 0;
        while (!request.ends_with("\r\n\r\n") && read(client.get(), &byte, 1) == 1) {
            request += byte;
        }
        // Skips "GET " and stops at the next space: in "GET /setup.exe HTTP/1.0" that space is at
        // 14, which leaves the 10 characters "/setup.exe".
        const auto path = request.substr(4, request.find(' ', 4) - 4);
        {
            const std::lock_guard lock(mutex_);
            requests_[path] = request;
        }
        // Called after the lock above is released, since replyTo takes the same mutex and it is
        // not recursive.
        const auto bytes = replyTo(path, request);
        // A client that has already hung up must not end the test process with SIGPIPE.
        send(client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Reads until the client closes, so a stalled download ends only from the client's side.
        while (path == "/stall" && read(client.get(), &byte, 1) > 0) {
        }
    }

    Descriptor listener_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::map<std::string, std::string> requests_;
    std::jthread thread_;
};

class Installer : public testing::Test {
protected:
    void SetUp() override {
        test::writeFile("launcher", "#!/bin/sh\ncp \"$1\" \"$ZEVRA_HOME/launched\"\n");
        std::filesystem::permissions("launcher", std::filesystem::perms::owner_all);
        test::prepareProgram("Launcher=./launcher\n");
        program = test::signedProgram();
        server.serve("/setup.exe", reply(program));
    }

    std::string configuration(const std::string& programPath, const std::string& version = "1,0",
                              const std::string& installDir = "Suite") const {
        return "[Install_Info]\r\nInstallDir=" + installDir + "\r\nServerAddr=" + server.address +
               "\r\nSetupFilePath=" + programPath + "\r\nVersion=" + version + "\r\n";
    }

    // Returns the control's result as the tests use it: 1 for a finished download, 2 when the
    // offer is not newer, 3 when the user ended it, and 0 for a configuration that cannot be used.
    int32_t check(const std::string& configurationReply) {
        server.serve("/setup.conf", configurationReply);
        return installer.call("VerCheckAndDownload", {server.address, "/setup.conf"});
    }

    /// Plays the user, who looks at the front dialog every few milliseconds.
    void whileADialogIsOpen(const std::function<void(QDialog&)>& act) {
        // Drops the callback of an earlier call, which would otherwise act on the same dialogs.
        // The new one holds its own copy of act, because the timer fires after this method has
        // returned.
        user.disconnect();
        user.callOnTimeout([act] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                act(*dialog);
            }
        });
        user.start(10);
    }

    void expectNothingToLaunch() {
        EXPECT_EQ(installer.call("RunSetup2"), -1);
        EXPECT_FALSE(std::filesystem::exists("launched"));
    }

    // The order of these members counts: Qt reads the platform name when the application is
    // created, and the timer and the control come after the application and are destroyed before
    // it.
    test::ScopedVariable screen{"QT_QPA_PLATFORM", "offscreen"};
    std::unique_ptr<QCoreApplication> application = platform::createApplication();
    QTimer user;
    WebServer server;
    test::ScriptHost installer{platform::class_id::kInstallerControl};
    std::string program;
};

TEST_F(Installer, AsksForEachFileWithTheHeadersThatServersKnow) {
    check(reply(configuration("/setup.exe")));
    const std::string headers = " HTTP/1.0\r\nHost: " + server.address +
                                "\r\nUser-Agent: TovInstaller\r\nAccept: */*\r\n\r\n";
    EXPECT_EQ(server.requestFor("/setup.conf"), "GET /setup.conf" + headers);
    EXPECT_EQ(server.requestFor("/setup.exe"), "GET /setup.exe" + headers);
}

TEST_F(Installer, DownloadsVerifiesLaunchesAndThenIsUpToDate) {
    expectNothingToLaunch();
    const auto offered = reply(configuration("/setup.exe"));

    ASSERT_EQ(check(offered), 1);
    EXPECT_EQ(installer.call("RunSetup2"), 0);
    EXPECT_EQ(test::readText("launched"), program);
    EXPECT_EQ(installer.call("RunSetup"), -1);
    EXPECT_EQ(check(offered), 2);
}

TEST_F(Installer, DownloadsOnlyANewerVersion) {
    // Parts compare as numbers, so 1,10 is newer than 1,9, and an empty part counts as 0: 1,,2 is
    // above 1,0,1,9. A dot separates parts like a comma.
    const std::tuple<std::string, std::string, int> rows[] = {
        {"1,2,0,8", "1,2,0,7", 1}, {"1,2,0,8", "1.3", 2},  {"1208", "1,2,0,8", 2},
        {"1000", "1001", 1},       {"1,,2", "1,0,1,9", 1}, {"1,10", "1,9", 1}};
    for (const auto& [offered, installed, result] : rows) {
        // Plays the installed version: the file lies in the folder that InstallDir names, below
        // the data folder.
        test::writeFile(platform::dataFolder() / "Suite/setup.conf", configuration("", installed));
        EXPECT_EQ(check(reply(configuration("/setup.exe", offered))), result) << offered;
    }
}

TEST_F(Installer, UnusableConfigurationDownloadsNothing) {
    const auto good = configuration("/setup.exe");
    // The rows cover a folder that leads upwards, an empty folder, a text that is too long, a body
    // one byte short, a missing length, an error status and an empty reply. Unlike the program,
    // the configuration must come with its length.
    for (const auto& bad :
         {reply(configuration("/setup.exe", "1", "..\\..\\x")),
          reply(configuration("/setup.exe", "1", "")), reply(good + std::string(260, ' ')),
          reply(good, good.size() + 1), "HTTP/1.0 200 OK\r\n\r\n" + good,
          std::string("HTTP/1.0 500 No\r\n\r\n"), std::string()}) {
        EXPECT_EQ(check(bad), 0) << bad;
        expectNothingToLaunch();
    }
    EXPECT_EQ(installer.call("VerCheckAndDownload", {std::string(261, 'a'), "/"}), -1);
}

TEST_F(Installer, BodyWithoutALengthClosesTheDialogToo) {
    server.serve("/setup.exe", "HTTP/1.0 200 OK\r\n\r\n" + program);
    EXPECT_EQ(check(reply(configuration("/setup.exe"))), 1);
    EXPECT_EQ(installer.call("RunSetup"), 0);
}

TEST_F(Installer, ChangedProgramIsNotLaunched) {
    server.serve("/setup.exe", reply(program + "appended"));
    // The download itself counts as finished; the signature is judged only at the launch, which
    // then gives -2.
    ASSERT_EQ(check(reply(configuration("/setup.exe"))), 1);
    EXPECT_EQ(installer.call("RunSetup"), -2);
    EXPECT_FALSE(std::filesystem::exists("launched"));
}

TEST_F(Installer, UnfinishedDownloadEndsWithTheUsersKeyAndLeavesNothing) {
    for (const auto& [path, key] :
         {std::pair("/cut", Qt::Key_Return), {"/stall", Qt::Key_Escape}}) {
        server.serve(path, reply(std::string(512, 'x'), 2048));
        // 512 of 2048 bytes are 25.0 %, so the key is pressed only once the partial body has
        // arrived. On "/cut" the server hangs up and on "/stall" it waits, but both end with 3.
        whileADialogIsOpen([key = key](QDialog& dialog) {
            if (dialog.findChild<QLabel*>("202")->text() == "25.0 %") {
                QTest::keyClick(&dialog, key);
            }
        });
        EXPECT_EQ(check(reply(configuration(path))), 3) << path;
        expectNothingToLaunch();
    }
}

TEST_F(Installer, AsksForALoginUntilItIsRightOrRefused) {
    server.serve("/private.exe", reply(program));
    // Taken from the back: "wrong" first, then "secret". This covers the first check; the second
    // is asked again, finds no answers left and rejects the login, and from then on any other
    // dialog too. The program from the first check can no longer be launched after that.
    std::vector<QString> answers = {"secret", "wrong"};
    bool refused = false;
    whileADialogIsOpen([&](QDialog& dialog) {
        const bool isLogin = dialog.objectName() == "login";
        if (isLogin && !answers.empty()) {
            dialog.findChild<QLineEdit*>("user")->setText("kim");
            dialog.findChild<QLineEdit*>("password")->setText(answers.back());
            answers.pop_back();
            dialog.accept();
        } else if (isLogin || refused) {
            refused = true;
            dialog.reject();
        }
    });
    EXPECT_EQ(check(reply(configuration("/private.exe"))), 1);
    EXPECT_EQ(check(reply(configuration("/private.exe"))), 3);
    expectNothingToLaunch();
}

}  // namespace
