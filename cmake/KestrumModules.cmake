# Helpers shared by every folder's CMakeLists.txt.

include(GoogleTest)

function(kestrum_add_subdirectory_if_present dir)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${dir})
    endif()
endfunction()

# Adds every child folder that has a CMakeLists.txt, in name order.
function(kestrum_add_child_directories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# kestrum_add_module(NAME <lib> [LAYER <layer>] [QT <components...>] [DEPS <libs...>]): a static
# library of the .cpp files in this folder. A module with a LAYER joins that layer's aggregate library
# (kestrum_<layer>). A module with QT links those Qt 6 components and runs moc over its headers.
function(kestrum_add_module)
    cmake_parse_arguments(M "" "NAME;LAYER" "DEPS;QT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${M_NAME} STATIC ${sources})
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
    if(M_QT)
        find_package(Qt6 REQUIRED COMPONENTS ${M_QT})
        list(TRANSFORM M_QT PREPEND "Qt6::")
        target_link_libraries(${M_NAME} PUBLIC ${M_QT})
        set_target_properties(${M_NAME} PROPERTIES AUTOMOC ON)
    endif()
    if(M_LAYER)
        set_property(GLOBAL APPEND PROPERTY KESTRUM_${M_LAYER}_MODULES ${M_NAME})
    endif()
endfunction()

# kestrum_add_layer(<layer>): kestrum_<layer>, one library that carries every module of the layer.
function(kestrum_add_layer layer)
    get_property(modules GLOBAL PROPERTY KESTRUM_${layer}_MODULES)
    add_library(kestrum_${layer} INTERFACE)
    target_link_libraries(kestrum_${layer} INTERFACE ${modules})
endfunction()

# kestrum_add_test(NAME <exe> LABEL <label> [LIBS <libs...>] [SOURCES <files...>]):
# one GoogleTest executable, registered with ctest under the label. Without SOURCES it takes
# every .cpp file of the folder.
# A test executable whose tests mount small file systems (a full or a read-only disk) says MOUNTS: its label
# becomes <layer>+mount, and scripts/test runs it where it may mount. One label, for test discovery takes
# no list.
function(kestrum_add_test)
    cmake_parse_arguments(T "MOUNTS" "NAME;LABEL" "LIBS;SOURCES" ${ARGN})
    if(T_MOUNTS)
        string(APPEND T_LABEL "+mount")
    endif()
    if(NOT T_SOURCES)
        file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kestrum_test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
