# Everything that the suite takes from the system. packages.txt names the Debian packages.

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
# By its own configuration file, which both releases install; CMake 3.30 no longer has a module.
find_package(Boost 1.74 REQUIRED CONFIG)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Network Widgets)

find_package(PkgConfig REQUIRED)
pkg_check_modules(curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(jsoncpp REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(ldap REQUIRED IMPORTED_TARGET ldap lber)
pkg_check_modules(libxml2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(log4cplus REQUIRED IMPORTED_TARGET log4cplus)
pkg_check_modules(lz4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(pcsc REQUIRED IMPORTED_TARGET libpcsclite)
pkg_check_modules(pkcs11 REQUIRED IMPORTED_TARGET p11-kit-1)
pkg_check_modules(systemd REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(wayland REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(wayland_protocols REQUIRED wayland-protocols)
pkg_get_variable(ZEVRA_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
pkg_check_modules(wayland_scanner REQUIRED wayland-scanner)
pkg_get_variable(ZEVRA_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_check_modules(xcb REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(xmlsec REQUIRED IMPORTED_TARGET xmlsec1-openssl)

# The system's interpreter, because one that comes earlier on PATH may not see Debian's modules.
find_program(ZEVRA_PYTHON python3 HINTS /usr/bin REQUIRED)

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    find_package(benchmark REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
