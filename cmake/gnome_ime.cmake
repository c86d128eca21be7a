# What GNOME Wayland sessions need beside the back end: the project's GNOME Shell extension
# (the window list and activation) and its set-up script.
option(ZELVAN_GNOME "Build the GNOME Wayland back end and its helpers" ON)
if(NOT ZELVAN_GNOME)
  return()
endif()

include(GNUInstallDirs)
install(DIRECTORY packaging/gnome-shell-extension/zelvan-desktop@zelvan.org
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)
install(PROGRAMS scripts/gnome-session-setup.sh
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zelvan-desktop)
