# The Debian package (scripts/package.sh): CPack over the install tree, dependencies computed by
# dpkg-shlibdeps, and maintainer scripts that only reload udev and load uinput.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME molvane)
set(CPACK_PACKAGE_VENDOR Molvane)
set(CPACK_PACKAGE_CONTACT "Molvane <support@molvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration program of the Molvane MK71 keyboard")
# CPack puts the summary above this as the synopsis line and indents every line by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Profiles, key remapping, macros, lighting effects, per-key colours, a
music-reactive effect and firmware updates for the Molvane MK71 keyboard,
in a window (molvane) and on the command line (molvanectl). The udev rules
give the user at the seat the keyboard and /dev/uinput; nothing runs as
root. The command molvanectl doctor says what is missing when something
does not work.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.molvane.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/dist/debian/postinst ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The tree does not depend on the prefix it was configured for, so any build folder packages as /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${MOLVANE_PRIVATE_LIBDIR})
# Debian's copyright and changelog go into the package only, not into every install (the changelog is
# named as a native package's: the package is built from our own tree); the binaries lose their notes.
set(CPACK_MOLVANE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_MOLVANE_VERSION ${PROJECT_VERSION})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianTree.cmake)
include(CPack)
