/*
 * Both relay functions refuse with QMI_NOT_SUPPORTED and leave `*output` untouched, so the caller
 * has nothing to free.
 */
#include "components/relay/relay.h"

int QMI_Relay_Send(const char*, const char*, const char*, const char*, const char*, const char*,
                   const char*, const char*, const char*, const char*, const char*, char**) {
    return QMI_NOT_SUPPORTED;
}

int QMI_Relay_Recv(const char*, const char*, const char*, char**) {
    return QMI_NOT_SUPPORTED;
}
