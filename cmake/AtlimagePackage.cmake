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
# atlastool links the same libraries dynamically; their runtime packages come with the
# -dev ones above, so no shlibdeps scan is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Texture atlases for 2D sprites: static libraries and headers
 Reads atlas descriptions and their PNG, and draws entries, animation frames
 and glyph text from one texture, batched, on an SDL window of its own or on a
 game's own SDL window with its GL context, or its SDL_Renderer. Includes the
 CMake package (find_package(atlimage)), pkg-config files and atlastool, the
 atlas packer.")

include(CPack)
