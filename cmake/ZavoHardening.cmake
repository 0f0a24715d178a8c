# Debian's hardening, as dpkg-buildflags names it: stack protector, format
# checks and fortified C library calls (these need an optimised build) for the
# sources that follow; read-only relocations bound at start for every link.
# The sanitizer builds go without: their runtimes take over the same calls.
function(zavo_harden_what_follows)
  find_program(ZAVO_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT ZAVO_DPKG_BUILDFLAGS OR ZAVO_SANITIZE)
    return()
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${ZAVO_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Only the hardening: optimisation, debug information and paths stay ours.
    list(FILTER flags INCLUDE REGEX "^(-fstack-|-fcf-protection|-Wformat|-Werror=format|-D_FORTIFY_SOURCE|-Wl,-z,)")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    elseif(kind STREQUAL "CPPFLAGS")
      foreach(flag IN LISTS flags)
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
      endforeach()
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endfunction()
