# The kinds of target that the suite is made of. All of them take
#   SOURCES <file>...   LINK <private dependency>...   PUBLIC <dependency that its headers need>...

include(GoogleTest)

# A folder may use only the folders that come before it here.
set(ZEVRA_LAYERS
    platform common cryptomodule pkitoolkit keystead components controls utilities service agent)

function(_zevra_layer_of folder result)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${folder}")
    string(REGEX REPLACE "/.*" "" top "${relative}")
    list(FIND ZEVRA_LAYERS "${top}" index)
    set(${result} ${index} PARENT_SCOPE)
endfunction()

function(_zevra_check_layers)
    get_property(targets GLOBAL PROPERTY ZEVRA_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(layer ${target} ZEVRA_LAYER)
        get_target_property(dependencies ${target} LINK_LIBRARIES)
        foreach(dependency IN LISTS dependencies)
            if(layer GREATER_EQUAL 0 AND dependency IN_LIST targets)
                get_target_property(used ${dependency} ZEVRA_LAYER)
                if(used GREATER layer OR used LESS 0)
                    message(FATAL_ERROR "${target} must not use ${dependency}, which lies above it")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()
cmake_language(DEFER CALL _zevra_check_layers)

# Reads the arg_ variables of its caller.
function(_zevra_set_up name)
    target_sources(${name} PRIVATE ${arg_SOURCES})
    target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_LINK})
    _zevra_layer_of("${CMAKE_CURRENT_SOURCE_DIR}" layer)
    set_target_properties(${name} PROPERTIES ZEVRA_LAYER ${layer})
    set_property(GLOBAL APPEND PROPERTY ZEVRA_TARGETS ${name})
endfunction()

# A product is built by the target "products" and installed: programs to bin, libraries to lib.
function(_zevra_count_as_product name)
    get_target_property(layer ${name} ZEVRA_LAYER)
    if(layer GREATER_EQUAL 0)
        add_dependencies(products ${name})
        install(TARGETS ${name} RUNTIME DESTINATION bin LIBRARY DESTINATION lib)
    endif()
endfunction()

# A static library, or with OBJECT a set of objects that a shared library takes whole.
function(zevra_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "" "SOURCES;LINK;PUBLIC")
    if(arg_OBJECT)
        add_library(${name} OBJECT)
    else()
        add_library(${name} STATIC)
    endif()
    _zevra_set_up(${name})
endfunction()

# lib/lib<name>.so, exporting only what the version script EXPORTS lets out.
function(zevra_shared_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORTS" "SOURCES;LINK;PUBLIC")
    add_library(${name} SHARED)
    _zevra_set_up(${name})
    _zevra_count_as_product(${name})
    cmake_path(ABSOLUTE_PATH arg_EXPORTS)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${arg_EXPORTS}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${arg_EXPORTS}")
    if(NOT ZEVRA_SANITIZE)
        target_link_options(${name} PRIVATE LINKER:--no-undefined)
    endif()
endfunction()

# bin/<name>.
function(zevra_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    add_executable(${name})
    _zevra_set_up(${name})
    _zevra_count_as_product(${name})
endfunction()

# Stamps a program or shared library with a version such as 1,0,1,5 (platform/version_note.h).
function(zevra_file_version name version)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/platform/version_stamp.cpp")
    target_compile_definitions(${name} PRIVATE "ZEVRA_FILE_VERSION=${version}")
endfunction()

# Copies files to share/zevra/, where platform::sharedFolder() finds them, built or installed.
function(zevra_shared_files)
    foreach(file IN LISTS ARGN)
        cmake_path(GET file FILENAME name)
        configure_file("${file}" "${PROJECT_BINARY_DIR}/share/zevra/${name}" COPYONLY)
    endforeach()
    install(FILES ${ARGN} DESTINATION share/zevra)
endfunction()

# A GoogleTest program with the ctest label LABEL. Each case runs as a process of its own, unless
# WHOLE says that the cases share something costly, such as a server. NEEDS names targets that the
# tests run or load.
function(zevra_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "WHOLE" "LABEL" "SOURCES;LINK;NEEDS")
    add_executable(${name})
    list(APPEND arg_LINK test_main)
    _zevra_set_up(${name})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
    # Test bodies gain nothing from the optimiser and take three times as long to compile with it.
    target_compile_options(${name} PRIVATE -O0 -U_FORTIFY_SOURCE)
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
    if(arg_WHOLE)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT 600)
    else()
        gtest_discover_tests(${name} TEST_PREFIX ${name}. NO_PRETTY_VALUES
            DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${arg_LABEL} TIMEOUT 300)
    endif()
endfunction()

# One ctest test for each pytest file; with PARTS n, n tests for each, "<file>[k/n]", which each run
# every n-th case, so that a long file does not end a parallel run alone. They drive release
# programs, so sanitized builds have none.
function(zevra_pytest)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "LABEL;PARTS" "SOURCES")
    if(ZEVRA_SANITIZE)
        return()
    endif()
    if(NOT arg_PARTS)
        set(arg_PARTS 1)
    endif()
    foreach(file IN LISTS arg_SOURCES)
        cmake_path(ABSOLUTE_PATH file)
        file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}/tests" "${file}")
        foreach(part RANGE 1 ${arg_PARTS})
            set(test ${name})
            set(environment "ZEVRA_BUILD_DIR=${PROJECT_BINARY_DIR}")
            if(arg_PARTS GREATER 1)
                set(test "${name}[${part}/${arg_PARTS}]")
                list(APPEND environment "ZEVRA_PYTEST_PART=${part}/${arg_PARTS}")
            endif()
            add_test(NAME ${test}
                COMMAND "${ZEVRA_PYTHON}" -B -m pytest "${file}"
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
            # tests/conftest.py answers 77 when every case skipped; pytest's -ra said why.
            set_tests_properties(${test} PROPERTIES LABELS ${arg_LABEL} TIMEOUT 600
                SKIP_RETURN_CODE 77 ENVIRONMENT "${environment}")
        endforeach()
    endforeach()
endfunction()

# bench/<name>, which ./run bench builds and runs. See bench/report.h for what it prints.
function(zevra_bench name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;NEEDS")
    add_executable(${name} EXCLUDE_FROM_ALL)
    list(APPEND arg_LINK bench_report)
    _zevra_set_up(${name})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
    add_dependencies(benchmarks ${name})
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
endfunction()

# fuzz/<name>, from a source that defines LLVMFuzzerTestOneInput. The fuzz preset links it with
# libFuzzer; every other build makes it a test that replays tests/fuzz/corpus/<name>/.
function(zevra_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    set(target fuzz_${name})
    add_executable(${target})
    _zevra_set_up(${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
    add_dependencies(fuzzers ${target})
    if(ZEVRA_FUZZ)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(${target} PRIVATE fuzz_replay)
        add_test(NAME fuzz.${name}
            COMMAND ${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
endfunction()

# The programs and the libraries that they load, without the tests.
add_custom_target(products)
add_custom_target(benchmarks)
add_custom_target(fuzzers)

# Targets that generate headers add themselves here, so that ./run lint needs no full build.
add_custom_target(generated_sources)
