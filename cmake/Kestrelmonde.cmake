# Shared build helpers. Every folder of src/ is one library target whose
# sources are the folder's own .cpp files; tests/<layer> is one GoogleTest
# program registered with CTest.

macro(km_find_dependencies)
  find_package(PkgConfig REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(LibXml2 REQUIRED)
  find_package(CURL REQUIRED)
  find_package(Boost REQUIRED)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  if(KM_BENCH)
    find_package(benchmark REQUIRED)
  endif()
  if(NOT KM_PLAIN_ONLY)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network Test)
    find_package(Qt6Keychain QUIET)
    set(CMAKE_AUTOMOC ON)
    set(CMAKE_AUTORCC ON)
  endif()
endmacro()

# km_add_subdirs(<folder...>) adds the folders; km_skip_subdirs(<folder...>)
# names the folders an option leaves out. Either way a listed folder must
# exist, and km_check_subdirs() then fails for a folder with a CMakeLists.txt
# that nobody lists, so no folder is silently left out of the build.
function(km_list_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "The folder ${dir} is listed in the root CMakeLists.txt but has no CMakeLists.txt")
    endif()
    set_property(GLOBAL APPEND PROPERTY KM_LISTED_SUBDIRS ${dir})
  endforeach()
endfunction()

function(km_add_subdirs)
  km_list_subdirs(${ARGN})
  foreach(dir IN LISTS ARGN)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
endfunction()

function(km_skip_subdirs)
  km_list_subdirs(${ARGN})
endfunction()

# A folder that its parent adds itself (add_subdirectory(<name>) in the
# parent's CMakeLists.txt) needs no entry of its own.
function(km_check_subdirs)
  get_property(listed GLOBAL PROPERTY KM_LISTED_SUBDIRS)
  file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR}
       ${CMAKE_SOURCE_DIR}/src/*/CMakeLists.txt ${CMAKE_SOURCE_DIR}/tests/*/CMakeLists.txt
       ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt ${CMAKE_SOURCE_DIR}/bench/*/CMakeLists.txt
       ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)
  foreach(file IN LISTS found)
    get_filename_component(dir ${file} DIRECTORY)
    if(dir IN_LIST listed)
      continue()
    endif()
    get_filename_component(parent ${dir} DIRECTORY)
    get_filename_component(name ${dir} NAME)
    set(parentFile ${CMAKE_SOURCE_DIR}/${parent}/CMakeLists.txt)
    if(EXISTS ${parentFile})
      file(READ ${parentFile} parentText)
      if(parentText MATCHES "add_subdirectory\\(${name}[ )]")
        continue()
      endif()
    endif()
    message(FATAL_ERROR "The folder ${dir} has a CMakeLists.txt but is not listed in the root CMakeLists.txt")
  endforeach()
endfunction()

# The layers point down only (app, the ui folders, the controls, server and
# export, the model and its concerns, core, platform). km_may_link_<target>
# lists every library of ours that <target> may link; within a layer only the
# arrows listed here are allowed. A library without a row may link none.
set(km_base km_core km_platform)
set(km_models km_model km_model_figures km_model_xml km_model_binary km_model_merge km_model_undo km_model_file)
set(km_below_ui ${km_models} ${km_base} km_server km_export km_grid_control km_charts_control)
set(km_may_link_km_platform "")
set(km_may_link_km_core km_platform)
set(km_may_link_km_model ${km_base})
set(km_may_link_km_model_figures km_model ${km_base})
set(km_may_link_km_model_xml km_model ${km_base})
set(km_may_link_km_model_binary km_model ${km_base})
set(km_may_link_km_model_merge km_model km_model_xml km_model_binary ${km_base})
set(km_may_link_km_model_undo km_model km_model_binary ${km_base})
set(km_may_link_km_model_file km_model km_model_xml km_model_binary km_model_merge ${km_base})
set(km_may_link_km_server ${km_models} ${km_base})
set(km_may_link_km_export ${km_models} ${km_base})
set(km_may_link_km_grid_control ${km_models} ${km_base} km_server km_export)
set(km_may_link_km_charts_control ${km_models} ${km_base} km_server km_export)
set(km_may_link_km_ribbon ${km_below_ui})
set(km_may_link_km_shell_dialogs ${km_below_ui})
set(km_may_link_km_shell_common ${km_below_ui})
set(km_may_link_km_server_dialogs ${km_below_ui})
set(km_may_link_km_export_dialog ${km_below_ui})
set(km_may_link_km_grid ${km_below_ui})
set(km_may_link_km_charts ${km_below_ui})
# The shell's rooms, each above the one before it.
set(km_shell_below ${km_below_ui} km_shell_common km_shell_dialogs km_server_dialogs)
set(km_may_link_km_shell_document ${km_shell_below})
set(km_may_link_km_shell_view ${km_shell_below} km_shell_document)
set(km_may_link_km_shell_tree ${km_shell_below} km_shell_document km_shell_view)
set(km_may_link_km_shell_frame ${km_shell_below} km_ribbon km_shell_document km_shell_view km_shell_tree)
set(km_may_link_km_shell_application ${km_shell_below} km_ribbon km_shell_document km_shell_view km_shell_tree
    km_shell_frame)
set(km_may_link_km_sheets ${km_below_ui} km_shell km_shell_common km_ribbon km_shell_dialogs km_server_dialogs km_export_dialog
    km_grid km_charts)
# The plain C++ layers never see Qt.
set(km_plain ${km_models} ${km_base} km_server km_export)

include(${CMAKE_CURRENT_LIST_DIR}/UnityApart.cmake)

# km_unity_apart(<sources...>) keeps the listed sources out of the unity
# batches (cmake/UnityApart.cmake).
function(km_unity_apart)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
    if(path IN_LIST km_unity_apart)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(km_check_layers target)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^km_" AND NOT lib IN_LIST km_may_link_${target})
      message(FATAL_ERROR "km_library(${target}) links ${lib}: the layers point down only "
                          "(km_may_link_${target} in cmake/Kestrelmonde.cmake)")
    endif()
    if(lib MATCHES "^Qt6?::" AND target IN_LIST km_plain)
      message(FATAL_ERROR "km_library(${target}) links ${lib}: the plain C++ layers never use Qt")
    endif()
  endforeach()
endfunction()

# km_library(<target> [LIBS <targets...> [PRIVATE <targets...>]]) builds the
# folder's .cpp files into a static library whose include root is src/. LIBS
# names what the folder's headers need (passed on to whoever links the
# library); after PRIVATE comes what only its sources need. Both must point
# down (km_check_layers).
function(km_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  km_check_layers(${target} ${ARG_LIBS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  km_unity_apart(${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# g++ 12 at -O3 (a Release build) takes the string concatenations that the
# tests and benchmarks write everywhere for overlapping copies inside its own
# library (-Wrestrict, a known false positive of that version). The
# application's code is written so that none arises; in these programs the
# warning is turned off, for that compiler only.
set(km_test_warnings $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# km_test(<target> [GERMAN_LOCALE_TOO] [LIBS <targets...>]) builds the
# folder's .cpp files into one test program and registers its tests with
# CTest. Widget tests run on Qt's offscreen platform. GERMAN_LOCALE_TOO
# registers every test a second time (suffix .de_DE) under a locale whose C
# library writes decimal commas, for programs that write or show numbers.
function(km_test target)
  cmake_parse_arguments(ARG "GERMAN_LOCALE_TOO" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  km_unity_apart(${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${km_test_warnings})
  target_compile_definitions(${target} PRIVATE
    KM_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    KM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
  if(ARG_GERMAN_LOCALE_TOO)
    gtest_discover_tests(${target}
      TEST_SUFFIX .de_DE
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8"
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# km_bench(<target> <source> [LIBS <targets...>]) builds one benchmark program.
function(km_bench target source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_options(${target} PRIVATE ${km_test_warnings})
endfunction()
