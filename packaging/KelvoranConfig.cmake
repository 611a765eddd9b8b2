# The library has no dependencies of its own to look for: its imported target is all there is.
include("${CMAKE_CURRENT_LIST_DIR}/KelvoranTargets.cmake")
