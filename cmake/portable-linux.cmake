# Toolchain file of the portable Linux build: a binary that runs on glibc 2.31 and later
# (Debian 11, Ubuntu 20.04, RHEL 9 and every newer distribution), for the root's architecture
# (this machine's, or arm64 cross-built on x86-64).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/portable-linux.cmake -DZELVAN_SYSROOT=ROOT ...
# ROOT is a Debian 11 root (scripts/debian-root.sh). This machine's GCC compiles against the
# root's headers and links against its glibc, Wayland client and xkbcommon libraries, so that
# the binary asks for no symbol those versions lack. It holds, as every Linux build does, GCC's
# own C++ library, this machine's libdeflate and zlib (which the root keeps in /usr/local; a
# root of another architecture has its own) and XCB (the root's). Two pieces need care:
# libgcc's unwinder calls glibc 2.35's _dl_find_object, so the root's older one (GCC 10's, on
# dl_iterate_phdr) is linked instead, and the C++ library's two glibc 2.32+ symbols are
# defined by src/main/glibc_compat.c (ZELVAN_GLIBC_COMPAT).
if(NOT ZELVAN_SYSROOT)
  set(ZELVAN_SYSROOT "$ENV{ZELVAN_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${ZELVAN_SYSROOT}/usr/include")
  message(FATAL_ERROR "ZELVAN_SYSROOT must name a Debian 11 root (scripts/debian-root.sh), not '${ZELVAN_SYSROOT}'")
endif()
# try_compile projects read this file again: they get the root from the environment.
set(ENV{ZELVAN_SYSROOT} "${ZELVAN_SYSROOT}")

set(CMAKE_SYSROOT "${ZELVAN_SYSROOT}")

file(GLOB zelvan_root_libc "${ZELVAN_SYSROOT}/usr/lib/*-linux-gnu/libc.so")
get_filename_component(zelvan_root_libdir "${zelvan_root_libc}" DIRECTORY)
get_filename_component(zelvan_triple "${zelvan_root_libdir}" NAME)
string(REGEX REPLACE "-.*" "" zelvan_arch "${zelvan_triple}")
if(zelvan_arch STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  set(CMAKE_C_COMPILER gcc)
  set(CMAKE_CXX_COMPILER g++)
else()
  # A root of another architecture: Debian's cross GCC of the same version, and the root's
  # own wayland-scanner under qemu-user (the scanner's version decides the code it writes).
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${zelvan_arch})
  set(CMAKE_C_COMPILER ${zelvan_triple}-gcc)
  set(CMAKE_CXX_COMPILER ${zelvan_triple}-g++)
  set(ZELVAN_WAYLAND_SCANNER qemu-${zelvan_arch}-static -L ${ZELVAN_SYSROOT} ${ZELVAN_SYSROOT}/usr/bin/wayland-scanner)
endif()
file(GLOB zelvan_root_gcc LIST_DIRECTORIES true "${ZELVAN_SYSROOT}/usr/lib/gcc/${zelvan_triple}/*")
if(NOT zelvan_root_libc OR NOT zelvan_root_gcc)
  message(FATAL_ERROR "${ZELVAN_SYSROOT} lacks libc6-dev or libgcc-10-dev")
endif()

# GCC takes its start files and library folders from its own installation first: -B and -L
# put the root's glibc ahead of this machine's, and the root's GCC folder serves libgcc.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-B${zelvan_root_libdir}/ -L${zelvan_root_libdir} -L${ZELVAN_SYSROOT}/lib/${zelvan_triple} -L${zelvan_root_gcc}")

# pkg-config reads the root's modules and puts the root before their folders.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZELVAN_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${ZELVAN_SYSROOT}/usr/local/lib/pkgconfig:${zelvan_root_libdir}/pkgconfig:${ZELVAN_SYSROOT}/usr/share/pkgconfig")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZELVAN_GLIBC_COMPAT ON CACHE BOOL "Define the glibc 2.32+ symbols that the static C++ library asks for" FORCE)
