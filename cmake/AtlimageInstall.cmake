# Install rules of the package: the libraries with their public headers, the CMake
# package (atlimage::atlimage, atlimage::platform, atlimage::data, atlimage::io,
# atlimage_embed_files()), a version file, two pkg-config files (atlimage, and
# atlimage-data for programs that only read atlases), and the licence and notice files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ATLIMAGE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/atlimage")

install(TARGETS ${ATLIMAGE_INSTALLED_TARGETS} EXPORT atlimageTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT atlimageTargets NAMESPACE atlimage:: DESTINATION ${ATLIMAGE_CMAKE_DIR})

configure_package_config_file(cmake/atlimageConfig.cmake.in
  "${PROJECT_BINARY_DIR}/atlimageConfig.cmake" INSTALL_DESTINATION ${ATLIMAGE_CMAKE_DIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/atlimageConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/atlimageConfig.cmake"
    "${PROJECT_BINARY_DIR}/atlimageConfigVersion.cmake"
    cmake/AtlimageEmbedFiles.cmake
  DESTINATION ${ATLIMAGE_CMAKE_DIR})

# pkg-config: the libraries are static, so their dependencies go in Requires. The file
# finds the prefix from its own place, so an install moved with --prefix still works.
file(RELATIVE_PATH ATLIMAGE_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" ATLIMAGE_PC_TO_PREFIX "${ATLIMAGE_PC_TO_PREFIX}")
set(ATLIMAGE_PC_PREFIX "\${pcfiledir}/${ATLIMAGE_PC_TO_PREFIX}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ATLIMAGE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ATLIMAGE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ATLIMAGE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/atlimage.pc.in "${PROJECT_BINARY_DIR}/atlimage.pc" @ONLY)
configure_file(cmake/atlimage-data.pc.in "${PROJECT_BINARY_DIR}/atlimage-data.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/atlimage.pc" "${PROJECT_BINARY_DIR}/atlimage-data.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES LICENSE NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
