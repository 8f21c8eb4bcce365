# Settings every target of the project links: language level, warnings, and no silent
# const char* <-> QString conversions next to a Windows-1251 wire. Warnings become errors only
# where CMAKE_COMPILE_WARNING_AS_ERROR is on (this project's own scripts and CI), never for
# users and packagers.
add_library(tavrel_settings INTERFACE)
target_compile_features(tavrel_settings INTERFACE cxx_std_20)
target_compile_definitions(tavrel_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  TAVREL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TAVREL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  TAVREL_VERSION_PATCH=${PROJECT_VERSION_PATCH})
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tavrel_settings INTERFACE -Wall -Wextra)
elseif(MSVC)
  target_compile_options(tavrel_settings INTERFACE /W4 /utf-8)
endif()

# tavrel_library(<folder> SOURCES ... LIBS ...): one static library per src/ folder, named
# tavrel_<folder>. Its folder is its only public include directory, so a header is reachable
# only from targets that link the library: an include against the layering fails to build.
# Header names are unique across the project. Sources are listed, never globbed.
function(tavrel_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target tavrel_${folder})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "tavrel_library(${folder}): list its SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  target_link_libraries(${target} PUBLIC tavrel_settings ${ARG_LIBS})
endfunction()

# add_unit_test(<name> SOURCES ... LIBS ...): one Qt Test executable, run headless by ctest.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavrel_settings tavrel_testsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C;LC_ALL=C;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
