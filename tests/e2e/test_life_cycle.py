"""A certificate's life, from the example page in Chromium through the real dialogs."""

import base64
import json

from support import openssl

FIRST_PASSWORD = "Practice#2468"
SECOND_PASSWORD = "Changed#13579"


def success(page, step):
    outcome, text = page.answer()
    page.screenshot(step)
    assert outcome == "succeeded", text
    return json.loads(text) if text else None


def choose_certificate(screen, password):
    screen.answer("인증서 선택", "<Tab>", password, "<Return>")


def set_password(screen, password):
    screen.answer("새로운 인증서 암호 입력", "<space>", password, "<Tab>", password, "<Return>")


def stored_certificate(home):
    [file] = (home / "home/NPKI").glob("*/User/*/signCert.der")
    return openssl("x509", "-inform", "DER", "-in", file)


def ocsp_status(authority, certificate):
    report = openssl("ocsp", "-issuer", authority.folder / "ca.pem", "-cert", "/dev/stdin",
                     "-CAfile", "trusted.pem", "-url", authority.describe()["ocsp_url"],
                     input=certificate)
    return report.split()[1].decode()


def test_issue_sign_change_password_renew_export_and_revoke(screen, example_page, authority, home):
    page = example_page
    (home / "trusted.pem").write_bytes(
        b"".join((authority.folder / name).read_bytes() for name in ("root.pem", "ca.pem")))

    page.click("Issue with dialogs")
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    screen.answer("인증서 발급/재발급", page.value("reference"), "<Tab>", page.value("code"), "<Return>")
    screen.type("인증서 저장 위치 선택", "<Return>")
    screen.answer("주의", "<alt+y>")
    set_password(screen, FIRST_PASSWORD)
    assert success(page, "issued")["certDN"] == "cn=홍길동,ou=personal,o=Quillmark,c=KR"
    issued = stored_certificate(home)

    page.click("Sign")
    choose_certificate(screen, FIRST_PASSWORD)
    signed = base64.b64decode(success(page, "signed")["signedData"])
    content = openssl("cms", "-verify", "-inform", "DER", "-CAfile", "trusted.pem",
                      "-purpose", "any", input=signed)
    assert content.decode("cp949") == page.value("text")

    page.click("Change password")
    choose_certificate(screen, FIRST_PASSWORD)
    set_password(screen, SECOND_PASSWORD)
    success(page, "password-changed")

    page.click("Renew")
    choose_certificate(screen, SECOND_PASSWORD)
    success(page, "renewed")
    renewed = stored_certificate(home)
    assert renewed != issued
    assert ocsp_status(authority, renewed) == "good"

    page.click("Export")
    choose_certificate(screen, SECOND_PASSWORD)
    screen.answer("내보내기", str(home / "exported.pfx"), "<Return>")
    success(page, "exported")
    assert renewed in openssl("pkcs12", "-legacy", "-in", "exported.pfx", "-nokeys",
                              "-passin", f"pass:{SECOND_PASSWORD}")

    page.click("Revoke")
    choose_certificate(screen, SECOND_PASSWORD)
    screen.answer("인증서 폐지 사유 선택", "<Return>")
    screen.answer("확인", "<alt+y>")
    screen.answer("확인", "<alt+n>")
    success(page, "revoked")
    assert ocsp_status(authority, renewed) == "revoked"

    page.click("Check password")
    screen.answer("인증서 선택", "<Escape>")
    assert page.answer() == ("failed", "-1 Cancelled.")
    page.screenshot("cancelled")
