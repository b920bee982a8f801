# Installation layout and the Debian package (scripts/package runs cpack on a Release build):
#   /usr/bin                      tallywick, tallywick-cli
#   /usr/libexec/tallywick        tallywick-render, the PDF worker both programs start
#   /usr/share/tallywick          assets: Tesseract links, typefaces, the logo mark
#   /usr/share/applications       the desktop entry (opens PDF and image files)
#   /usr/share/icons/hicolor      the application icon in every size
#   /usr/share/metainfo           AppStream metadata
#   /usr/share/bash-completion    completion for tallywick-cli

include(GNUInstallDirs)

set(TALLYWICK_APP_ID org.tallywick.Tallywick)
set(_packaging ${CMAKE_SOURCE_DIR}/packaging/linux)

foreach(_t tallywick tallywick-cli)
  if(TARGET ${_t})
    install(TARGETS ${_t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(TARGETS tallywick-render RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tallywick)
install(FILES ${CMAKE_BINARY_DIR}/assets/images/tallywick_icon.png DESTINATION ${TALLYWICK_INSTALL_ASSETDIR}/images)

if(WIN32)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/icons DESTINATION ${TALLYWICK_INSTALL_ASSETDIR})
else()
  set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/tallywick)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${_packaging}/${TALLYWICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_packaging}/${TALLYWICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_packaging}/tallywick-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tallywick-cli)
  install(FILES ${_packaging}/copyright DESTINATION ${_docdir})
  # Debian wants the changelog and manual pages compressed, without a time stamp in the gzip header.
  set(_gz_outputs)
  foreach(_pair "changelog|changelog.gz" "tallywick.1|tallywick.1.gz" "tallywick-cli.1|tallywick-cli.1.gz")
    string(REPLACE "|" ";" _pair "${_pair}")
    list(GET _pair 0 _in)
    list(GET _pair 1 _out)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND sh -c "gzip -9n -c '${_packaging}/${_in}' > '${CMAKE_BINARY_DIR}/packaging/${_out}'"
      DEPENDS ${_packaging}/${_in} VERBATIM)
    list(APPEND _gz_outputs ${CMAKE_BINARY_DIR}/packaging/${_out})
  endforeach()
  add_custom_target(tallywick_changelog ALL DEPENDS ${_gz_outputs})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${_docdir})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/tallywick.1.gz ${CMAKE_BINARY_DIR}/packaging/tallywick-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallywick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tallywick developers")
set(CPACK_PACKAGE_CONTACT "The Tallywick developers <maintainers@tallywick.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check medical bills for errors, privately")
set(CPACK_PACKAGE_DESCRIPTION "Tallywick reads medical bills and Explanations of Benefits (PDF files or
pictures) with OCR, keeps them in an encrypted database on this computer and
audits them: bills without a matching EOB, amounts that differ from it,
duplicate bills, double charges and procedure codes billed together against
the rules you provide. Findings are exported as PDF summaries. Nothing is sent
anywhere.
.
This package holds the desktop program and the command-line tool
tallywick-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The linked libraries (Qt 6, QtKeychain, QCoro, libzip, zlib) are found by dpkg-shlibdeps; these are loaded or
# run at run time: SQLCipher, libsecret behind QtKeychain, Tesseract with its English data, Qt's
# platform plugins and the icon font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsqlcipher0, libsecret-1-0, tesseract-ocr, tesseract-ocr-eng, qt6-qpa-plugins, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-color-emoji, qt6-image-formats-plugins")
include(CPack)
