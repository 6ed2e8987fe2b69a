# Finds the TrueType file of DejaVu Sans Mono, the built-in font that the drawing layer
# embeds for status text, and sets ATLIMAGE_BUILTIN_FONT to it.
#
# -DATLIMAGE_BUILTIN_FONT=/path/to/DejaVuSansMono.ttf names the file. Otherwise the
# usual font folders of Linux, the BSDs, macOS and Windows are searched, then fontconfig
# is asked. The font comes from the system's packages (Debian: fonts-dejavu-core); it is
# never copied into the repository.
set(ATLIMAGE_BUILTIN_FONT "" CACHE FILEPATH "DejaVuSansMono.ttf to embed as the built-in font (searched for when empty)")

if(NOT ATLIMAGE_BUILTIN_FONT)
  find_file(ATLIMAGE_DEJAVU_SANS_MONO DejaVuSansMono.ttf
    PATHS
      /usr/share/fonts /usr/local/share/fonts /usr/X11R6/lib/X11/fonts
      "$ENV{HOME}/.local/share/fonts" "$ENV{HOME}/.fonts"
      /opt/homebrew/share/fonts /Library/Fonts /System/Library/Fonts "$ENV{HOME}/Library/Fonts"
      "$ENV{WINDIR}/Fonts" "$ENV{LOCALAPPDATA}/Microsoft/Windows/Fonts"
    PATH_SUFFIXES truetype/dejavu dejavu TTF truetype dejavu-sans-mono-fonts
    NO_DEFAULT_PATH)
  if(NOT ATLIMAGE_DEJAVU_SANS_MONO)
    find_program(ATLIMAGE_FC_MATCH fc-match)
    if(ATLIMAGE_FC_MATCH)
      execute_process(COMMAND "${ATLIMAGE_FC_MATCH}" -f "%{file}" "DejaVu Sans Mono:style=Book"
        OUTPUT_VARIABLE matched RESULT_VARIABLE fc_status ERROR_QUIET)
      # fc-match always answers with some font; only the one asked for will do.
      get_filename_component(matched_name "${matched}" NAME)
      if(fc_status EQUAL 0 AND matched_name STREQUAL "DejaVuSansMono.ttf" AND EXISTS "${matched}")
        set(ATLIMAGE_DEJAVU_SANS_MONO "${matched}" CACHE FILEPATH "" FORCE)
      endif()
    endif()
  endif()
  if(NOT ATLIMAGE_DEJAVU_SANS_MONO)
    message(FATAL_ERROR
      "atlimage: DejaVuSansMono.ttf, the built-in font, was not found in the usual font folders "
      "nor by fontconfig. Install it (Debian/Ubuntu: apt-get install fonts-dejavu-core; "
      "Fedora: dejavu-sans-mono-fonts; macOS: brew install --cask font-dejavu) or name the file "
      "with -DATLIMAGE_BUILTIN_FONT=/path/to/DejaVuSansMono.ttf")
  endif()
  set(ATLIMAGE_BUILTIN_FONT "${ATLIMAGE_DEJAVU_SANS_MONO}")
elseif(NOT EXISTS "${ATLIMAGE_BUILTIN_FONT}")
  message(FATAL_ERROR "atlimage: ATLIMAGE_BUILTIN_FONT names no file: ${ATLIMAGE_BUILTIN_FONT}")
endif()
message(STATUS "atlimage: built-in font ${ATLIMAGE_BUILTIN_FONT}")
