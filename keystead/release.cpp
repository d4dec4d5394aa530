// The one flat toolkit function that libKeystead.so exports beside its own: its callers release
// the records that it fills.
#include "keystead/cltk/binstr.h"

int CLTK_BINSTR_Delete(CLTK_BINSTR* pRecord) {
    return keystead::cltk::releaseRecord(pRecord);
}
