# The copyright file and the changelog that each Debian package carries in
# /usr/share/doc/PACKAGE. Both are made from what the tree says once: the
# copyright file from LICENSE, the changelog from the version and the
# release date. Only the Debian packages install them.

# The copyright file in Debian's machine-readable format: the holder from
# LICENSE's copyright line, and the text after it as the licence.
file(READ LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by its text")
endif()
set(copyrightHolder ${CMAKE_MATCH_1})
# A licence text in a field: every line indented, a blank line as " .".
string(REPLACE "\n\n" "\n.\n" licenseText " ${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licenseText "${licenseText}")
configure_file(packaging/copyright.in debian/copyright @ONLY)

# A changelog entry's date reads "Tue, 22 Dec 2026 00:00:00 +0000"; the
# weekday comes from the days since 1970-01-01, a Thursday.
if(NOT QUOLVERT_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-0?([1-9][0-9]?)-0?([1-9][0-9]?)$")
  message(FATAL_ERROR "QUOLVERT_RELEASE_DATE is not YYYY-MM-DD: ${QUOLVERT_RELEASE_DATE}")
endif()
set(year ${CMAKE_MATCH_1})
set(month ${CMAKE_MATCH_2})
set(day ${CMAKE_MATCH_3})
# Counted from March, so that a leap day ends its year.
if(month LESS_EQUAL 2)
  math(EXPR marchYear "${year} - 1")
  math(EXPR marchMonth "${month} + 9")
else()
  set(marchYear ${year})
  math(EXPR marchMonth "${month} - 3")
endif()
set(leapDays "${marchYear} / 4 - ${marchYear} / 100 + ${marchYear} / 400")
set(dayOfYear "(153 * ${marchMonth} + 2) / 5 + ${day} - 1")
math(EXPR days "${marchYear} * 365 + ${leapDays} + ${dayOfYear} - 719468")
math(EXPR weekday "(${days} + 4) % 7")
set(weekdayNames Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdayNames ${weekday} weekdayName)
set(monthNames Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR monthIndex "${month} - 1")
list(GET monthNames ${monthIndex} monthName)
set(changelogDate "${weekdayName}, ${day} ${monthName} ${year} 00:00:00 +0000")
configure_file(packaging/changelog.in debian/changelog @ONLY)

# Debian wants the changelog compressed as its man pages are.
add_custom_command(OUTPUT debian/changelog.gz
  COMMAND gzip -9nkf changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
  WORKING_DIRECTORY debian
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS debian/changelog.gz)

# Only a component install, as CPack makes for each Debian package, takes
# them; a plain install and the tarball have LICENSE instead.
foreach(name IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${name} component)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
      ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${component}_PACKAGE_NAME}
    COMPONENT ${name} EXCLUDE_FROM_ALL)
endforeach()

# The Python package's, where it is made.
if(QUOLVERT_PYTHON)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
      ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_PYTHON_PACKAGE_NAME}
    COMPONENT python EXCLUDE_FROM_ALL)
endif()
