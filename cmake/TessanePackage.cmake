# `cpack -G DEB` in a build tree makes tessane_<version>_<arch>.deb. The
# package installs under /usr, so the programs land in /usr/lib/tessane/ with
# links in /usr/bin/.
set(TESSANE_PACKAGE_MAINTAINER "Tessane developers <maintainers@tessane.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME tessane)
set(CPACK_PACKAGE_VENDOR "Tessane developers")
set(CPACK_PACKAGE_CONTACT ${TESSANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the comment text of GIF, JPEG and PNG files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this text and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Tessane reads and edits the comment text that image files carry: the
comment extension of GIF files, the COM segment of JPEG files and the
Comment text chunk of PNG files. It shows
the comment beside a short description of the image and saves it back,
with a backup of the old file if wanted. Comments may be UTF-8 or
Shift-JIS text; an unedited comment is written back byte for byte.

Format support comes from comment plug-ins lying beside the program. The
package holds the Qt editor tessane, the command-line tool tessane-cli
for scripts and whole folders, and the gif, jpeg and png plug-ins.]=])
# The libraries' packages come from dpkg-shlibdeps; the Qt platform plug-ins
# are loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")

# Debian's documentation files: the copyright and a compressed changelog.
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the package changelog")
add_custom_target(tessane_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessane)

include(CPack)
