# Cross build for a Debian multiarch target: the compiler of Debian's cross toolchain
# (crossbuild-essential-ARCH) and the target's libraries from the multiarch packages
# (libncurses-dev:ARCH ...). VORLANE_TRIPLET names the target, for example aarch64-linux-gnu or
# arm-linux-gnueabihf; the programs and tests built run under qemu-user.
#   cmake -S . -B build-arm64 --toolchain cmake/cross-linux.cmake -DVORLANE_TRIPLET=aarch64-linux-gnu
if(NOT VORLANE_TRIPLET)
  message(FATAL_ERROR "VORLANE_TRIPLET is not set (aarch64-linux-gnu, arm-linux-gnueabihf)")
endif()
# Passed on to the compiler checks, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORLANE_TRIPLET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" VORLANE_CPU "${VORLANE_TRIPLET}")
set(CMAKE_SYSTEM_PROCESSOR ${VORLANE_CPU})
set(CMAKE_C_COMPILER ${VORLANE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORLANE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VORLANE_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${VORLANE_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config of the target")

if(VORLANE_CPU STREQUAL "aarch64")
  set(qemu qemu-aarch64)
elseif(VORLANE_CPU STREQUAL "arm")
  set(qemu qemu-arm)
else()
  set(qemu qemu-${VORLANE_CPU})
endif()
find_program(VORLANE_QEMU ${qemu})
if(VORLANE_QEMU)
  # The target's dynamic loader and libraries are the multiarch packages' (libc6:ARCH,
  # libstdc++6:ARCH in /lib/TRIPLET), as on the target itself. Not the cross toolchain's copy
  # under /usr/TRIPLET (qemu -L): its C library may be of another build than the multiarch
  # loader's, and the two mixed hang the first thread started.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANE_QEMU})
endif()
