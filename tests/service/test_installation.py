"""An installation made by cmake --install: it stands alone, and outside projects can use it."""

import os
import subprocess
from pathlib import Path

from support import BUILD_DIR, SOURCE_DIR
from support.agent import Agent, Page

HERE = Path(__file__).parent


def elf_files(folder):
    for path in folder.rglob("*"):
        if path.is_file() and not path.is_symlink() and path.read_bytes()[:4] == b"\x7fELF":
            yield path


def test_holds_the_programs_libraries_headers_and_samples(install_prefix):
    for program in ("jxQM", "jxQMSvc", "jxQMSetup", "jxQMCertUtil", "jxQMUtil"):
        assert os.access(install_prefix / "bin" / program, os.X_OK), program
    for library in ("Keystead", "KeysteadCore", "ZEVRA_PKI_DLL", "ZEVRA_CRYPT_DLL", "AxQMClientX",
                    "QMToolkit", "QMXMLToolkit"):
        assert (install_prefix / f"lib/lib{library}.so").is_file(), library
    assert (install_prefix / "include/zevra/keystead/keystead.h").is_file()
    assert (install_prefix / "share/zevra/zevra.conf.sample").is_file()
    for program in ("setup-machine", "remove-machine"):
        assert os.access(install_prefix / "lib/zevra" / program, os.X_OK)
    for file in elf_files(install_prefix):
        dynamic = subprocess.run(["readelf", "-d", file], capture_output=True, text=True).stdout
        assert str(BUILD_DIR) not in dynamic and str(SOURCE_DIR) not in dynamic, file


def test_an_outside_project_links_each_library(install_prefix, tmp_path):
    build = tmp_path / "build"
    subprocess.run(["cmake", "-S", HERE / "outside", "-B", build, "-G", "Ninja",
                    f"-DCMAKE_PREFIX_PATH={install_prefix}"], check=True, capture_output=True)
    result = subprocess.run(["cmake", "--build", build], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr

    def run(program):
        return subprocess.run([build / program], capture_output=True, text=True, check=True,
                              cwd=tmp_path).stdout.strip()
    assert run("uses_crypt") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
    assert run("uses_pki").endswith("9")
    assert run("uses_keystead") == "0"


def test_the_installed_agent_serves_its_three_modules(install_prefix, credentials):
    with Agent(credentials, install_prefix / "bin/jxQM") as agent:
        maps = Path(f"/proc/{agent.process.pid}/maps").read_text()
        page = Page(agent).open()
        base64 = page.call("QMToolkit", "base64EncodeData", {"data": "abc"})
        invoice = page.call("QMXMLToolkit", "versionInfo")
        issuance = page.call("AxQMClientX", "getResult")
        maps = Path(f"/proc/{agent.process.pid}/maps").read_text()
    assert base64["code"] == 0 and invoice["code"] == 0 and issuance["code"] == 0, \
        (base64, invoice, issuance)
    for library in ("libQMToolkit.so", "libQMXMLToolkit.so", "libAxQMClientX.so",
                    "libKeysteadCore.so"):
        assert str(install_prefix / "lib" / library) in maps, library
    assert str(BUILD_DIR) not in maps


def openssl_verifies(prefix, signer):
    return subprocess.run(["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                           f"{prefix}/bin/jxQM.p7s", "-content", prefix / "bin/jxQM", "-CAfile",
                           signer, "-purpose", "any", "-out", "/dev/null"],
                          capture_output=True).returncode == 0


def browser_trusts(database):
    listed = subprocess.run(["certutil", "-L", "-d", f"sql:{database}", "-n",
                             "ZEVRA Global Root CA"], capture_output=True, text=True)
    return listed.returncode == 0 and "Trusted CA" in listed.stdout


def test_removal_leaves_a_database_that_the_user_had_with_the_users_own_certificates(
        install_prefix, home):
    shared = home / "home/.pki/nssdb"
    shared.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{shared}", "--empty-password"], check=True)
    own = home / "own.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-keyout", home / "own.key", "-out", own,
                    "-subj", "/CN=The user's own", "-days", "1"], check=True, capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{shared}", "-n", "own", "-t", "C,,", "-i", own],
                   check=True)
    etc = home / "etc/zevra"
    etc.mkdir(parents=True)
    (etc / "zevra.conf").write_text("[service]\ncontrolProgram=/bin/true\n"
                                    "[certutil]\nupdateProgram=/bin/true\n")
    (home / "etc/systemd/system").mkdir(parents=True)
    subprocess.run([install_prefix / "lib/zevra/setup-machine"], check=True, capture_output=True)
    assert browser_trusts(shared)

    subprocess.run([install_prefix / "lib/zevra/remove-machine"], check=True, capture_output=True)
    assert not browser_trusts(shared)
    listed = subprocess.run(["certutil", "-L", "-d", f"sql:{shared}"], capture_output=True,
                            text=True, check=True).stdout
    assert "own" in listed


def test_machine_set_up_signs_the_agent_installs_the_unit_and_is_undone(install_prefix, home):
    control = home / "systemctl"
    control.write_text(f'#!/bin/sh\necho "$@" >>{home}/asked\n'
                       'case "$1" in show) echo inactive;; esac\n')
    control.chmod(0o755)
    update = home / "update-ca-certificates"
    update.write_text("#!/bin/sh\n")
    update.chmod(0o755)
    etc = home / "etc/zevra"
    etc.mkdir(parents=True)
    (home / "etc/systemd/system").mkdir(parents=True)
    (etc / "zevra.conf").write_text(f"[service]\ncontrolProgram={control}\n"
                                    f"[certutil]\nupdateProgram={update}\n")
    setup = [install_prefix / "lib/zevra/setup-machine"]
    subprocess.run(setup, check=True, capture_output=True)

    for name in ("jxQMServer.p12", "AgentKeyBlob.bin"):
        assert (etc / name).stat().st_mode & 0o777 == 0o644
    assert openssl_verifies(install_prefix, etc / "jxQMSigner.pem")
    fingerprint = subprocess.run(["openssl", "x509", "-in", etc / "jxQMSigner.pem", "-noout",
                                  "-fingerprint", "-sha1"], capture_output=True, text=True,
                                 check=True).stdout.split("=")[1].strip().replace(":", "")
    settings = (etc / "zevra.conf").read_text()
    assert f"signerThumbprints={fingerprint}" in settings and settings.count("[service]") == 1
    unit = home / "etc/systemd/system/jxQMSvc.service"
    assert f'ExecStart="{install_prefix}/bin/jxQMSvc"' in unit.read_text()
    assert "start --no-block jxQMSvc.service" in (home / "asked").read_text()
    root = home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt"
    assert root.read_text() == (etc / "jxQMCA.crt").read_text()
    # The browsers of whoever set the machine up trust the root, in a database that the set-up made.
    shared = home / "home/.pki/nssdb"
    assert browser_trusts(shared)

    signature = (install_prefix / "bin/jxQM.p7s").read_bytes()
    subprocess.run(setup, check=True, capture_output=True)
    assert (install_prefix / "bin/jxQM.p7s").read_bytes() == signature

    subprocess.run([install_prefix / "lib/zevra/remove-machine"], check=True, capture_output=True)
    assert not unit.exists() and not root.exists()
    assert not (home / "home/.pki").exists() and not (etc / "trusted-by").exists()
    assert not (install_prefix / "bin/jxQM.p7s").exists()
    assert (etc / "jxQMServer.p12").exists()
