# Installing Vantyx as a desktop program (the GNUInstallDirs layout under CMAKE_INSTALL_PREFIX) and its
# Debian package (cpack -G DEB). Only the program and what it reads at run time are installed; the
# settings and the database stay in the user's own folders, so nothing is written under the prefix.
include(GNUInstallDirs)

# One name everywhere the desktop looks the program up: the desktop entry's file name, the icon's name,
# the AppStream id and the Wayland app id (QGuiApplication::setDesktopFileName in main.cpp). The X11
# window class is the application name, which also names the settings folder (~/.config/vantyx/vantyx):
# StartupWMClass is made from the same value, so the desktop groups the windows under the icon.
set(VANTYX_APP_ID app.vantyx.Vantyx)
set(VANTYX_APP_NAME vantyx)
set(VANTYX_EXECUTABLE vantyx)
set(VANTYX_RELEASE_DATE 2026-12-17)
target_compile_definitions(vantyx PRIVATE VANTYX_APP_ID="${VANTYX_APP_ID}" VANTYX_APP_NAME="${VANTYX_APP_NAME}")

# The interface font: the npm package that scripts/setup.sh fetches into the source folder. The tests
# are told this folder through their environment (tests/CMakeLists.txt), wherever their build folder is.
set(VANTYX_FONT_PACKAGE_DIR "${PROJECT_SOURCE_DIR}/node_modules/@fontsource/poppins" CACHE PATH
    "The npm package @fontsource/poppins (scripts/setup.sh fetches it): the interface font and its licence")
set(VANTYX_FONT_DIR "${VANTYX_FONT_PACKAGE_DIR}/files")
# The installed program finds its font in the prefix's share/vantyx/fonts, by the absolute path for the
# prefix it was built for and relative to its executable for a tree installed or packaged elsewhere.
set(VANTYX_FONT_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/vantyx/fonts")
file(RELATIVE_PATH VANTYX_FONT_DIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/vantyx/fonts")
set_property(SOURCE src/ui/util/font_util.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    VANTYX_INSTALLED_FONT_DIR="${CMAKE_INSTALL_FULL_DATADIR}/vantyx/fonts"
    VANTYX_FONT_DIR_FROM_BIN="${VANTYX_FONT_DIR_FROM_BIN}")
# The files the program loads (the Latin subset of the weights the interface uses, src/ui/util/font_util.cpp):
# woff2, and woff where woff2 cannot be read.
set(VANTYX_FONT_FILES)
foreach(weight 400 500 600 700)
    foreach(style normal italic)
        foreach(ext woff2 woff)
            list(APPEND VANTYX_FONT_FILES "${VANTYX_FONT_DIR}/poppins-latin-${weight}-${style}.${ext}")
        endforeach()
    endforeach()
endforeach()

# The icon: drawn once as SVG, rendered into the theme's PNG sizes at build time so they never drift.
add_executable(vantyx_render_icon cmake/render_icon.cpp)
target_link_libraries(vantyx_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(vantyx_render_icon PROPERTIES AUTOMOC OFF)
set(VANTYX_ICON_SVG "${PROJECT_SOURCE_DIR}/data/desktop/${VANTYX_APP_ID}.svg")
set(VANTYX_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}")
    set(png "${dir}/${VANTYX_APP_ID}.png")
    add_custom_command(
        OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
        COMMAND vantyx_render_icon "${VANTYX_ICON_SVG}" "${png}" ${size}
        DEPENDS vantyx_render_icon "${VANTYX_ICON_SVG}"
        COMMENT "Rendering the program icon at ${size} pixels"
        VERBATIM)
    list(APPEND VANTYX_ICON_PNGS "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(vantyx_icons ALL DEPENDS ${VANTYX_ICON_PNGS})
install(FILES "${VANTYX_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# configure_file writes an unset variable as nothing, and an empty StartupWMClass or id still passes both
# validators: a template naming a variable that is not set stops the configure instead.
function(vantyx_configure_desktop_file name)
    set(template "${PROJECT_SOURCE_DIR}/data/desktop/${name}.in")
    file(READ "${template}" text)
    string(REGEX MATCHALL "@[A-Za-z_]+@" references "${text}")
    foreach(reference IN LISTS references)
        string(REPLACE "@" "" variable "${reference}")
        if("${${variable}}" STREQUAL "")
            message(FATAL_ERROR "${template} names ${reference}, which is not set")
        endif()
    endforeach()
    configure_file("${template}" "${CMAKE_CURRENT_BINARY_DIR}/desktop/${name}" @ONLY)
endfunction()
vantyx_configure_desktop_file(${VANTYX_APP_ID}.desktop)
vantyx_configure_desktop_file(${VANTYX_APP_ID}.metainfo.xml)

install(TARGETS vantyx RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/desktop/${VANTYX_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/desktop/${VANTYX_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# A tree or package without the interface font would draw every text in the system sans, which cuts
# texts the layout measured with the font: the install stops instead.
install(CODE "
    foreach(file IN ITEMS \"${VANTYX_FONT_PACKAGE_DIR}/LICENSE\" ${VANTYX_FONT_FILES})
        if(NOT EXISTS \"\${file}\")
            message(FATAL_ERROR \"The interface font is missing (\${file}): scripts/setup.sh fetches it into ${VANTYX_FONT_PACKAGE_DIR}\")
        endif()
    endforeach()")
install(FILES ${VANTYX_FONT_FILES} DESTINATION "${VANTYX_FONT_INSTALL_DIR}")
install(FILES "${VANTYX_FONT_PACKAGE_DIR}/LICENSE" DESTINATION "${VANTYX_FONT_INSTALL_DIR}" RENAME OFL.txt)

# The Debian package. Its Depends are the libraries the program links (dpkg-shlibdeps) and what it
# needs at run time without linking it: rclone on PATH, fuse3 for mounts, Qt's SQLite driver for the
# database, and the fonts scripts/setup.sh installs (the Material icons, the fallbacks that draw
# Japanese, Chinese and Korean labels).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantyx)
set(CPACK_PACKAGE_VENDOR Vantyx)
set(CPACK_PACKAGE_CONTACT "Vantyx <feedback@vantyx.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop front end for rclone")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantyx starts its own rclone in remote-control mode on the loopback interface, or talks to
other rclone remote-control servers, and lets you browse remotes and local disks side by
side, copy, move and delete files, run saved sync and bidirectional sync jobs, watch
transfers, compare folders, and create remotes and mounts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantyx.app/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "rclone, fuse3, libqt6sql6-sqlite, fonts-material-design-icons-iconfont, fonts-noto-cjk")
# The standard texts of Qt's own controls in the interface language; English without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
