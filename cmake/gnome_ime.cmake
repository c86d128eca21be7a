# What GNOME Wayland sessions need beside the back end: the project's GNOME Shell extension
# (the window list and activation), its set-up script, and the input-method engine helper that
# types text beyond the keyboard layout through IBus.
option(ZELVAN_GNOME "Build the GNOME Wayland back end and its helpers" ON)
if(NOT ZELVAN_GNOME)
  return()
endif()

# The server's side of the engine helper: the line protocol and the client that starts the
# helper. Plain C++ and POSIX; the server links this, never IBus.
add_library(zelvan_gnome_ime STATIC
  src/native/gnome/engine_protocol.cpp
  src/native/gnome/ime_engine_client.cpp)
target_link_libraries(zelvan_gnome_ime PUBLIC zelvan_common)

# The helper program, the only part that links IBus: started by the server as a child
# process and installed where the server looks for it.
pkg_check_modules(IBUS REQUIRED IMPORTED_TARGET ibus-1.0)
add_library(zelvan_ibus_engine_state STATIC src/native/gnome/ibus_engine/engine_state.cpp)
target_link_libraries(zelvan_ibus_engine_state PUBLIC zelvan_common)
add_executable(zelvan-desktop-ibus-engine
  src/native/gnome/ibus_engine/ibus_typist.cpp
  src/native/gnome/ibus_engine/main.cpp)
target_link_libraries(zelvan-desktop-ibus-engine PRIVATE zelvan_gnome_ime zelvan_ibus_engine_state PkgConfig::IBUS)
set_target_properties(zelvan-desktop-ibus-engine PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
zelvan_program_link_rules(zelvan-desktop-ibus-engine)

include(GNUInstallDirs)
install(TARGETS zelvan-desktop-ibus-engine RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zelvan-desktop)
install(DIRECTORY packaging/gnome-shell-extension/zelvan-desktop@zelvan.org
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)
install(PROGRAMS scripts/gnome-session-setup.sh
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zelvan-desktop)
