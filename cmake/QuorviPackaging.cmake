# Installed like a Debian system expects, and one .deb for each part (cpack -G DEB in the build
# folder):
#   quorvi-server: /usr/bin/quorvi-server (its web pages are built in), deploy/ (systemd unit,
#                  settings, nginx site) under /usr/share/quorvi-server/deploy, the unit itself
#                  in /usr/lib/systemd/system; the package's postinst makes the quorvi user and
#                  /etc/quorvi/server.env from the example
#   quorvi:        the game in /usr/lib/quorvi with its content beside it (where it looks for
#                  it), started as /usr/games/quorvi
include(GNUInstallDirs)

if(TARGET quorvi-server)
  install(TARGETS quorvi-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/deploy/systemd/quorvi-server@.service
          DESTINATION lib/systemd/system COMPONENT server)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvi-server/deploy COMPONENT server)
endif()

if(TARGET quorvi)
  install(TARGETS quorvi RUNTIME DESTINATION lib/quorvi COMPONENT game)
  install(DIRECTORY ${QUORVI_CONTENT_DIR}/ ${QUORVI_GENERATED_CONTENT_DIR}/
          DESTINATION lib/quorvi/content COMPONENT game)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games\")
                file(CREATE_LINK ../lib/quorvi/quorvi
                     \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/quorvi\" SYMBOLIC)"
          COMPONENT game)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvi engineers <engineers@quorvi.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorvi-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Quorvi's server: web API, web pages and game server\n The tug-of-war game's server, on SQLite alone or as nodes on PostgreSQL and Redis\n behind nginx (see /usr/share/quorvi-server/deploy).")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql, redis-server, nginx")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/deploy/debian/postinst)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME quorvi)
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "Quorvi, a two-player tug-of-war game\n Tap faster than your rival to pull the rope to your side.")
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
