// Marks what libZEVRA_PKI_DLL exports; every other symbol of the library is hidden.
#pragma once

#define PKI_API __attribute__((visibility("default")))
