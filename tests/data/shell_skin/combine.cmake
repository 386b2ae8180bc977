# Appends the shell's forms to the launcher's test skin, next to a copy of its art, and makes a
# copy without "nodeWiFi" and the tutorial's third row; adds the shell's keys to the language.
file(READ ${LAUNCHER_DIR}/launcher.yaml launcher)
file(READ ${SHELL_DIR}/shell_forms.yaml forms)
file(MAKE_DIRECTORY ${OUT}/src)
file(GLOB art ${LAUNCHER_DIR}/*.png)
file(COPY ${art} DESTINATION ${OUT}/src)
file(WRITE ${OUT}/src/shell.yaml "${launcher}${forms}")
string(REPLACE "id: nodeWiFi," "id: nodeWiFiGone," lacking "${forms}")
string(REPLACE "GestureMenu" "GestureMenuGone" lacking "${lacking}")
file(WRITE ${OUT}/src/lacking.yaml "${launcher}${lacking}")
file(READ ${LAUNCHER_DIR}/english.lng words)
file(READ ${SHELL_DIR}/shell_keys.lng keys)
file(WRITE ${OUT}/english.lng "${words}\n${keys}")
