// The message of a certificate login: a session, the random value and number by which a server
// checks the user's identity, and data of the application's own. It is not encrypted: envelope it.
// Coding failures give false; only the file forms throw, as `FileUtil` does.
#pragma once

#include "pkitoolkit/src/asn1/modules/messages.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API LoginDataProcess : public LogUtil {
public:
    LoginDataProcess();

    void setSessionID(const ByteArray& id) { data_.set_tid(id.view()); }
    void setRandom(const ByteArray& random) { data_.set_random(random.view()); }
    void setSSN(const ByteArray& number) { data_.set_ssn(number.view()); }
    void setUserData(const ByteArray& data) { data_.set_reservedData(data.view()); }
    // The item goes in front of the earlier ones.
    void setExtData(const ByteArray& item) { data_.ensure_extData().prepend(item.view()); }

    void getSessionID(ByteArray* out) const;
    void getRandom(ByteArray* out) const;
    void getSSN(ByteArray* out) const;
    void getUserData(ByteArray* out) const;
    int getExtDataCount() const;
    // An index outside the list leaves `out` as it was.
    void getExtData(int index, ByteArray* out) const;

    // The caller deletes these.
    [[nodiscard]] ByteArray* getSessionID() const;
    [[nodiscard]] ByteArray* getRandom() const;
    [[nodiscard]] ByteArray* getSSN() const;
    [[nodiscard]] ByteArray* getUserData() const;
    [[nodiscard]] ByteArray* getExtData(int index) const;

    bool encode(ByteArray* out) const;
    bool encodeFile(const ByteArray& path) const;
    // A failure leaves the object as it was.
    bool decode(const ByteArray& der);
    bool decodeFile(const ByteArray& path);

private:
    const OssString* extDataAt(int index) const;

    QMPKI::LoginData data_;
};
