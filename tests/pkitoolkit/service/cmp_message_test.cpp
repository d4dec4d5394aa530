/*
 * Builds single CMP messages and sends them over a bare sender, one level below the whole flows.
 * The helpers form a chain: genmOf() makes a protected request, connected() gives a sender ready
 * for its protocol, and exchange() encodes, sends, receives and decodes. The tests then check the
 * protection in both directions, the fields of the header, the errors of the readers, and how each
 * transport reports a peer that breaks off, stalls or cannot be reached.
 */
#include "pkitoolkit/src/service/cmp/cmp_message.h"

#include <chrono>
#include <memory>

#include "pkitoolkit/src/service/cmp/cmp_sender.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using pkitoolkit::toQString;

constexpr char kPasswordBasedMac[] = "1.2.840.113533.7.66.13";

// The code as a subscriber may type it.
QString typed(const std::string& code) {
    return QString::fromStdString(code.substr(0, 5) + "- " + code.substr(5));
}

std::unique_ptr<CMPPKIMessage> genmOf(const test::PracticeAuthority::Enrolment& enrolment) {
    auto genm = std::make_unique<CMPPKIMessage>();
    // The order matters: the protection is computed over header and body, so both must be complete
    // before makeProtection. The header also holds the salt and the iteration count that the MAC
    // needs.
    genm->makeHeader(PKIXCMP_PVNO_1999, "", "", ByteArray(enrolment.reference.c_str()), "", {}, {},
                     kPasswordBasedMac);
    genm->makeBody4Genm();
    genm->makeProtection(typed(enrolment.code), nullptr);
    return genm;
}

class CmpMessages : public testing::Test {
protected:
    std::unique_ptr<CMPSender> connected(CMP_PROTOCOL protocol) {
        // The factory hands over a raw pointer, which the caller has to own.
        std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol));
        if (protocol == CMP_PROTOCOL_TCP) {
            // The connection goes to the port in the second argument; the 8080 and the path in the
            // URL must not get in the way of finding the host.
            sender->setCMPServer(QString("http://%1:8080/cmp").arg(pki.host()), pki.tcpPort());
        } else {
            const QString url = QString("%1:%2").arg(pki.host()).arg(pki.httpPort());
            // Here the port is part of the address, without a scheme, and the argument is 0. The
            // login request below needs the full URL and so puts the scheme in front.
            sender->setCMPServer(url, 0);
            auto& http = dynamic_cast<CMPHttpSender&>(*sender);
            const ByteArray form("username=kim&password=practice");
            ByteArray page;
            // The login goes through the same sender that later carries the messages, since the
            // service refuses one that has not logged in.
            EXPECT_TRUE(http.request(HttpContentType::kForm, HttpContentType::kBinary,
                                     pkitoolkit::toNarrow(QString("http://") + url).c_str(), &form,
                                     &page));
        }
        return sender;
    }

    CMPPKIMessage exchange(CMPSender& sender, CMPPKIMessage& request) {
        ByteArray der;
        request.encode(&der);
        const int sent = sender.sendRequest(&der);
        // Over TCP a length of four octets and a flag octet go first; HTTP counts the answer.
        if (dynamic_cast<CMPTcpSender*>(&sender) != nullptr) {
            EXPECT_EQ(sent, static_cast<int>(der.length()) + 5);
        } else {
            EXPECT_GT(sent, 0);
        }
        ByteArray answer;
        EXPECT_GT(sender.recvResponse(&answer), 0);
        CMPPKIMessage reply;
        reply.decode(answer);
        return reply;
    }

    test::PracticePki pki;
};

// The authority checks our MAC, and answers with one of its own over the CA's certificate.
TEST_F(CmpMessages, TheAuthorityAcceptsOurMacAndWeCheckItsOwn) {
    // The same checks for both transports, each with an enrolment of its own, so the second round
    // does not reuse a reference number.
    for (const CMP_PROTOCOL protocol : {CMP_PROTOCOL_TCP, CMP_PROTOCOL_HTTP}) {
        SCOPED_TRACE(protocol);
        const auto enrolment = pki.enrol();
        const auto genm = genmOf(enrolment);
        const auto sender = connected(protocol);
        CMPPKIMessage genp = exchange(*sender, *genm);

        ASSERT_EQ(genp.getMessageType(), PKIXCMP_GENP);
        // The plain code opens the reply, although the request was protected with the typed form.
        // A wrong code gives false, while an empty one is a mistake of the caller and throws.
        EXPECT_TRUE(genp.verifyProtection(QString::fromStdString(enrolment.code), nullptr));
        EXPECT_FALSE(genp.verifyProtection("12345678901234567890", nullptr));
        EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(
            4519, "인가코드가 필요합니다.", [&] { (void)genp.verifyProtection("", nullptr); }));
        const auto ca = genp.getCaCert();
        ASSERT_NE(ca, nullptr);
        ByteArray der;
        ca->getEncoded(&der);
        EXPECT_EQ(der, ByteArray(pki.ca()));
        // The authority returns the nonce of the request, which ties this answer to this request
        // and not to an earlier one.
        EXPECT_EQ(genp.getRecipientNonce(), genm->getSenderNonce());
        EXPECT_EQ(genm->getSenderNonce().length(), 20U);
    }
}

TEST_F(CmpMessages, AWrongCodeGetsASignedRefusal) {
    const auto enrolment = pki.enrol();
    // Built by hand, because genmOf() would protect the message with the right code.
    auto genm = std::make_unique<CMPPKIMessage>();
    genm->makeHeader(PKIXCMP_PVNO_1999, "", "", ByteArray(enrolment.reference.c_str()), "", {}, {},
                     kPasswordBasedMac);
    genm->makeBody4Genm();
    genm->makeProtection("00000000000000000000", nullptr);
    CMPPKIMessage reply = exchange(*connected(CMP_PROTOCOL_TCP), *genm);

    ASSERT_EQ(reply.getMessageType(), PKIXCMP_ERROR);
    // The two sides share no code here, so the refusal carries a signature and not a MAC. The
    // empty code and the CA's public key make verifyProtection check that signature.
    RSAPublicKey key;
    test::certificateOf(pki.ca()).getSubjectPublicKey(&key);
    EXPECT_TRUE(reply.verifyProtection("", &key));
    EXPECT_EQ(test::utf8(ByteArray(
                  pkitoolkit::toNarrow(Util::makePKIStatusInfoString(reply.getPKIStatusInfo(0))))),
              "the authorisation code is wrong");
}

TEST_F(CmpMessages, HeadersTakeTheirNamesAndFreshParameters) {
    CMPPKIMessage first;
    first.makeHeader(PKIXCMP_PVNO_1999, "x", "", {}, "T1", {}, {}, kPasswordBasedMac);
    CMPPKIMessage second;
    second.makeHeader(PKIXCMP_PVNO_1999, "", "c=KR,o=Quillmark,cn=Kim", {}, "", {}, {},
                      kPasswordBasedMac);

    // The sender's name is not sent as given: "x" turns into a single blank, and an empty name
    // stays empty. A recipient given as a distinguished name becomes a directoryName.
    EXPECT_EQ(first.getHeader()->get_sender().get_rfc822Name()->text(), " ");
    EXPECT_EQ(second.getHeader()->get_sender().get_rfc822Name()->text(), "");
    EXPECT_NE(second.getHeader()->get_recipient().get_directoryName(), nullptr);
    EXPECT_EQ(first.getTransactionID(), "T1");
    // Nonce and salt must differ between two messages made alike; a repeated salt would give the
    // same MAC key for the same code.
    EXPECT_NE(first.getSenderNonce(), second.getSenderNonce());
    const auto a = first.getPBMParameter();
    const auto b = second.getPBMParameter();
    EXPECT_NE(a.get_salt(), b.get_salt());
    EXPECT_EQ(a.get_iterationCount(), 20);
    EXPECT_EQ(a.get_owf().get_algorithm().getDotValNotation(), test::kSha256);
    // The version cmp1999 has the number 1.
    EXPECT_EQ(first.getHeader()->get_pvno(), 1);
}

TEST_F(CmpMessages, ReadersRefuseWhatIsNotThere) {
    CMPPKIMessage genm;
    genm.makeHeader(PKIXCMP_PVNO_1999, "", "", {}, "", {}, {}, kPasswordBasedMac);
    genm.makeBody4Genm();
    // The same genm gives two different errors: index 2 is out of range whatever the message is,
    // while 0 passes that check and fails because a genm holds no proof of possession.
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4552, "certID 범위가 잘못되었습니다.",
                                                     [&] { (void)genm.getPublicKeyFromPOP(2); }));
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4552, "ir 또는 kur 메시지가 아닙니다.",
                                                     [&] { (void)genm.getPublicKeyFromPOP(0); }));
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4520, "genp 메시지가 아닙니다.",
                                                     [&] { (void)genm.getCaCert(); }));
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4508, "인가코드 값이 없습니다.",
                                                     [&] { genm.makeProtection("", nullptr); }));
    // A serial of more than 31 bits is never cut to another one.
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4538, "31비트", [&] {
        (void)genm.makeRevDetails("0x0080000000", PKIXCMP_REASON_KEY_COMPROMISE);
    }));
    // The largest serial that passes, 2147483647. The refused one above is 0x80000000, one more,
    // and its leading zeros do not count.
    EXPECT_EQ(genm.makeRevDetails("0x7fffffff", PKIXCMP_REASON_KEY_COMPROMISE)
                  .get_certDetails()
                  .get_serialNumber()[0],
              0x7fffffff);
}

TEST_F(CmpMessages, ABrokenPeerEndsTheExchangeWithinTheTimeOut) {
    test::shortenTimeout();
    // The text depends on the transport as well as on the fault. Over TCP a peer that closes at
    // once is reported as a size of 0, apart from one that breaks off midway.
    const struct {
        CMP_PROTOCOL protocol;
        const char* fault;
        const char* text;
    } cases[] = {
        {CMP_PROTOCOL_TCP, "stall", "response 수신에 실패하였습니다."},
        {CMP_PROTOCOL_TCP, "cut", "response 수신에 실패하였습니다."},
        {CMP_PROTOCOL_TCP, "huge", "response 수신에 실패하였습니다."},
        {CMP_PROTOCOL_TCP, "close", "response 크기가 0 입니다."},
        {CMP_PROTOCOL_HTTP, "stall", "CA서버와 통신에 실패하였습니다."},
        // Part of a body is no message.
        {CMP_PROTOCOL_HTTP, "cut", "CA서버에서 오류가 발생하였습니다."},
        {CMP_PROTOCOL_HTTP, "huge", "CA서버에서 오류가 발생하였습니다."},
        {CMP_PROTOCOL_HTTP, "garbage", "CA서버에서 오류가 발생하였습니다."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.fault);
        const auto genm = genmOf(pki.enrol());
        // Before the connection opens: the authority takes commands between TCP exchanges.
        pki.misbehave("genm", each.fault);
        const auto sender = connected(each.protocol);
        ByteArray der;
        genm->encode(&der);
        // Taken after the connection and the login, so only the exchange itself is timed.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4551, each.text, [&] {
            // Sending and receiving share one lambda because the error may come from either: over
            // HTTP the answer already arrives during sendRequest.
            sender->sendRequest(&der);
            ByteArray answer;
            sender->recvResponse(&answer);
        }));
        // Each step waits the time-out at most; a client that ignored it would wait the default.
        EXPECT_LT(std::chrono::steady_clock::now() - start, test::kDefaultTimeout / 2);
    }
}

TEST_F(CmpMessages, AnHttpClientThatDidNotLogInIsRefused) {
    std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(CMP_PROTOCOL_HTTP));
    sender->setCMPServer(QString("%1:%2").arg(pki.host()).arg(pki.httpPort()), 0);
    ByteArray der;
    genmOf(pki.enrol())->encode(&der);
    // The refusal shows at sending, without a call to recvResponse, and carries the server's own
    // words.
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4551, "Log in first",
                                                     [&] { sender->sendRequest(&der); }));
    // The value 2 is neither of the two protocols. The factory answers it with null and does not
    // throw, so callers have to check.
    EXPECT_EQ(CMPSenderFactory::createCMPSender(static_cast<CMP_PROTOCOL>(2)), nullptr);
}

TEST_F(CmpMessages, AServerThatCannotBeReachedIsReported) {
    CMPTcpSender sender;
    // The host is looked up in setCMPServer itself, so a bad address shows before any message is
    // sent.
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4551, "gethostbyname에 실패하였습니다.", [&] {
        sender.setCMPServer("https://example.kr", pki.tcpPort());
    }));
    // A negative port counts as none given.
    EXPECT_TRUE(test::failsWith<QMPKI::CMPException>(4551, "CMP port가 지정되지 않았습니다.",
                                                     [&] { sender.setCMPServer("host", -1); }));
}

}  // namespace
