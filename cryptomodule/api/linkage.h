// Marks a function of the C interface: C linkage, and visible outside the library.
#pragma once

#ifdef __cplusplus
#define CRYPT_API extern "C" __attribute__((visibility("default")))
#else
#define CRYPT_API __attribute__((visibility("default")))
#endif
