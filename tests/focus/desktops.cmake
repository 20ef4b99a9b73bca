# The wlroots focus source's tests draw their own windows: the xdg-shell client code for them.
include(${PROJECT_SOURCE_DIR}/cmake/WaylandProtocol.cmake)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing: scripts/deps.sh installs it")
endif()
molvane_wayland_protocol(focus_tests ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
