# cmake -DKM_SOURCE_DIR=<repository> [-DKM_CHECK_DIR=<tree>] -P cmake/IncludeCheck.cmake
#
# Every library exports src/ as its include root, so a header-only use of a
# layer above would pass the link check of km_library. This script holds
# every #include "..." under <tree>/src (the repository's by default)
# against the same rows km_may_link_<target> of cmake/Kestrelmonde.cmake: a
# file may include its own library's headers and those of the libraries its
# row lists; a row naming an interface library (km_shell) allows what that
# library links. The folders' libraries are read from their CMakeLists.txt;
# a folder that makes no library (the program) may include anything.
# Every upward include is named, then the script fails.
cmake_minimum_required(VERSION 3.25)
if(NOT KM_SOURCE_DIR)
  message(FATAL_ERROR "IncludeCheck.cmake needs -DKM_SOURCE_DIR=<repository>")
endif()
if(NOT KM_CHECK_DIR)
  set(KM_CHECK_DIR ${KM_SOURCE_DIR})
endif()
include(${KM_SOURCE_DIR}/cmake/Kestrelmonde.cmake)
set(src ${KM_CHECK_DIR}/src)

# Folder (relative to src) -> library target.
file(GLOB_RECURSE lists RELATIVE ${src} ${src}/*/CMakeLists.txt)
set(program_dirs "")
set(interfaces "")
foreach(list IN LISTS lists)
  get_filename_component(dir ${list} DIRECTORY)
  file(READ ${src}/${list} text)
  if(text MATCHES "km_library\\(([A-Za-z0-9_]+)")
    set(target_of_${dir} ${CMAKE_MATCH_1})
  elseif(text MATCHES "add_library\\(([A-Za-z0-9_]+) INTERFACE\\)")
    set(interface ${CMAKE_MATCH_1})
    string(REGEX MATCH "target_link_libraries\\(${interface} INTERFACE([^)]*)\\)" links "${text}")
    string(REGEX MATCHALL "km_[A-Za-z0-9_]+" links_of_${interface} "${CMAKE_MATCH_1}")
    set(target_of_${dir} ${interface})
    list(APPEND interfaces ${interface})
  elseif(text MATCHES "add_executable\\(")
    list(APPEND program_dirs ${dir})
  endif()
endforeach()

# Linking an interface library is linking what it names.
function(km_allowed_includes target out)
  set(allowed ${km_may_link_${target}})
  foreach(interface IN LISTS interfaces)
    if(interface IN_LIST allowed)
      list(APPEND allowed ${links_of_${interface}})
    endif()
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${src} ${src}/*.cpp ${src}/*.h)
list(SORT sources)
set(failures "")
foreach(source IN LISTS sources)
  get_filename_component(dir ${source} DIRECTORY)
  if(dir IN_LIST program_dirs)
    continue()
  endif()
  if(NOT DEFINED target_of_${dir})
    string(APPEND failures "  ${source}: its folder ${dir} makes no library with a row\n")
    continue()
  endif()
  set(target ${target_of_${dir}})
  km_allowed_includes(${target} allowed)
  file(STRINGS ${src}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    # A name beside the including file is its own folder's; otherwise it is
    # taken from the include root. Headers of neither (generated ones) are
    # not ours to check.
    if(EXISTS ${src}/${dir}/${header})
      set(header ${dir}/${header})
    elseif(NOT EXISTS ${src}/${header})
      continue()
    endif()
    get_filename_component(header_dir ${header} DIRECTORY)
    if(header_dir STREQUAL dir)
      continue()
    endif()
    if(NOT DEFINED target_of_${header_dir})
      string(APPEND failures "  ${source} includes ${header}: its folder makes no library of ours\n")
    elseif(NOT target_of_${header_dir} IN_LIST allowed)
      string(APPEND failures "  ${source} (${target}) includes ${header} (${target_of_${header_dir}}): "
                             "the layers point down only (km_may_link_${target} in cmake/Kestrelmonde.cmake)\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes outside the allowed links:\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "The includes of ${count} files point down only")
