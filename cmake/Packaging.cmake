# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` adds besides the program (desktop entry, icon, AppStream metainfo, a
# systemd unit for devices without a desktop), and `cpack -G DEB`, which packs the same tree into
# modcalc_<version>_<architecture>.deb. Packages are built with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh), so that the paths written into the unit are the installed ones.
set(MODCALC_APPSTREAM_ID invalid.modcalc.modcalc)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/modcalc.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/modcalc.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${MODCALC_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installed but not enabled: only a device that boots into the calculator wants it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/modcalc.service.in
               ${PROJECT_BINARY_DIR}/packaging/modcalc.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/modcalc.service DESTINATION lib/systemd/system)

set(CPACK_PACKAGE_NAME modcalc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "modcalc developers")
set(CPACK_PACKAGE_CONTACT "modcalc developers <dev@modcalc.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "modcalc works out the sums of an elementary number theory or cryptography course and
shows every step: modular inverses, greatest common divisors, modular powers, the order
of an element and primitive roots, primality tests and Pocklington's certificate, and
textbook RSA and Rabin. It is made for a hand-held device with a 320x240 touch screen,
where it also runs without X or Wayland (Qt's linuxfb or eglfs platform), and runs on
any Linux desktop.")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# A cross-build packs for the target: ask dpkg which Debian architecture the target's GNU triplet
# is (aarch64-linux-gnu: arm64).
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_ARCH -t${CMAKE_LIBRARY_ARCHITECTURE}
                  OUTPUT_VARIABLE target_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE arch_status)
  if(NOT arch_status EQUAL 0 OR target_arch STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture does not know ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${target_arch})
endif()
include(CPack)
