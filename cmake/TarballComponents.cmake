# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE). A tarball is
# a plain install, which leaves out the web page as `cmake --install` does;
# it holds everything, so it takes the page's component for it as well,
# which is the page without the Debian package's files.
if(CPACK_GENERATOR MATCHES "^(7Z|TBZ2|TGZ|TXZ|TZ|TZST|ZIP)$" AND CPACK_QUOLVERT_WEB)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CPACK_QUOLVERT_BUILD_DIR};quolvert;ALL;/"
    "${CPACK_QUOLVERT_BUILD_DIR};quolvert;tarball-web;/")
endif()
