# The Debian package: cpack -G DEB in the build folder (scripts/package does it).
# The runtime libraries come into Depends through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorsd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZorSD developers")
set(CPACK_PACKAGE_CONTACT "ZorSD developers <dev@zorsd.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, play and save the recordings on a ZOR call recorder card")
set(CPACK_PACKAGE_DESCRIPTION "A ZOR call recorder writes its conversations onto an SDHC card without a
PC file system. ZorSD reads the card as a raw volume, lists the recordings
in its slots, plays them with a waveform, saves them as WAV files, backs up
and restores the card's file-system area (.zrs images) and keeps a debug log
with hex sector dumps. The window and its manual are in Russian.
.
zorsd-cli does the same work for scripts and terminals.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORSD_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Sound goes through a PulseAudio server (PipeWire's works too); the manual opens in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, xdg-utils, fonts-dejavu-core")
include(CPack)
