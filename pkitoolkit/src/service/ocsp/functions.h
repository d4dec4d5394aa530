// Three C functions for those who test a responder. None throws: a failure's CP949 message goes
// into `error`, cut to `errorSize`. The request log is "log/RequestMsg<yyyyMMdd>.log" below the
// working folder. Each function has its own meaning of the result.
#pragma once

#include "pkitoolkit/src/export.h"

extern "C" {

// REPLACES the process's CA list, and tries to build a signed request, which it does not hand out.
// 0, or the failure's code negated. The two unnamed arguments are not read.
PKI_API int makeOCSPRequest(const char* caListPath, const char* certificatePath,
                            const char* signerCertificatePath, const char* signerKeyPath,
                            const char* password, const void*, const void*, char* error,
                            int errorSize);

// Writes the request's fields to the request log. 0 if its signature verifies, -3009 if it does
// not, or the failure's code negated.
PKI_API int readOCSPRequest(const char* der, int length, char* error, int errorSize);

// Prints the response's fields to standard output. 6015 if its signature verifies, 3009 if it does
// not, and 0 for a FAILURE.
PKI_API int readOCSPResponse(const char* der, int length, char* error, int errorSize);
}
