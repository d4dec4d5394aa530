"""The example programs of docs/examples.md run, and their peers agree with what they print."""

import subprocess

import pytest

from support import BUILD_DIR, SOURCE_DIR, openssl

EXAMPLES = BUILD_DIR / "examples"
MESSAGE = b"Pay 100 won to the bearer."
KEY = "00112233445566778899aabbccddeeff"
IV = "0f0e0d0c0b0a09080706050403020100"


def run(program, *arguments):
    result = subprocess.run([EXAMPLES / program, *map(str, arguments)], capture_output=True,
                            timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


def printed(output, encoding="ascii"):
    """The lines of the form "label   value", as a dictionary."""
    lines = (line.strip().split(maxsplit=1) for line in output.decode(encoding).splitlines())
    return {words[0]: words[1] for words in lines if len(words) == 2}


def test_module_hashes_enciphers_and_signs_as_its_peers_do():
    output = run("crypt_example").decode()
    assert "passed, approved mode" in output
    # The digests of "abc" as FIPS 180-2 and the HAS-160 standard publish them.
    assert "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" in output
    assert "975e810488cf2a3d49838478124afce4b1c78804" in output
    for cipher, label in (("seed-cbc", "SEED-CBC"), ("aria-128-cbc", "ARIA-CBC")):
        expected = openssl("enc", f"-{cipher}", "-K", KEY, "-iv", IV, input=MESSAGE).hex()
        assert f"{label:<18} {expected}\n" in output, cipher
    assert output.count("same as the plain text") == 2
    assert "  verify           valid\n  verify forgery   invalid\n" in output


def test_toolkit_reads_a_certificate_and_signs_what_openssl_verifies(tmp_path):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-days", "30",
            "-subj", "/C=KR/O=Example/CN=Kim", "-addext", "keyUsage=digitalSignature",
            "-set_serial", "0x1234", "-outform", "DER", "-out", "certificate.der")
    openssl("pkcs8", "-topk8", "-in", "key.pem", "-outform", "DER", "-out", "key.p8", "-v2",
            "seed", "-v2prf", "hmacWithSHA1", "-passout", "pass:key-password")
    lines = printed(run("toolkit_example", "certificate.der", "key.p8", "key-password",
                        "signed.der"))
    assert lines["subject"] == lines["issuer"] == "cn=Kim,o=Example,c=KR"
    assert lines["serial"] == "0x1234"
    assert lines["content"] == MESSAGE.decode()
    assert lines["verified"] == "yes" and lines["forgery"] == "refused"
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-in", "signed.der",
                   "-noverify") == MESSAGE


def test_manager_issues_and_renews_without_a_dialog(authority, home):
    about = authority.describe()
    authority.write_client_configuration(home / "home/.local/share/zevra/Quillmark")
    enrolment = authority.enrol()
    output = run("manager_example", about["host"], about["tcp_port"], about["http_port"],
                 about["encryption_certificate_url"], about["policy"], enrolment["reference"],
                 enrolment["code"], "Correct-horse-42").decode("cp949")
    assert output.count(f"subject   {enrolment['subject']}\n") == 2, output
    assert output.startswith("issued\n") and "\nrenewed\n" in output
    folder = home / "home/NPKI/Quillmark/User" / enrolment["subject"]
    certificate = (folder / "signCert.der").read_bytes()
    assert authority.status(certificate) == "good"
    assert authority.is_confirmed(certificate)
    openssl("pkcs8", "-inform", "DER", "-in", folder / "signPri.key", "-passin",
            "pass:Correct-horse-42")


@pytest.mark.parametrize("example", ["cryptomodule", "pkitoolkit", "keystead"])
def test_each_example_builds_alone_against_an_installation(install_prefix, example, tmp_path):
    build = tmp_path / "build"
    configured = subprocess.run(["cmake", "-S", SOURCE_DIR / "examples" / example, "-B", build,
                                 "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={install_prefix}"],
                                capture_output=True, text=True)
    assert configured.returncode == 0, configured.stdout + configured.stderr
    built = subprocess.run(["cmake", "--build", build], capture_output=True, text=True)
    assert built.returncode == 0, built.stdout + built.stderr
