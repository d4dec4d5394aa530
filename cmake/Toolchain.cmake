# Language level, warnings, hardening and sanitizers for everything that is compiled.

include(GNUInstallDirs)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The build tree has the shape of an installation, so programs find their libraries the same way.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

foreach(language C CXX)
    set(CMAKE_${language}_FLAGS_RELEASE "-O2 -DNDEBUG -D_FORTIFY_SOURCE=2")
    set(CMAKE_${language}_FLAGS_CHECKED "-Og -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")
endforeach()

add_compile_options(-Wall -Wextra -Wformat=2 -Wno-format-nonliteral -Wno-missing-field-initializers
    -Werror -fstack-protector-strong -fstack-clash-protection
    "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual>")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports these inside std::string and std::vector, wrongly (GCC bugs 105329, 100366),
    # and GCC 14 the last inside std::string, std::shared_ptr and std::optional (GCC bug 107138).
    # -Wuninitialized still reports what is certainly read before it is set.
    add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
        -Wno-array-bounds -Wno-maybe-uninitialized)
endif()
add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack,--as-needed)

include(CheckPIESupported)
check_pie_supported()

if(ZEVRA_SANITIZE)
    add_compile_options(-fsanitize=${ZEVRA_SANITIZE} -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${ZEVRA_SANITIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Instrumentation confuses this analysis; the release build still runs it.
        add_compile_options(-Wno-maybe-uninitialized)
        if(ZEVRA_SANITIZE MATCHES "thread")
            # The networking library's handler fences are backed by its locks, which the
            # sanitizer does see.
            add_compile_options(-Wno-tsan)
        endif()
    endif()
endif()
if(ZEVRA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # With paths relative to the checkout, every checkout shares one cache.
    set(launcher env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
