// A certificate file from a stranger's disk, on its way into a list row and into the store.
#include "keystead/cltk/media/win_cert_store.h"
#include "keystead/kit/error.h"
#include "keystead/storage/cert_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace keystead;
    const ByteView bytes(data, size);
    CToolkitSession session;
    CertListItem row;
    CCertList(&session).MakeListItem(bytes, row);
    kit::succeeds([&] { CWinCertStore::GetStoreKind(kit::Certificate(bytes)); });
    return 0;
}
