/*
 * Sets up a private SoftHSM2 token in a temporary folder and steers the forwarding module through
 * a rules file there. The constructor points the environment at both files before it runs any
 * tool, so child processes find the same token.
 */
#include "tests/support/soft_token.h"

#include <algorithm>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {

SoftToken::SoftToken()
    : configuration_("SOFTHSM2_CONF", folder_.path() / "softhsm2.conf"),
      rules_("PRACTICE_TOKEN_RULES", folder_.path() / "rules") {
    const auto tokens = folder_.path() / "tokens";
    // The configuration names this folder, so it has to exist before addToken initialises a token
    // in it.
    std::filesystem::create_directory(tokens);
    writeFile(folder_.path() / "softhsm2.conf",
              "directories.tokendir = " + tokens.string() + "\nlog.level = ERROR\n");
    setRules("");
    addToken(kLabel);
}

std::string SoftToken::driver() {
    return buildDir() / "practice/libpractice_token.so";
}

std::string SoftToken::incompleteDriver() {
    return buildDir() / "practice/libpractice_token_incomplete.so";
}

std::string SoftToken::plainDriver() {
    return SOFTHSM2_MODULE;
}

void SoftToken::addToken(const std::string& label) const {
    shell("softhsm2-util --init-token --free --label " + quote(label) + " --pin " + kPin +
          " --so-pin " + kSoPin);
}

void SoftToken::setRules(const std::string& rules) const {
    writeFile(folder_.path() / "rules", rules);
}

void SoftToken::failWriteAfter(int writes) const {
    // Replaces all earlier rules; failWriteAfter(2) writes "fail write 2 0x31".
    setRules("fail write " + std::to_string(writes) + " 0x31");
}

bool SoftToken::hasPendingFailure() const {
    // Looks at the file itself, so it relies on a rule leaving the file once it has struck.
    return readText(folder_.path() / "rules").find("fail") != std::string::npos;
}

std::string SoftToken::tool(const std::string& arguments) const {
    // Goes through SoftHSM2 directly, so these calls neither obey the rules nor count as writes.
    return shell("pkcs11-tool --module " + quote(plainDriver()) + " --token-label " + kLabel +
                 " --login --pin " + kPin + " " + arguments);
}

std::vector<std::string> SoftToken::labels() const {
    std::vector<std::string> labels;
    std::istringstream listing(tool("--list-objects"));
    for (std::string word; listing >> word;) {
        // Takes the rest of the line, so a label may contain spaces: label: 'my key' becomes my
        // key.
        if (word == "label:" && std::getline(listing >> std::ws, word)) {
            std::erase(word, '\'');
            labels.push_back(word);
        }
    }
    std::ranges::sort(labels);
    return labels;
}

}  // namespace test
