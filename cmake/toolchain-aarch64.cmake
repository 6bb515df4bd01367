# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). Executables are linked statically so that qemu's
# user-mode emulator runs them on an x86-64 host without an aarch64 loader or
# shared libraries; CTest and test discovery go through that emulator.
#   cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUARN_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUARN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUARN_CROSS_TRIPLE}-g++)
# The export-list test reads the library with CMAKE_NM: use the cross one.
find_program(CMAKE_NM ${QUARN_CROSS_TRIPLE}-nm REQUIRED)

# Libraries, headers and CMake packages come from the aarch64 tree only, so no
# host (x86-64) GoogleTest or JSON library can leak in; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(QUARN_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARN_QEMU_AARCH64})
