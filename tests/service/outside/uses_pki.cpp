/*
 * Sets the UTC time difference to 9 and prints what the getter returns.
 */
#include <cstdio>

#include "pkitoolkit/src/toolkit_main.h"

int main() {
    PKIToolKitMain::setUTCTimeDiff(9);
    std::printf("%d\n", PKIToolKitMain::getUTCTimeDiff());
}
