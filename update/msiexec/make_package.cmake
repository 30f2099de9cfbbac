# cmake -P make_package.cmake: lays out one installer package and zips it.
# In: OUT, STAGE, NAME, PRODUCT_CODE, UPGRADE_CODE, VERSION, UPGRADE_MIN, UPGRADE_MAX, LAUNCHERS, PROGRAMS,
# FILES (";"-lists of built files, given with "|" in place of ";"), UPGRADE_TOOL, DESKTOP_DIR, ICON_DIR, DEFAULT_SKIN,
# STRIP.
foreach(list LAUNCHERS PROGRAMS FILES)
    string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/lib" "${STAGE}/share/applications" "${STAGE}/share/mime/packages")

set(manifest "[Product]\nName=${NAME}\nProductCode=${PRODUCT_CODE}\nUpgradeCode=${UPGRADE_CODE}\nVersion=${VERSION}\n")
string(APPEND manifest "[Upgrade]\nMinVersion=${UPGRADE_MIN}\nMaxVersion=${UPGRADE_MAX}\n")
string(APPEND manifest "ConfSaveWhenUpdate=[SourceDir]/UpgradeTool /save\nConfRestoreWhenUpdate=[SourceDir]/UpgradeTool /restore\n")

set(index 0)
string(APPEND manifest "[Files]\n")
foreach(kind launcher program file)
    string(TOUPPER "${kind}S" list)
    foreach(built IN LISTS ${list})
        get_filename_component(name "${built}" NAME)
        file(COPY "${built}" DESTINATION "${STAGE}/lib")
        if(STRIP AND NOT kind STREQUAL "file" OR STRIP AND name MATCHES "\\.so$")
            execute_process(COMMAND "${STRIP}" --strip-debug "${STAGE}/lib/${name}")
        endif()
        math(EXPR index "${index} + 1")
        string(APPEND manifest "${index}=${kind} ${name}\n")
    endforeach()
endforeach()

file(COPY "${UPGRADE_TOOL}" DESTINATION "${STAGE}")
get_filename_component(tool_name "${UPGRADE_TOOL}" NAME)
file(RENAME "${STAGE}/${tool_name}" "${STAGE}/UpgradeTool")
if(STRIP)
    execute_process(COMMAND "${STRIP}" --strip-debug "${STAGE}/UpgradeTool")
endif()

# The skin the installation adds with /addtgt /silent.
file(COPY "${DEFAULT_SKIN}" DESTINATION "${STAGE}")

file(GLOB entries "${DESKTOP_DIR}/*.desktop")
list(SORT entries)
set(index 0)
string(APPEND manifest "[Data]\n")
foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    file(COPY "${entry}" DESTINATION "${STAGE}/share/applications")
    math(EXPR index "${index} + 1")
    string(APPEND manifest "${index}=applications/${name}\n")
endforeach()
file(COPY "${DESKTOP_DIR}/kestrum-mime.xml" DESTINATION "${STAGE}/share/mime/packages")
math(EXPR index "${index} + 1")
string(APPEND manifest "${index}=mime/packages/kestrum-mime.xml\n")

# The icons in the hicolor theme: the program's for its menu entry, each file type's under its MIME type's
# name.
file(GLOB_RECURSE icons RELATIVE "${ICON_DIR}" "${ICON_DIR}/hicolor/*.png")
list(SORT icons)
foreach(icon IN LISTS icons)
    configure_file("${ICON_DIR}/${icon}" "${STAGE}/share/icons/${icon}" COPYONLY)
    math(EXPR index "${index} + 1")
    string(APPEND manifest "${index}=icons/${icon}\n")
endforeach()

# The entry that starts the drop target at sign-in, installed when the AUTOSTART property asks for it.
file(COPY "${DESKTOP_DIR}/autostart/kestrum_target.desktop" DESTINATION "${STAGE}/autostart")
string(APPEND manifest "[Autostart]\n1=kestrum_target.desktop\n")

string(APPEND manifest "[Defaults]\n")
string(APPEND manifest "1=application/x-kestrum-locked kestrum-decrypt.desktop\n")
string(APPEND manifest "2=application/x-kestrum-locked-folder kestrum-decrypt.desktop\n")
string(APPEND manifest "3=application/x-kestrum-member-key kestrum-addgrp.desktop\n")
string(APPEND manifest "4=application/x-kestrum-skin kestrum-addtgt.desktop\n")
string(APPEND manifest "[CommitActions]\n1=kestrum /regist\n2=kestrum /addgrp /silent [SourceDir]/default.tam\n")
string(APPEND manifest "3=kestrum /addtgt /silent [SourceDir]/default.tgt\n")
string(APPEND manifest "[RemoveActions]\n1=kestrum /unregist\n")
file(WRITE "${STAGE}/manifest.ini" "${manifest}")

file(REMOVE "${OUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}" --format=zip -- manifest.ini UpgradeTool default.tgt lib share autostart
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "cannot zip ${OUT}")
endif()
