"""The commands of the module "QMXMLToolkit", through the real agent and its dialogs."""

import base64
import json
import re
import subprocess
from pathlib import Path
from xml.etree import ElementTree

import pytest

from support.agent import Page, data_folder

MODULE = "QMXMLToolkit"
NAMESPACE = "urn:kr:or:kec:standard:Tax:ReusableAggregateBusinessInformationEntitySchemaModule:1:0"
PASSWORD = "Practice#2468"
BUSINESS_NUMBER = "1234567890"
SELECTION = "인증서 선택"

PARTY = {"ID": "ID", "TypeCode": "TypeCode", "Name": "NameText",
         "ClassificationCode": "ClassificationCode",
         "TaxRegistrationID": "SpecifiedOrganization/TaxRegistrationID",
         "SpecifiedPersonName": "SpecifiedPerson/NameText"}
CONTACT = {"DepartmentName": "DepartmentNameText", "PersonName": "PersonNameText",
           "Telephone": "TelephoneCommunication", "Email": "URICommunication"}
ADDRESS = {"SpecifiedAddressLineOne": "SpecifiedAddress/LineOneText"}
HEADING = {name: name for name in ("IssueID", "IssueDateTime", "TypeCode", "PurposeCode",
                                   "AmendmentStatusCode", "DescriptionText")}
INVOICER, INVOICEE, BROKER = (f"TaxInvoiceTradeSettlement/{name}Party"
                              for name in ("Invoicer", "Invoicee", "Broker"))
LISTS = ("addDescriptionText", "specifiedPaymentMeans", "tradeLineItem")

# For each section its element, and for each of its members the path below that.
PLACES = {
    "exchangedDocument": ("ExchangedDocument", {
        "ID": "ID", "IssueDate": "IssueDateTime", "ReferencedDocument": "ReferencedDocument/ID"}),
    "taxInvoiceDocument": ("TaxInvoiceDocument", HEADING),
    "addDescriptionText": ("TaxInvoiceDocument", {"DescriptionText": "DescriptionText"}),
    "originalIssueID": ("TaxInvoiceDocument", {"OriginalIssueID": "OriginalIssueID"}),
    "invoicerParty": (INVOICER, PARTY),
    "invoicerPartyDefinedContact": (INVOICER + "/DefinedContact", CONTACT),
    "invoicerPartySpecifiedAddress": (INVOICER, ADDRESS),
    "invoiceeParty": (INVOICEE, PARTY | {"BusinessType": "SpecifiedOrganization/BusinessTypeCode"}),
    "invoiceePartySpecifiedAddress": (INVOICEE, ADDRESS),
    "invoiceePartyPrimaryDefinedContact": (INVOICEE + "/PrimaryDefinedContact", CONTACT),
    "invoiceePartySecondaryDefinedContact": (INVOICEE + "/SecondaryDefinedContact", CONTACT),
    "brokerParty": (BROKER, PARTY),
    "brokerPartyDefinedContact": (BROKER + "/DefinedContact", CONTACT),
    "brokerPartySpecifiedAddress": (BROKER, ADDRESS),
    "specifiedPaymentMeans": ("TaxInvoiceTradeSettlement/SpecifiedPaymentMeans", {
        "TypeCode": "TypeCode", "PaidAmount": "PaidAmount"}),
    "specifiedMonetarySummation": ("TaxInvoiceTradeSettlement/SpecifiedMonetarySummation", {
        name: name + "Amount" for name in ("ChargeTotal", "TaxTotal", "GrandTotal")}),
    "tradeLineItem": ("TaxInvoiceTradeLineItem", {
        "PurchaseExpiry": "PurchaseExpiryDateTime", "Name": "NameText",
        "Information": "InformationText", "Description": "DescriptionText",
        "ChargeableUnit": "ChargeableUnitQuantity", "UnitPrice": "UnitPrice/UnitAmount",
        "InvoiceAmount": "InvoiceAmount", "TotalTax": "TotalTax/CalculatedAmount"}),
}

INVOICE = {
    "exchangedDocument": {"ID": "EX-1"},
    "invoicerParty": {"ID": BUSINESS_NUMBER, "Name": "㈜똠방 & <아들>"},
    "specifiedMonetarySummation": {"ChargeTotal": 5_000_000_000, "GrandTotal": "5500000000"},
}
UNWRITABLE = {"tradeLineItem": [{"Name": "a"}, {"Name": "\x01"}, {"Name": "c"}]}


def complete_invoice():
    """Every member has its own name as its value."""
    sections = {section: {member: f"{section}.{member}" for member in members}
                for section, (_, members) in PLACES.items()}
    return {name: [section] if name in LISTS else section for name, section in sections.items()}


def elements(element, path=""):
    for child in element:
        name = path + child.tag.removeprefix("{%s}" % NAMESPACE)
        yield name, child.text
        yield from elements(child, name + "/")


def values(xml):
    return [(path, text) for path, text in elements(ElementTree.fromstring(xml))
            if text and "{" not in path]


def success(reply):
    assert reply["code"] == 0 and reply["data"]["code"] == 0, reply
    return reply["data"]["data"]


def failure(reply):
    assert reply["code"] == 0 and reply["data"]["errorMessage"] and "data" not in reply["data"]
    return reply["data"]["code"]


def generate(page, param):
    return page.call(MODULE, "generateTaxInvoiceXML", {"param": param})


def verify(page, xml):
    return page.call(MODULE, "verify", {"signedTaxInvoice": xml})


def check_r_value(page, signed):
    return page.call(MODULE, "checkRValue", signed)


def require_peer_accepts(authority, xml):
    subprocess.run(["xmlsec1", "--verify", "--trusted-pem", authority.folder / "root.pem",
                    "--untrusted-pem", authority.folder / "ca.pem", "-"],
                   input=xml.encode(), check=True)


class Log:
    def __init__(self):
        (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=3\n")
        self.seen = 0

    def text(self):
        return "".join(file.read_text() for file in data_folder().rglob("jxqx_log.txt"))

    def calls(self):
        """The component's methods that were entered since the last look."""
        names = re.findall(r"^\[I\].*\[(\w+)\] *$", self.text(), re.MULTILINE)
        new, self.seen = names[self.seen:], len(names)
        return new


class Subscriber:
    def __init__(self, screen, site, agent):
        self.screen, self.site, self.page = screen, site, Page(agent).open()

    def issue(self, **medium):
        enrolment = self.site.authority.enrol("홍길동", BUSINESS_NUMBER)
        options = self.site.description["issuance"] | medium | {
            "refNum": enrolment["reference"], "authCode": enrolment["code"], "certPwd": PASSWORD}
        reply = self.page.send("AxQMClientX", "certIssue", {"options": options})
        self.screen.answer("최상위 인증기관 신뢰확인", "<Return>")
        success(self.page.result("AxQMClientX", reply["rid"]))

    def choose(self, secret=PASSWORD):
        self.screen.answer(SELECTION, "<Tab>", secret, "<Return>")

    def start(self, invoices, **parameters):
        return self.page.send(MODULE, "sign", {"taxInvoice": invoices, **parameters})["rid"]

    def sign(self, invoices, **parameters):
        rid = self.start(invoices, **parameters)
        self.choose()
        return self.page.result(MODULE, rid)


@pytest.fixture
def subscriber(screen, site, agent):
    holder = Subscriber(screen, site, agent)
    holder.issue()
    return holder


def test_every_member_reaches_its_element_by_the_setters_in_order(agent):
    log = Log()
    xml = success(generate(Page(agent).open(), complete_invoice()))

    expected = [(f"{element}/{path}", f"{section}.{member}")
                for section, (element, members) in PLACES.items()
                for member, path in members.items()]
    expected.append(("TaxInvoiceTradeLineItem/SequenceNumeric", "0"))
    assert sorted(values(xml)) == sorted(expected)
    assert log.calls() == ["init", "initXML", *PLACES, "getTaxInvoice", "close"]


def test_the_elements_have_the_standard_order(agent, shared_data):
    standard, parents = [], []
    for line in (shared_data / "tax-invoice/element-order.txt").read_text().splitlines()[2:]:
        parents[(len(line) - len(line.lstrip())) // 2 - 1:] = line.split()[:1]
        standard.append("/".join(parents))
    standard.remove("ds:Signature")

    root = ElementTree.fromstring(success(generate(Page(agent).open(), complete_invoice())))
    assert [path for path, _ in elements(root) if path in standard] == standard


def test_odd_documents_and_lists(agent):
    page = Page(agent).open()
    documents = [
        {"taxInvoiceDocument": {"IssueID": "old", "TypeCode": "old"},
         "taxInvoiceDocumentV3": {"IssueID": "new", "OriginalIssueID": 7}},
        {"specifiedMonetarySummation": {"ChargeTotal": 1500.5, "TaxTotal": True, "GrandTotal": -1},
         "invoicerParty": "text", "addDescriptionText": "text", "tradeLineItem": {"a": {}}},
        {"tradeLineItem": [{"Sequence": "3"}, {"Sequence": 3.7}]},
        None,
    ]
    assert [[text for _, text in values(xml)] for xml in success(generate(page, documents))] == [
        ["new", "7"], ["-1"], ["3", "0"], []]

    refused = generate(page, "text")
    assert (refused["code"], refused["errorMessage"]) == (3, "타입 0의 서명인 경우 데이터는 반드시 오브젝트")

    log = Log()
    assert success(generate(page, [])) == []
    assert success(page.call(MODULE, "sign", {"taxInvoice": []})) == []
    assert success(page.call(MODULE, "versionInfo")) == "1,0,0,1"
    assert failure(generate(page, [{}, UNWRITABLE, {}])) == 110
    assert log.calls() == ["GetversionInfo", "init", "initXML", "getTaxInvoice", "initXML",
                           "tradeLineItem", "tradeLineItem", "GeterrorMessage", "close"]


def test_without_a_user_nothing_is_signed(agent):
    page = Page(agent).open()
    assert failure(page.call(MODULE, "sign", {"taxInvoice": {"data": INVOICE}})) == 2
    assert failure(page.call(MODULE, "sign", {"options": {"storageType": 9}})) == 102


def test_sign_save_verify_and_check_the_r_value(subscriber, authority, home):
    page, file = subscriber.page, home / "home/Documents/계산서.xml"
    file.parent.mkdir()
    log = Log()
    signed = success(subscriber.sign({"data": INVOICE, "saveToTaxInvoiceFile": str(file)},
                                     options={"storageType": 0}))
    xml = signed["signedTaxInvoice"]
    assert log.calls() == [
        "init", "setPolicySet", "setStorageType", "loadKeyAndCert", "initXML", *INVOICE,
        "getTaxInvoice", "setTaxInvoice", "sign", "getSignedTaxInvoice", "getRValue",
        *["getCertificateProperty"] * 20, "saveToTaxInvoiceFile", "getSavedTaxInvoiceFile",
        "close"]

    assert file.read_bytes() == xml.encode() and signed["taxInvoiceFile"] == str(file)
    again = success(subscriber.sign({"data": INVOICE, "saveToTaxInvoiceFile": str(file)},
                                    options={"storageType": 0}))
    assert again["taxInvoiceFile"] == str(file.parent / "계산서 (1).xml")
    assert Path(again["taxInvoiceFile"]).read_bytes() == again["signedTaxInvoice"].encode()
    assert file.read_bytes() == xml.encode()
    assert [text for _, text in values(xml)] == [
        "EX-1", BUSINESS_NUMBER, "㈜똠방 & <아들>", "5000000000", "5500000000"]
    require_peer_accepts(authority, xml)
    assert len(signed["certInfo"]) == 20
    assert signed["certInfo"]["subjectDN"] == "cn=홍길동,ou=personal,o=Quillmark,c=KR"
    assert signed["certInfo"]["valid"] == "true"
    assert success(verify(page, xml)) == {"verifyResult": True, "certInfo": signed["certInfo"]}
    assert success(check_r_value(page, signed)) == ""

    altered = xml.replace("5500000000", "5500000001")
    assert failure(verify(page, altered)) == 121
    assert failure(verify(page, xml + "\0<more/>")) == 111
    assert failure(check_r_value(page, signed | {"signedTaxInvoice": altered})) == 121
    assert failure(check_r_value(page, signed | {"RValue": "AAAA"})) == 130
    assert signed["RValue"] not in log.text() and PASSWORD not in log.text()


def test_texts_are_signed_with_characters_that_the_code_page_lacks(subscriber, authority):
    xml = f'<TaxInvoice xmlns="{NAMESPACE}"><A>가&#x20BB7;&#xE9;</A></TaxInvoice>'

    def encoded(text):
        return base64.b64encode(text.encode()).decode()

    for kind, data in [(1, xml), ("2", xml), (3, encoded(xml.replace("&#xE9;", "é")))]:
        signed = success(subscriber.sign({"data": data}, type=kind))["signedTaxInvoice"]
        assert values(signed) == [("A", "가\U00020BB7é")]
        require_peer_accepts(authority, signed)
        success(verify(subscriber.page, signed))
    assert failure(subscriber.sign({"data": encoded(xml.replace("A>", "é>"))}, type=3)) == 111


def test_failures_of_signing(subscriber, home):
    (home / "home/Documents").mkdir()
    [key] = (home / "home/NPKI").rglob("signPri.key")
    before = key.read_bytes()
    for item, kind, code in [
        ({"data": "text"}, 4, 101),
        ({"data": "text"}, 1, 111),
        ([{"data": INVOICE}, {"data": UNWRITABLE}], 0, 110),
        ({"saveToTaxInvoiceFile": str(key)}, 0, 30),
        ({"saveToTaxInvoiceFile": str(home / "home/Documents/absent/a.xml")}, 0, 32),
    ]:
        assert failure(subscriber.sign(item, type=kind)) == code
    assert key.read_bytes() == before

    refused = subscriber.sign({"data": {}}, type=1)
    assert refused["data"] == {"code": 3, "errorMessage": "타입 1,2,3의 서명인 경우 데이터는 반드시 문자열"}


def test_a_list_asks_once_and_other_commands_do_not_disturb_it(subscriber, authority):
    page, numbers = subscriber.page, [str(number) for number in range(1000)]
    rid = subscriber.start([{"data": {"originalIssueID": {"OriginalIssueID": number}}}
                            for number in numbers])
    subscriber.screen.wait_for(SELECTION)
    assert failure(verify(page, "")) == 111
    subscriber.choose()
    for _ in range(20):
        assert values(success(generate(page, {}))) == []

    signed = [item["signedTaxInvoice"] for item in success(page.result(MODULE, rid))]
    assert [text for xml in signed for _, text in values(xml)] == numbers
    require_peer_accepts(authority, signed[-1])


def sign_and_check(subscriber, medium, choose):
    rid = subscriber.start([{"data": INVOICE}] * 2, options={"storageType": medium})
    choose()
    for signed in success(subscriber.page.result(MODULE, rid)):
        require_peer_accepts(subscriber.site.authority, signed["signedTaxInvoice"])
        success(check_r_value(subscriber.page, signed))


def test_a_key_on_a_card_signs(card, screen, site, agent):
    subscriber = Subscriber(screen, site, agent)
    subscriber.issue(baseMedia="SMARTCARD", tokenPIN=card.pin)

    def choose():
        screen.answer("PIN 번호를 입력", card.pin, "<Return>")
        subscriber.choose()
    sign_and_check(subscriber, 2, choose)


def test_a_key_on_a_token_signs(token, screen, site, agent, home):
    (home / "etc/zevra").mkdir(parents=True, exist_ok=True)
    (home / "etc/zevra/npki_pkcs11.cnf").write_text(
        f"[PKCS#11.Driver]\nDriver=practice\n[practice]\nInfo=Practice\nName={token.driver}\n"
        "Programs=none\nSignatureToken=/absent\n")
    subscriber = Subscriber(screen, site, agent)
    subscriber.issue(baseMedia="PKCS11", tokenPIN=token.pin, tokenDriver=str(token.driver))

    def choose():
        screen.type("보안토큰 구동프로그램 선택", "<Return>")
        screen.answer("주의", "<alt+y>")
        subscriber.choose(token.pin)
    sign_and_check(subscriber, 3, choose)


def test_the_example_page_signs_an_invoice(screen, example_page, authority):
    example_page.click("Issue to the hard disk")
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    assert example_page.answer()[0] == "succeeded"

    example_page.click("Sign invoice")
    screen.answer(SELECTION, "<Tab>", PASSWORD, "<Return>")
    outcome, text = example_page.answer()
    assert outcome == "succeeded", text
    require_peer_accepts(authority, json.loads(text)["signedTaxInvoice"])
    for button in ("Show XML", "Verify invoice", "Check R-value"):
        example_page.click(button)
        assert example_page.answer()[0] == "succeeded"
