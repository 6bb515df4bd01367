# Cross build for 64-bit ARM Linux with Debian's clang-14 over the aarch64
# tree of Debian's cross toolchain (/usr/aarch64-linux-gnu and the cross
# libstdc++ and binutils that g++-aarch64-linux-gnu brings). The library's
# first platforms compile with clang, whose defaults differ from g++'s (for
# one, it fuses a multiply and an add within an expression into one rounding):
# this build runs the NEON backend as clang makes it. Executables are linked
# statically and run under qemu-aarch64, as in toolchain-aarch64.cmake.
#   cmake -S . -B build/aarch64-clang -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-clang.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUARN_CROSS_TRIPLE aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER clang-14 REQUIRED)
find_program(CMAKE_CXX_COMPILER clang++-14 REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${QUARN_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${QUARN_CROSS_TRIPLE})
# The export-list test reads the library with CMAKE_NM: use the cross one.
find_program(CMAKE_NM ${QUARN_CROSS_TRIPLE}-nm REQUIRED)

# Libraries, headers and CMake packages come from the aarch64 tree only;
# programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(QUARN_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARN_QEMU_AARCH64})
