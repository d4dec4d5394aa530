"""The practice card and token, as OpenSC's tools see them."""

import subprocess


def test_card_changes_its_pin_only_after_verification(card):
    def statuses(*commands):
        sends = [word for command in commands for word in ("--send-apdu", command)]
        tool = ["opensc-tool", "--card-driver", "default", *sends]
        lines = subprocess.run(tool, check=True, capture_output=True, text=True).stdout.splitlines()
        return [line[16:18] + line[26:28] for line in lines if line.startswith("Received")]

    old, new = ("0020000108" + pin.encode().hex() for pin in (card.pin, "abcdefgh"))
    change = "9024010108" + b"abcdefgh".hex()
    assert statuses(change, old, change, old, new) == ["6982", "9000", "9000", "63C2", "9000"]


def test_forwarding_module_fails_the_chosen_write_once(token, home):
    (home / "value").write_bytes(b"value")
    token.set_rules("fail write 1 0x31")
    tool = ["pkcs11-tool", "--module", token.driver, "--login", "--pin", token.pin]
    write = [*tool, "--write-object", "value", "--type", "data", "--label"]
    results = [subprocess.run([*write, label], capture_output=True) for label in "abc"]
    assert b"CKR_DEVICE_MEMORY" in results[1].stderr
    assert token.labels() == ["a", "c"]
