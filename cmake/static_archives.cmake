# Links a pkg-config module's libraries from their static archives. Every shared library a
# process starts with is mapped and relocated before main, page by page; the C++ library,
# libdeflate, zlib and XCB cost more at start than the whole first reply.
#
# zelvan_prefer_archives(MODULE) points the imported target PkgConfig::MODULE at the
# archives of MODULE_STATIC_LIBRARIES, each library once, after every library that needs it;
# glibc's own libraries stay shared.
function(zelvan_prefer_archives module)
  set(names ${${module}_STATIC_LIBRARIES})
  # pkg-config repeats a library after each one that needs it; the last place is the one
  # that serves them all.
  list(REVERSE names)
  list(REMOVE_DUPLICATES names)
  list(REVERSE names)
  set(libraries)
  foreach(name IN LISTS names)
    if(name MATCHES "^(c|m|dl|pthread|rt)$")
      list(APPEND libraries ${name})
      continue()
    endif()
    find_library(ZELVAN_ARCHIVE_${name} lib${name}.a HINTS ${${module}_STATIC_LIBRARY_DIRS} REQUIRED)
    list(APPEND libraries ${ZELVAN_ARCHIVE_${name}})
  endforeach()
  set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_LINK_LIBRARIES ${libraries})
endfunction()
