# Cabinets that cost without bound unless the extraction bounds them.
target_sources(korrix_testhelpers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HostileCabinets.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/HostileCabinets.h)
