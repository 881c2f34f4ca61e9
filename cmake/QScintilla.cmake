# QScintilla ships no CMake or pkg-config file on Debian: find its header under
# Qt's header folder and its library beside Qt's, and make an imported target.
get_target_property(_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_qt_include_roots)
foreach(_dir IN LISTS _qt_core_includes)
  get_filename_component(_parent "${_dir}" DIRECTORY)
  list(APPEND _qt_include_roots "${_dir}" "${_parent}")
endforeach()
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h HINTS ${_qt_include_roots} PATH_SUFFIXES qt6)
get_target_property(_qt_core_location Qt6::Core LOCATION)
get_filename_component(_qt_lib_dir "${_qt_core_location}" DIRECTORY)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 HINTS "${_qt_lib_dir}")
if(QSCINTILLA_INCLUDE_DIR AND QSCINTILLA_LIBRARY)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets")
  if(WIN32)
    set_property(TARGET QScintilla::QScintilla PROPERTY INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL)
  endif()
  message(STATUS "QScintilla: ${QSCINTILLA_LIBRARY}")
endif()
