// The keys that the constant-time test hands to its probe, as the bytes of a file.
#pragma once

#include "cryptomodule/api/records.h"

struct ProbeKeys {
    _KeyRSAPub rsaPublic;
    _KeyRSAPrv rsaPlain;
    _kstKeyRSAPrvCRT rsaCrt;
    _KeyECDSAPrv ecdsa;
    _KLongInteger ecdsaNonce;
};
