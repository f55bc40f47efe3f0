# Helpers for the project's targets.

# Each test of the executable becomes a CTest test, run headless.
# A folder whose tests need longer than the suite's default sets KORVEX_TEST_TIMEOUT (seconds).
function(korvex_discover_tests name)
    set(timeout "")
    if(DEFINED KORVEX_TEST_TIMEOUT)
        set(timeout TIMEOUT ${KORVEX_TEST_TIMEOUT})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0" ${timeout})
endfunction()

# add_korvex_test(name sources...): a unit-test executable under CTest, with a QtCore main and
# the shared fixtures (scripted fake library, scripted operator, simulated board). Link the code
# under test with target_link_libraries afterwards.
function(add_korvex_test name)
    add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp)
    target_link_libraries(${name} PRIVATE korvex_testsupport)
    korvex_discover_tests(${name})
endfunction()

# add_korvex_gui_test(name sources...): the same with a QApplication main and the GUI helpers,
# for tests that drive real widgets offscreen.
function(add_korvex_gui_test name)
    add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/testsupport/GuiTestMain.cpp)
    target_link_libraries(${name} PRIVATE korvex_guitestsupport)
    korvex_discover_tests(${name})
endfunction()

# korvex_keep_window_out(target): the target's sources may not include window code (app/,
# discovery/, QtWidgets, QtGui). Checked at every build of the target, before it compiles; the
# target links QtCore only, so the linker keeps the window out as well.
function(korvex_keep_window_out target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(h|cpp)$")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE file)
            list(APPEND files ${file})
        endif()
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DSTAMP=${stamp}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking that ${target} includes no window code"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
endfunction()
