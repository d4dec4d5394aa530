"""The credentials that jxQMSetup makes, as OpenSSL reads them."""

import hashlib
import shutil
import subprocess

from support import openssl
from support.agent import SETUP, data_folder


def contents(folder):
    return {file.name: file.read_bytes() for file in folder.iterdir()}


def test_makes_private_credentials_once():
    subprocess.run([SETUP], check=True)
    made = contents(data_folder())
    assert sorted(made) == ["AgentKey.pem", "AgentKeyBlob.bin", "jxQMCA.crt", "jxQMServer.p12"]
    for name in ("AgentKeyBlob.bin", "jxQMServer.p12"):
        assert (data_folder() / name).stat().st_mode & 0o777 == 0o600
    assert subprocess.check_output([SETUP]) == b""
    assert contents(data_folder()) == made


def test_keeps_the_distributors_channel_key_even_when_it_is_damaged(home, credentials):
    (home / "etc/zevra").mkdir(parents=True)
    record = home / "etc/zevra/AgentKeyBlob.bin"
    shutil.copy(credentials / "AgentKeyBlob.bin", record)
    subprocess.run([SETUP], check=True)
    assert contents(data_folder())["AgentKey.pem"] == (credentials / "AgentKey.pem").read_bytes()

    record.write_bytes(b"damaged")
    assert subprocess.run([SETUP]).returncode == 1
    assert record.read_bytes() == b"damaged" and "AgentKeyBlob.bin" not in contents(data_folder())


def test_the_root_vouches_for_this_machine_only_and_its_key_is_gone(credentials):
    bundle = openssl("pkcs12", "-in", credentials / "jxQMServer.p12", "-noenc",
                     "-passin", "pass:Qz7#mLw2@vRb")
    assert (bundle.count(b"BEGIN CERTIFICATE"), bundle.count(b"BEGIN PRIVATE KEY")) == (2, 1)
    root = credentials / "jxQMCA.crt"
    openssl("verify", "-x509_strict", "-purpose", "sslserver", "-verify_ip", "127.0.0.1",
            "-CAfile", root, input=bundle)
    assert openssl("x509", "-in", root, "-noout", "-ext", "nameConstraints").split()[3:] == [
        b"critical", b"Permitted:", b"DNS:localhost", b"IP:127.0.0.1/255.255.255.255"]


def test_the_key_record_unwraps_by_its_documented_layout(credentials):
    def unwrap(stage):
        key = stage[:32]
        for _ in range(stage[0] & 0x7F):
            key = hashlib.sha256(key).digest()
        return openssl("enc", "-d", "-seed-cbc", "-K", key[:16].hex(),
                       "-iv", hashlib.sha256(key).hexdigest()[:32], input=stage[32:])

    record = (credentials / "AgentKeyBlob.bin").read_bytes()
    assert len(record) == 1456
    key = openssl("pkcs8", "-inform", "DER", "-passin", "pass:" + unwrap(record[:64]).decode(),
                  input=unwrap(record[64:]))
    assert openssl("pkey", "-pubout", input=key) == (credentials / "AgentKey.pem").read_bytes()
