// The numbers by which the toolkit names algorithms, and a row of its table of them. `Util` has the
// look-ups.
#pragma once

enum AlgorithmType : int {
    kAlgNone = 0,

    kAlgMd5 = 2,
    kAlgSha1 = 3,
    kAlgSha256 = 4,
    kAlgSha384 = 5,
    kAlgSha512 = 6,
    kAlgHas160 = 7,

    kAlgMd2WithRsa = 1001,
    kAlgMd5WithRsa = 1002,
    kAlgSha1WithRsa = 1003,
    kAlgSha256WithRsa = 1004,
    kAlgSha384WithRsa = 1005,
    kAlgSha512WithRsa = 1006,
    kAlgEcdsaWithSha1 = 1015,
    kAlgEcdsaWithSha224 = 1016,
    kAlgEcdsaWithSha256 = 1017,
    kAlgEcdsaWithSha384 = 1018,
    kAlgEcdsaWithSha512 = 1019,

    kAlgPbeMd2Des = 2001,
    kAlgPbeMd5Des = 2002,
    kAlgPbeMd2Rc2 = 2003,
    kAlgPbeMd5Rc2 = 2004,
    kAlgPbeMd5Xor = 2005,
    kAlgPbeSha1Des = 2006,
    kAlgPbeSha1Seed = 2007,
    kAlgPbkdf2 = 2012,
    kAlgPbes2 = 2013,
    kAlgPbmac1 = 2014,
    kAlgPkcs12Rc4With128Bits = 2015,
    kAlgPkcs12Rc4With40Bits = 2016,
    kAlgPkcs12TripleDesWith3Keys = 2017,
    kAlgPkcs12TripleDesWith2Keys = 2018,
    kAlgPkcs12Rc2With128Bits = 2019,
    kAlgPkcs12Rc2With40Bits = 2020,

    kAlgTripleDesCbc = 3001,
    kAlgSeedCbc = 3002,
    kAlgSeedCbcWithSha1 = 3003,
    kAlgAria128Cbc = 3004,
};

struct pki_algorithm_info {
    AlgorithmType type;
    const char* name;
    // In dotted notation.
    const char* oid;
    // "RSA" or "ECDSA" for a signature algorithm, else null.
    const char* keyAlgorithm;
    // As `MessageDigest::getInstance` takes it, or null.
    const char* hashAlgorithm;
    // The cryptographic module's number for it, or 0.
    int moduleAlgorithmId;
};
