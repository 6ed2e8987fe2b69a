# The Debian package of the library: `cpack -G DEB` in a build with the install rules
# makes libatlimage-dev_<version>_<arch>.deb, holding exactly what `cmake --install`
# installs (the static libraries, headers, CMake package, pkg-config files, atlastool
# when the tools are built, licence and notice), under /usr.
#
# The libraries are static and the package configuration finds SDL2, libpng, OpenGL
# and FreeType again (find_dependency), so their -dev packages are the dependencies;
# fonts-dejavu-core is not one: the font is compiled into the library.
set(CPACK_PACKAGE_NAME "libatlimage-dev")
set(CPACK_PACKAGE_VENDOR "atlasbench")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "atlasbench developers <atlasbench@localhost>")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-dev, libpng-dev, libgl-dev, libfreetype-dev")
# atlastool's own shared libraries (HarfBuzz among them) are added by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Below the summary line, which CPack takes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Static libraries and headers. They read atlas descriptions and their PNG, and draw
entries, animation frames and glyph text from one texture, batched, on a window of
their own, on a game's own SDL window and GL context, or on its SDL_Renderer.
Includes the CMake package (find_package(atlimage)), pkg-config files and atlastool,
the atlas packer.")

include(CPack)
