# A folder is a target: it builds every .cpp file that lies directly in it, and takes its name from the folder.
include(GoogleTest)

# Adds every folder at or below the given ones that has a CMakeLists.txt.
function(qd_add_folders)
    list(TRANSFORM ARGN APPEND /CMakeLists.txt OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${patterns})
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# A folder in sumeters/ takes "su" before its name, which tells qd_suorifice from the qd_orifice that it stands on.
macro(qd_read_folder)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME name)
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/sumeters/[^/]+$")
        set(name su${name})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
endmacro()

# The static library qd_<folder>; the arguments are the libraries that it stands on.
function(qd_library)
    qd_read_folder()
    add_library(qd_${name} STATIC ${sources})
    target_include_directories(qd_${name} PUBLIC ${PROJECT_SOURCE_DIR}/qdApp)
    target_link_libraries(qd_${name} PUBLIC ${ARGN})
endfunction()

# The headers in which the apps of this folder publish the registers that others use, as a library of their own:
# qd_<folder>_registers. It stands on qdCommon alone, so that any library may link it, even one below the app.
function(qd_published_registers)
    qd_read_folder()
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
    add_library(qd_${name}_registers INTERFACE)
    target_sources(qd_${name}_registers INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/qdApp
                   FILES ${headers})
    target_link_libraries(qd_${name}_registers INTERFACE qd_qdCommon)
    target_link_libraries(qd_${name} PUBLIC qd_${name}_registers)
endfunction()

# The test program test_<folder>, whose tests carry the folder's name as their CTest label.
function(qd_tests)
    qd_read_folder()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARGN} qd_support GTest::gmock GTest::gtest_main)
    # Test bodies are slow to optimise and gain nothing from it.
    target_compile_options(test_${name} PRIVATE -O0)
    gtest_discover_tests(test_${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()

# The benchmark program bench_<folder>. Only the target "benchmarks" builds it.
add_custom_target(benchmarks)
function(qd_benchmarks)
    qd_read_folder()
    add_executable(bench_${name} EXCLUDE_FROM_ALL ${sources})
    target_link_libraries(bench_${name} PRIVATE ${ARGN} qd_support benchmark::benchmark_main)
    add_dependencies(benchmarks bench_${name})
endfunction()

# Lets a source file of this folder fill an array with the bytes of `file`: { #include QD_EMBEDDED_BYTES }.
function(qd_embed source file)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${source}.bytes)
    add_custom_command(OUTPUT ${output} DEPENDS ${file} VERBATIM
                       COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/Embed.cmake)
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${output}
                                COMPILE_DEFINITIONS QD_EMBEDDED_BYTES="${output}")
endfunction()
