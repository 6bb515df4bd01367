# WebAssembly build (wasm32, WASI) with Debian's clang-14, wasi-libc and the
# wasm32 builds of libc++, libc++abi and clang's builtins; wasm-ld from lld-14
# links. Programs are WASI commands that Node runs (cmake/wasi-run.mjs, also
# CTest's emulator); the library itself becomes the JavaScript package's module
# (js/). SIMD128 is on unless the scalar backend is asked for.
#   cmake -S . -B build/wasm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-wasm32.cmake
set(CMAKE_SYSTEM_NAME Generic)  # no shared libraries, no platform conventions
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(QUARN_WASM_TRIPLE wasm32-wasi)
find_program(QUARN_WASM_CLANG NAMES clang-14 clang REQUIRED)
find_program(QUARN_WASM_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${QUARN_WASM_CLANG})
set(CMAKE_CXX_COMPILER ${QUARN_WASM_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${QUARN_WASM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${QUARN_WASM_TRIPLE})
# wasi-libc's headers and libraries are where Debian puts them
# (/usr/include/wasm32-wasi, /usr/lib/wasm32-wasi), which clang searches for
# this target by itself.

# The runtime libraries are built without exception support, so a throw
# could not link: say so at compile time instead. Saturating float-to-int
# conversions and sign extension are older than SIMD128 in every engine, and
# spare the checks and shifts that stand in for them. (The library's own code
# also uses bulk memory operations: see CMakeLists.txt.)
set(CMAKE_C_FLAGS_INIT "-mnontrapping-fptoint -msign-ext")
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -mnontrapping-fptoint -msign-ext")

# Only host programs are found on the host; nothing of its libraries.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUARN_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARN_NODE} ${CMAKE_CURRENT_LIST_DIR}/wasi-run.mjs)
