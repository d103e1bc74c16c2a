# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in a build tree makes an installable package for the device image.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/modcalc.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_PACKAGE_NAME modcalc)
set(CPACK_PACKAGE_VENDOR "modcalc developers")
set(CPACK_PACKAGE_CONTACT "modcalc developers <dev@modcalc.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
