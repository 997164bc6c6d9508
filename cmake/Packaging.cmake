# Install rules and the Debian packages made from them with CPack (scripts/package.sh runs it).
# Two components, one package each:
#   plakaru   /usr/bin/plakaru, plakaru-make and plakaru-serve, desktop entry, icons, AppStream
#             metadata, manual pages, the picture service's systemd unit (not enabled on install)
#             and its nginx configuration among the examples
#   demosite  /usr/bin/plakaru-demo-site and its systemd service on 127.0.0.1:18080
# On Windows builds: the NSIS installer and the zip (packaging/windows/), below.

set(PLAKARU_HOMEPAGE "https://plakaru.org/" CACHE STRING "Home page named by the packages")
set(PLAKARU_MAINTAINER "Plakaru developers <dev@plakaru.org>" CACHE STRING "Maintainer of the packages")
set(PLAKARU_LICENSE "LicenseRef-proprietary" CACHE STRING "Licence of the program, as an SPDX expression")
# The date of this version's release: AppStream release, changelog and manual pages.
set(PLAKARU_RELEASE_DATE "2026-12-14")
set(PLAKARU_RELEASE_DATE_RFC2822 "Mon, 14 Dec 2026 00:00:00 +0000")
set(PLAKARU_SCREENSHOT_URL "${PLAKARU_HOMEPAGE}screenshots/main-window.png"
    CACHE STRING "Address of the main window's screenshot (docs/main-window.png) for AppStream")

# --- Windows: the NSIS installer and the zip of this architecture --------------------------------
# build/<preset>/packages/plakaru-<version>-<win64|win32>-setup.exe and ...-<arch>.zip, made with
# every build when makensis (Debian's nsis) is installed.
if(WIN32)
  find_program(PLAKARU_MAKENSIS makensis)
  if(NOT PLAKARU_MAKENSIS OR NOT TARGET plakaru OR NOT TARGET plakaru-make)
    return()
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch win64)
  else()
    set(arch win32)
  endif()
  set(packages ${PROJECT_BINARY_DIR}/packages)
  set(stage ${packages}/stage)
  set(PLAKARU_INSTALLER ${packages}/plakaru-${PROJECT_VERSION}-${arch}-setup.exe)
  set(PLAKARU_ZIP ${packages}/plakaru-${PROJECT_VERSION}-${arch}.zip)
  set(nsis_script ${PROJECT_SOURCE_DIR}/packaging/windows/plakaru.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/resources/icons/plakaru.ico)
  add_custom_command(
    OUTPUT ${PLAKARU_INSTALLER} ${PLAKARU_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_STRIP} -o ${stage}/plakaru.exe $<TARGET_FILE:plakaru>
    COMMAND ${CMAKE_STRIP} -o ${stage}/plakaru-make.exe $<TARGET_FILE:plakaru-make>
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${stage}/plakaru.ico
    COMMAND ${PLAKARU_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DARCH=${arch}
            -DSTAGE=${stage} -DOUTFILE=${PLAKARU_INSTALLER} ${nsis_script}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PLAKARU_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${PLAKARU_ZIP} --format=zip plakaru.exe plakaru-make.exe
    DEPENDS plakaru plakaru-make ${nsis_script} ${icon}
    COMMENT "Windows installer and zip: ${PLAKARU_INSTALLER}"
    VERBATIM)
  add_custom_target(plakaru_windows_packages ALL DEPENDS ${PLAKARU_INSTALLER} ${PLAKARU_ZIP})

  # The 64-bit installer under Wine: silent install, the installed program against the demo
  # site (also from a read-only install folder), silent uninstall.
  if(PLAKARU_RUN_WINDOWS_TESTS AND BUILD_TESTING AND TARGET plakaru_e2e_tests)
    add_test(NAME InstallerEndToEnd
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/windows/installer_check.sh
                     ${CMAKE_BINARY_DIR}/wine/installer ${PLAKARU_INSTALLER} ${PROJECT_VERSION}
                     ${PLAKARU_DEMO_SITE} $<TARGET_FILE:plakaru_e2e_tests>
                     ${PROJECT_BINARY_DIR}/packages/installer-version-record.txt)
    set_tests_properties(InstallerEndToEnd PROPERTIES RESOURCE_LOCK wine_gui_prefix)
  endif()
  return()
endif()
if(NOT TARGET plakaru OR NOT TARGET plakaru-make OR NOT TARGET plakaru-serve OR NOT TARGET plakaru-demo-site)
  return()
endif()

include(GNUInstallDirs)
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(staged ${PROJECT_BINARY_DIR}/packaging)
set(app_id ${PLAKARU_DESKTOP_ID})

# Files with the version and release in them, and the compressed files Debian wants.
configure_file(${packaging}/${app_id}.desktop.in ${staged}/${app_id}.desktop @ONLY)
configure_file(${packaging}/${app_id}.metainfo.xml.in ${staged}/${app_id}.metainfo.xml @ONLY)
configure_file(${packaging}/copyright.in ${staged}/copyright @ONLY)
foreach(page plakaru plakaru-make plakaru-serve plakaru-demo-site)
  configure_file(${packaging}/${page}.1.in ${staged}/${page}.1 @ONLY)
endforeach()
foreach(PLAKARU_DEB_PACKAGE plakaru plakaru-demo-site)
  configure_file(${packaging}/changelog.in ${staged}/${PLAKARU_DEB_PACKAGE}/changelog @ONLY)
endforeach()
# gzip -n: no name or time stamp in the archive, so the same tree gives the same package.
foreach(file plakaru.1 plakaru-make.1 plakaru-serve.1 plakaru-demo-site.1 plakaru/changelog plakaru-demo-site/changelog)
  execute_process(COMMAND gzip -9nc ${staged}/${file} OUTPUT_FILE ${staged}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# --- plakaru -------------------------------------------------------------------------------------
install(TARGETS plakaru plakaru-make plakaru-serve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plakaru)
# The browser engine's plugin and the HTTP client's library, where the program looks for them:
# ../lib/plakaru beside its folder.
install(TARGETS plakaru_web_engine plakaru_http_client LIBRARY DESTINATION lib/plakaru COMPONENT plakaru)
install(FILES ${staged}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT plakaru)
install(FILES ${staged}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT plakaru)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/plakaru-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME plakaru.png
          COMPONENT plakaru)
endforeach()
install(FILES ${staged}/plakaru.1.gz ${staged}/plakaru-make.1.gz ${staged}/plakaru-serve.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plakaru)
# The picture service: its unit, installed but not enabled (the package's maintainer scripts),
# and the nginx configuration for several copies, an example an administrator copies.
install(FILES ${packaging}/plakaru-serve.service DESTINATION /lib/systemd/system COMPONENT plakaru)
install(FILES ${packaging}/plakaru-serve.nginx.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plakaru/examples
        COMPONENT plakaru)
install(FILES ${staged}/copyright ${staged}/plakaru/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plakaru COMPONENT plakaru)

# --- plakaru-demo-site ---------------------------------------------------------------------------
install(TARGETS plakaru-demo-site RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demosite)
# Debian 12 keeps the system's units in /lib/systemd/system.
install(FILES ${packaging}/plakaru-demo-site.service DESTINATION /lib/systemd/system COMPONENT demosite)
install(FILES ${staged}/plakaru-demo-site.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT demosite)
install(FILES ${staged}/copyright ${staged}/plakaru-demo-site/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plakaru-demo-site COMPONENT demosite)

# --- the packages --------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake)
set(CPACK_PACKAGE_NAME plakaru)
set(CPACK_PACKAGE_VENDOR "Plakaru developers")
set(CPACK_PACKAGE_CONTACT "${PLAKARU_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL plakaru demosite)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PLAKARU_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PLAKARU_PACKAGE_NAME plakaru)
# The windows' layouts are drawn for a Song face; AR PL UMing stands in for it, Noto CJK after.
# Without a site the program cannot start, and the demo site is the one we ship.
set(CPACK_DEBIAN_PLAKARU_PACKAGE_RECOMMENDS
    "fonts-arphic-uming | fonts-noto-cjk, qt6-image-formats-plugins, plakaru-demo-site")
# Qt's own texts (standard buttons, file dialogs) in the user's language; the libraries
# themselves are found by shlibdeps and added to this.
set(CPACK_DEBIAN_PLAKARU_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PLAKARU_PACKAGE_SUGGESTS "nginx")
set(CPACK_DEBIAN_PLAKARU_PACKAGE_CONTROL_EXTRA
    ${packaging}/plakaru/postinst ${packaging}/plakaru/prerm ${packaging}/plakaru/postrm)
# Descriptions: the first line is the synopsis; CPack indents the others.
set(CPACK_DEBIAN_PLAKARU_DESCRIPTION "sign-holding picture maker
Plakaru makes pictures of a person holding a card with up to four short
lines of text that you type. A generator web site draws the picture;
Plakaru drives the site's page in a hidden browser, shows the picture and
saves it in the Plakaru folder of your pictures folder.
.
The site is set in ~/.config/plakaru/plakaru.ini; by default it is the
demo site of the plakaru-demo-site package on 127.0.0.1:18080.
.
plakaru-make makes pictures from the command line; plakaru-serve answers
them over HTTP for chat bots and scripts, as the systemd service
plakaru-serve.service on 127.0.0.1:8046 (not enabled on installation).")

set(CPACK_DEBIAN_DEMOSITE_PACKAGE_NAME plakaru-demo-site)
set(CPACK_DEBIAN_DEMOSITE_PACKAGE_SECTION web)
# The pictures' Chinese lines are drawn in Noto Sans CJK SC.
set(CPACK_DEBIAN_DEMOSITE_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_DEMOSITE_PACKAGE_CONTROL_EXTRA
    ${packaging}/demo-site/postinst ${packaging}/demo-site/prerm ${packaging}/demo-site/postrm)
set(CPACK_DEBIAN_DEMOSITE_DESCRIPTION "demo generator site for Plakaru
The bundled generator site of Plakaru: its template catalogue, version
record, generator pages and picture rendering, served on 127.0.0.1:18080
by the systemd service plakaru-demo-site.service, where Plakaru looks for
its site by default.")

include(CPack)
