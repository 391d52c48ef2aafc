# A Debian package built from the tree with CPack: `cpack -G DEB` in the build
# folder gives scribeplot_VERSION_ARCH.deb. Installed under /usr; the
# dependencies on shared libraries are computed from the binaries by
# dpkg-shlibdeps; what the programs need at run time without linking it (a
# font for fontconfig to find; Qt's Wayland platform, recommended) is named
# here. Qt's xcb platform comes with libqt6gui6.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scribeplot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Scribeplot developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn selected lines of a text file into a raster image")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Scribeplot developers <scribeplot@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the first line of the control file's description; CPack
# indents these lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Scribeplot draws selected lines of a plain text file into an image at a
chosen resolution, colour depth and colours, rates how well the text comes
out, and saves it as a BMP, DIB, PCX or PNG file. scribeplot-render does the
same from the command line, without a display.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-noto-mono")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
