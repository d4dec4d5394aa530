"""The cryptographic module as a file: what it exports and needs, and how it loads."""

import hashlib
import re
import subprocess

import pytest

from support import BUILD_DIR, SOURCE_DIR

LIBRARY = BUILD_DIR / "lib" / "libZEVRA_CRYPT_DLL.so"

CLIENT = r"""
#include <stdio.h>
#include "cryptomodule/zevra_crypt.h"

_Static_assert(sizeof(ECFpCurveParams) == 7200 && sizeof(ECF2mCurveParams) == 8744, "row sizes");

int main(void) {
    uint8_t digest[20];
    _KOctetString in = {0, digest}, out = {0, digest};
    printf("%s %u ", GetModuleVersion(), GetPowerUpSelfTestStatus());
    printf("%u %u ", GetModuleOperateMode(), GetKeyBlindingMode());
    printf("%u ", hash(&out, &in, CRYPT_HASH_SHA1));
    printf("%u", TALVE_Initialize());
    return 0;
}
"""


def output_of(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


@pytest.fixture
def run_client(home):
    """Runs a C program against a library with the given content."""
    (home / "client.c").write_text(CLIENT)
    output_of("gcc", "-std=c11", "-Wall", "-Wextra", "-Wstrict-prototypes", "-pedantic", "-Werror",
              f"-I{SOURCE_DIR}", "client.c", LIBRARY, "-o", "client")

    def run(content):
        (home / LIBRARY.name).write_bytes(content)
        return subprocess.run(["./client"], env={"LD_LIBRARY_PATH": str(home)}, check=True,
                              capture_output=True, encoding="utf-8")
    return run


def test_exports_exactly_the_declared_functions_under_one_version():
    headers = "".join(path.read_text() for path in (SOURCE_DIR / "cryptomodule/api").glob("*.h"))
    declared = re.findall(r"^CRYPT_API [^(]*?(\w+)\(", headers, re.MULTILINE)
    symbols = output_of("nm", "-D", "--defined-only", "--format=just-symbols", LIBRARY).split()
    symbols.remove("ZEVRA_CRYPT_2.0")
    assert len(declared) == 159
    assert sorted(symbols) == sorted(f"{name}@@ZEVRA_CRYPT_2.0" for name in declared)


def test_needs_only_the_language_runtime():
    needed = re.findall(r"NEEDED\s+([^.]+)", output_of("objdump", "-p", LIBRARY))
    assert set(needed) <= {"libc", "libm", "libstdc++", "libgcc_s", "ld-linux-x86-64"}


def test_loading_runs_the_self_tests(run_client):
    result = run_client(LIBRARY.read_bytes())
    assert (result.stdout, result.stderr) == ("2.0.1 2 1 1 0 0", "")


# Answers that the library holds as data: a digest, and the texts of the public-key answers (the RSA
# signature, the ECDSA s and the KCDSA private value). Each damaged alone must fail its test.
DAMAGED_ANSWERS = {
    "sha256": (hashlib.sha256(b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").digest(),
               lambda answer: bytes(len(answer))),
    "rsa": (b"6BC3A06656842930A247E30D5864B4D8", lambda answer: b"7" + answer[1:]),
    "ecdsa": (b"FDBFDAB7EB344352F831EBA3F2EBFD4C", lambda answer: b"E" + answer[1:]),
    "kcdsa": (b"068C4EF355D8B6F53EFF1DF6F243F985", lambda answer: b"168" + answer[3:]),
}


@pytest.mark.parametrize("name", DAMAGED_ANSWERS)
def test_a_damaged_known_answer_closes_the_gate(run_client, name):
    answer, damage = DAMAGED_ANSWERS[name]
    content = LIBRARY.read_bytes()
    assert content.count(answer) == 1
    result = run_client(content.replace(answer, damage(answer)))
    assert result.stdout == "2.0.1 1 1 0 201 201"
    assert result.stderr.count("전원인가 자가시험(KAT TEST)을 실패하였습니다.") == 2
