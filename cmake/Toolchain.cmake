set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual -Werror)
# Designated initialisers leave out what keeps its default.
add_compile_options(-Wno-missing-field-initializers)
# The measurement methods fix their precision: a fused multiply-add would change billed figures.
add_compile_options(-ffp-contract=off)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 reports these inside the standard library's own inlined code.
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-array-bounds)
else()
    add_compile_options(-Wno-unknown-warning-option)
endif()

set(QD_SANITIZE "" CACHE STRING "Sanitizers to build with, as -fsanitize takes them")
if(QD_SANITIZE)
    add_compile_options(-fsanitize=${QD_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # g++, which builds the program, copies a member of a packed block before it binds a reference to it.
        add_compile_options(-fno-sanitize=alignment)
    endif()
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${QD_SANITIZE})
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # Paths below the base folder are hashed as relative ones, so that every clone of the project shares the cache. A
    # base folder that the environment names, one above several clones, takes precedence.
    if(DEFINED ENV{CCACHE_BASEDIR})
        set(QD_CCACHE_BASEDIR $ENV{CCACHE_BASEDIR})
    else()
        set(QD_CCACHE_BASEDIR ${PROJECT_SOURCE_DIR})
    endif()
    find_program(ENV_PROGRAM env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ENV_PROGRAM} CCACHE_BASEDIR=${QD_CCACHE_BASEDIR} ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()
