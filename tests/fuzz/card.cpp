// A hostile card: the input is its responses, each behind one length byte.

#include <algorithm>
#include <cstdlib>

#include "platform/card/storage_card.h"

namespace {

using namespace platform;
using namespace platform::card;

class ScriptedCard : public Channel {
public:
    explicit ScriptedCard(ByteView script) : script_(script) {}

    SecretBytes transmit(ByteView) override {
        if (script_.empty()) {
            return {};
        }
        const auto response = script_.subspan(1, std::min<size_t>(script_[0], script_.size() - 1));
        script_ = script_.subspan(1 + response.size());
        return toSecret(response);
    }

private:
    ByteView script_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedCard channel({data, size});
    StorageCard card(channel);
    try {
        card.select(Application::Signing);
        card.verifyPin("12345678");
        for (const RecordFile file : {kRandomFile, kKeyFile}) {
            const auto item = card.read(file);
            if (item.size() > size) {
                std::abort();  // Bytes that the card never sent.
            }
            card.write(file, item);
        }
        card.serialNumber();
    } catch (const CardError&) {
        // The one way in which a card may fail.
    }
    return 0;
}
