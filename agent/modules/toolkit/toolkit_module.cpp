#include "agent/modules/toolkit/toolkit_module.h"

#include "agent/modules/toolkit/toolkit_commands.h"

namespace jxmodule {
namespace {

namespace command = jxobject::toolkit;
using Object = jxobject::QMToolkitObject;

constexpr Command<Object> kCommands[] = {
    {"signData", Run::Queued, command::signData},
    {"signFile", Run::Queued, command::signFile},
    {"verifySignedData", Run::AtOnce, command::verifySignedData},
    {"verifySignedFile", Run::AtOnce, command::verifySignedFile},
    {"base64EncodeData", Run::Quick, command::base64EncodeData},
    {"base64DecodeData", Run::Quick, command::base64DecodeData},
    {"encryptData", Run::AtOnce, command::encryptData},
    {"decryptData", Run::AtOnce, command::decryptData},
    {"envelopData", Run::AtOnce, command::envelopData},
    {"decryptEnvelopedData", Run::Queued, command::decryptEnvelopedData},
    {"envelopFile", Run::AtOnce, command::envelopFile},
    {"decryptEnvelopedFile", Run::Queued, command::decryptEnvelopedFile},
    {"hashData", Run::Quick, command::hashData},
    {"hashFile", Run::AtOnce, command::hashFile},
    {"generateSignature", Run::Queued, command::generateSignature},
    {"verifySignature", Run::AtOnce, command::verifySignature},
    {"getDataFromLDAP", Run::AtOnce, command::getDataFromLDAP},
    {"encryptFile", Run::AtOnce, command::encryptFile},
    {"decryptFile", Run::AtOnce, command::decryptFile},
    {"generateRandomNumber", Run::AtOnce, command::generateRandomNumber},
    {"getCertificateProperties", Run::AtOnce, command::getCertificateProperties},
    {"addSignInSignedData", Run::Queued, command::addSignInSignedData},
    {"addSignInSignedFile", Run::Queued, command::addSignInSignedFile},
    {"loginData", Run::Queued, command::loginData},
    {"makeSigData", Run::Queued, command::makeSigData},
    {"makeSigFile", Run::Queued, command::makeSigFile},
    {"addSignInSigData", Run::Queued, command::addSignInSigData},
    {"addSignInSigFile", Run::Queued, command::addSignInSigFile},
    {"verifySigData", Run::AtOnce, command::verifySigData},
    {"verifySigFile", Run::AtOnce, command::verifySigFile},
    {"verifyVID", Run::Queued, command::verifyVID},
    {"verifyVID2", Run::Queued, command::verifyVID2},
    {"signDataWithTimeStampToken", Run::Queued, command::signDataWithTimeStampToken},
    {"makeBiddingData", Run::Queued, command::makeBiddingData},
    {"multiSignData", Run::Queued, command::multiSignData},
    {"multiSignFile", Run::Queued, command::multiSignFile},
    {"multiGenerateSignature", Run::Queued, command::multiGenerateSignature},
    {"multiSignDataWithTimeStampToken", Run::Queued, command::multiSignDataWithTimeStampToken},
    {"getCertificatesAndKeys", Run::Queued, command::getCertificatesAndKeys},
    {"genSignatureStart", Run::Queued, command::genSignatureStart},
    {"genSignatureRunAndClear", Run::Queued, command::genSignatureRunAndClear},
    {"genSignatureRun", Run::Queued, command::genSignatureRun},
    {"genSignatureClear", Run::AtOnce, command::genSignatureClear},
};

}  // namespace

QMToolkitModule::QMToolkitModule() : CommandModule(kCommands) {}

}  // namespace jxmodule
