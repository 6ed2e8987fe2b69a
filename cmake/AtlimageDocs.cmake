# The API reference and atlastool's manual page, for the top-level build.
#   atlimage_docs   Doxygen over the public headers (docs/Doxyfile) into BUILD/docs/html;
#                   its warnings go to BUILD/docs/warnings.log. Only when Doxygen is found.
#   atlastool_man   atlastool.1 made from `atlastool --help` (docs/man_from_help.awk),
#                   built with atlastool and installed under share/man/man1, when the
#                   tools are built.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(ATLIMAGE_DOCS_DIR "${PROJECT_BINARY_DIR}/docs")
  add_custom_target(atlimage_docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${ATLIMAGE_DOCS_DIR}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ATLIMAGE_DOCS_DIR}"
    COMMAND ${CMAKE_COMMAND} -E env "ATLIMAGE_DOCS_OUTPUT=${ATLIMAGE_DOCS_DIR}" "${DOXYGEN_EXECUTABLE}" docs/Doxyfile
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "API reference: ${ATLIMAGE_DOCS_DIR}/html/index.html, warnings in ${ATLIMAGE_DOCS_DIR}/warnings.log"
    VERBATIM)
endif()

find_program(ATLIMAGE_AWK awk)
if(ATLIMAGE_AWK AND UNIX AND TARGET atlastool)
  set(atlastool_man "${PROJECT_BINARY_DIR}/man/atlastool.1")
  add_custom_command(OUTPUT "${atlastool_man}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND sh -c "\"$1\" --help | \"$2\" -v version=$3 -f \"$4\" > \"$5\""
      atlastool_man $<TARGET_FILE:atlastool> "${ATLIMAGE_AWK}" ${PROJECT_VERSION}
      "${PROJECT_SOURCE_DIR}/docs/man_from_help.awk" "${atlastool_man}"
    DEPENDS atlastool "${PROJECT_SOURCE_DIR}/docs/man_from_help.awk"
    COMMENT "Manual page: man/atlastool.1"
    VERBATIM)
  add_custom_target(atlastool_man ALL DEPENDS "${atlastool_man}")
  if(ATLAS_INSTALL)
    include(GNUInstallDirs)
    install(FILES "${atlastool_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
endif()
