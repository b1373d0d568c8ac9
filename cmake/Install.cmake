# `cmake --install build --prefix P`: the player and its tools in P/bin, the
# decoder plug-ins and the codec module in P/lib/quorvane (the player looks
# there, relative to its own bin/), the default skins in
# P/share/quorvane/skins, and the desktop entry with its icon. The prefix is
# only read at run time: the user's files go under the XDG folders.
install(TARGETS quorvane quorvane-decode quorvane-playlist sk2tool RUNTIME DESTINATION bin)
install(TARGETS qv_flac_plugin qv_opus_plugin qv_codec_module LIBRARY DESTINATION lib/quorvane)
install(DIRECTORY ${QV_PROGRAM_DIR}/skins/ DESTINATION share/quorvane/skins
        FILES_MATCHING PATTERN "*.sk2")
install(FILES ${PROJECT_SOURCE_DIR}/data/quorvane.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/quorvane.svg
        DESTINATION share/icons/hicolor/scalable/apps)
