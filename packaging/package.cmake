# The Debian package: `cmake --build BUILD --target package` makes
# quorvex_<version>_amd64.deb in BUILD. Its Depends are computed from the
# shared libraries the binaries need (dpkg-shlibdeps), plus the Qt platform
# plugins a window needs to open at all.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QUORVEX team")
set(CPACK_PACKAGE_CONTACT "QUORVEX team <mail@quorvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measured time series as curves and phase portraits")
# The long description under the summary line (CPack indents each line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QUORVEX_system draws columns of workbooks, delimited text, text and data
base files as curves against normalised time, phase portraits, pseudo-phase
portraits or five stacked curves, smoothed by a least-squares polynomial, a
natural cubic spline, a smoothing spline or a Savitzky-Golay filter, in English
or Russian. QUORVEX_converter converts tables; Skorvel sketches and digitizes
curves; quorvex smooths, dumps, converts, draws and digitizes on the command
line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorvex.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own Russian texts of the standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Staged through DESTDIR: the install step then knows it is not installing for
# the user at hand, and creates no settings store (each user runs
# quorvex-install-settings).
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
