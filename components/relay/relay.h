/*
 * The relay library, which carries a certificate to or from a relay server. The suite's own
 * libQMToolkitLib_DLL.so speaks no protocol; a deployment with a relay service puts a library with
 * these two functions in its place.
 *
 * Texts are CP949 and may be null. Both functions return 0 for success, and only then. They may set
 * *output, which is null on entry, to memory from malloc(); the caller frees it.
 */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

enum { QMI_NOT_SUPPORTED = -3 };

int QMI_Relay_Send(const char* userInfo, const char* siteName, const char* ldapInfo,
                   const char* ctlInfo, const char* policySet, const char* bannerUrl,
                   const char* phoneDownUrl, const char* phoneVersion, const char* phoneParam,
                   const char* serverUrl, const char* group, char** output);

int QMI_Relay_Recv(const char* siteName, const char* serverUrl, const char* group, char** output);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
