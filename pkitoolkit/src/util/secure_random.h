// Random bytes from the cryptographic module.
#pragma once

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API SecureRandom : public LogUtil {
public:
    SecureRandom();

    // `out` becomes `count` random bytes. A count below 1 is `InvalidParameterException` 1009, a
    // refusal of the module `PKIException` 2007; both leave `out` as it was.
    static void generateRandom(int count, ByteArray& out);
};
