# The program's version comes from the build manifest, which the source build tool and
# a launcher running from the source folder read as well. Sets zarn_version.
set(zarn_manifest ${CMAKE_SOURCE_DIR}/zarn-build.toml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zarn_manifest})
file(STRINGS ${zarn_manifest} zarn_version_line REGEX "^[ \t]*version[ \t]*=" LIMIT_COUNT 1)
string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" zarn_version "${zarn_version_line}")
if(NOT zarn_version MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "zarn-build.toml holds no version = \"x.y.z\"")
endif()
