# molvane_wayland_protocol(<target> <xml>): generates the client code of a Wayland protocol with
# wayland-scanner at build time and adds it to <target>; the header is included as "<xml name>-client-protocol.h"
# from <target>'s binary folder.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
function(molvane_wayland_protocol target xml)
  get_filename_component(base ${xml} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  add_custom_command(
    OUTPUT ${out}/${base}-client-protocol.h ${out}/${base}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${base}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${base}-protocol.c
    DEPENDS ${xml}
    COMMENT "Generating the Wayland protocol code of ${base}")
  target_sources(${target} PRIVATE ${out}/${base}-client-protocol.h ${out}/${base}-protocol.c)
  target_include_directories(${target} PRIVATE ${out})
endfunction()
