# Read by cpack when it makes the Debian package: the Depends line from the libraries
# the two programs load (dpkg-shlibdeps), leaving out the Calc link plugin, whose
# office libraries are only recommended.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
  include(${CPACK_TW_DEB_PROGRAMS_FILE})
  set(_work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
  file(MAKE_DIRECTORY ${_work}/debian)
  # dpkg-shlibdeps wants a control file to stand in; nothing of it is read here.
  file(WRITE ${_work}/debian/control "Source: tapewright\n\nPackage: tapewright\nArchitecture: any\n")
  set(_args "")
  foreach(program ${TW_DEB_PROGRAMS})
    list(APPEND _args -e${program})
  endforeach()
  execute_process(COMMAND dpkg-shlibdeps -O ${_args}
    WORKING_DIRECTORY ${_work}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${_err}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${_out}")
  # The window system plugin is loaded by name at run time; no linker sees it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, qt6-qpa-plugins")
  message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
