# The Wayland desktops' focus sources: wlroots compositors over libwayland-client, KWin and GNOME Shell
# over sd-bus.
include(${PROJECT_SOURCE_DIR}/cmake/WaylandProtocol.cmake)
pkg_check_modules(FOCUS_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(FOCUS_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
molvane_wayland_protocol(focus ${CMAKE_CURRENT_SOURCE_DIR}/protocols/wlr-foreign-toplevel-management-unstable-v1.xml)
target_link_libraries(focus PUBLIC platform PkgConfig::FOCUS_WAYLAND PkgConfig::FOCUS_SYSTEMD)
