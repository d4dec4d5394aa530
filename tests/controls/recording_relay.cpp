// A relay library that writes each call's arguments as one line of $ZEVRA_HOME/relay.txt.

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "components/relay/relay.h"

namespace {

// A null pointer is written as "<null>" so that a test can tell it from an empty text, which
// leaves nothing before its semicolon. Output receives a strdup() copy that the caller must
// release with free().
int record(std::initializer_list<const char*> texts, char** output) {
    // Appending keeps the lines of earlier calls, so one test can compare several calls in order.
    std::ofstream file(std::getenv("ZEVRA_HOME") + std::string("/relay.txt"), std::ios::app);
    for (const char* text : texts) {
        file << (text ? text : "<null>") << ';';
    }
    file << '\n';
    *output = strdup("for the caller to free");
    return 0;
}

}  // namespace

// The first field names the function, and the rest follow in parameter order.
int QMI_Relay_Send(const char* userInfo, const char* siteName, const char* ldapInfo,
                   const char* ctlInfo, const char* policySet, const char* bannerUrl,
                   const char* phoneDownUrl, const char* phoneVersion, const char* phoneParam,
                   const char* serverUrl, const char* group, char** output) {
    return record({"send", userInfo, siteName, ldapInfo, ctlInfo, policySet, bannerUrl,
                   phoneDownUrl, phoneVersion, phoneParam, serverUrl, group},
                  output);
}

int QMI_Relay_Recv(const char* siteName, const char* serverUrl, const char* group, char** output) {
    return record({"receive", siteName, serverUrl, group}, output);
}
