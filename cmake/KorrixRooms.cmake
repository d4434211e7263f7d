# The chain of rooms, from the bottom: a room's library may link only libraries of rooms
# on lower tiers. korrix_check_room_links() stops the configuration when one links a room
# on its own tier or above (the include check in tests/rooms reads the sources the same way).
set(KORRIX_ROOM_TIERS
  korrix_platform=0 korrix_platform_ui=0 korrix_platform_jpeg=0 korrix_platform_net=0
  korrix_platform_cabinet=0 korrix_platform_rendering=0 korrix_platform_web=0
  korrix_settings=1
  korrix_skin=2 korrix_cab=2 korrix_bookmarks_store=2
  korrix_bookmarks_session=2.5
  korrix_updates=3 korrix_bookmarks=3
  korrix_browser=4
  korrix_startup_shell=4.5
  korrix_startup=5)
# Rooms whose libraries stay below every window: no widgets, no pictures, only Qt Core
# (their tests and tools run without a display).
set(KORRIX_CORE_ONLY_ROOMS korrix_settings korrix_bookmarks_store korrix_bookmarks_session)
set(KORRIX_WINDOW_LIBRARIES Qt6::Gui Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets
  korrix_platform_ui korrix_platform_jpeg korrix_platform_rendering korrix_platform_web)
# The installer stands beside the chain and uses only these (the bookmark store for the
# rules that put a bookmark package's folders in place, shared with the update check; the
# skin room for the checks of a skin korrix can wear, its skin file and pictures only: the
# include check keeps its controls out).
set(KORRIX_INSTALLER_MAY_LINK korrix_cab korrix_bookmarks_store korrix_skin korrix_settings korrix_platform
  korrix_platform_ui korrix_platform_cabinet)

function(korrix_room_tier target out)
  set(tier "")
  foreach(entry ${KORRIX_ROOM_TIERS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    if(name STREQUAL target)
      list(GET pair 1 tier)
    endif()
  endforeach()
  set(${out} "${tier}" PARENT_SCOPE)
endfunction()

function(korrix_check_room_links)
  set(problems "")
  foreach(entry ${KORRIX_ROOM_TIERS} korrix_installer=installer)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 room)
    list(GET pair 1 tier)
    get_target_property(links ${room} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(lib ${links})
      korrix_room_tier(${lib} lib_tier)
      if(lib_tier STREQUAL "" OR lib STREQUAL room)
        continue()
      endif()
      # Libraries of the same kind of seam (the platform's) may build on each other.
      if(tier STREQUAL "installer")
        if(NOT lib IN_LIST KORRIX_INSTALLER_MAY_LINK)
          string(APPEND problems "\n  ${room} links ${lib}")
        endif()
      elseif(NOT (lib_tier LESS tier OR (tier EQUAL 0 AND lib_tier EQUAL 0)))
        string(APPEND problems "\n  ${room} (tier ${tier}) links ${lib} (tier ${lib_tier})")
      endif()
    endforeach()
  endforeach()
  foreach(room ${KORRIX_CORE_ONLY_ROOMS})
    get_target_property(links ${room} LINK_LIBRARIES)
    foreach(lib ${links})
      if(lib IN_LIST KORRIX_WINDOW_LIBRARIES)
        string(APPEND problems "\n  ${room} (Qt Core only) links ${lib}")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "A room links a room on its own tier or above, or a window library below the windows:${problems}")
  endif()
endfunction()
