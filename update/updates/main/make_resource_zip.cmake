# cmake -P make_resource_zip.cmake: one file, stripped of debug data when STRIP is given, as the one member
# NAME of the ZIP archive OUT.
set(stage "${OUT}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
file(COPY_FILE "${IN}" "${stage}/${NAME}")
if(STRIP)
    execute_process(COMMAND "${STRIP}" --strip-debug "${stage}/${NAME}")
endif()
file(REMOVE "${OUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}" --format=zip -- "${NAME}" WORKING_DIRECTORY "${stage}"
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "cannot zip ${OUT}")
endif()
