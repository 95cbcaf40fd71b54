# The fixture that starts the real PlatformStandin for tests of web operations.
if(NOT TARGET lesson_api OR NOT TARGET PlatformStandin OR NOT TARGET RuvDBMake)
  return()
endif()
add_library(qov_standin_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/StandinFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/StandinFixture.h)
target_include_directories(qov_standin_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qov_standin_fixture PUBLIC qov_test_main lesson_api platform_api qov_os GTest::gtest)
add_dependencies(qov_standin_fixture PlatformStandin zcrypt RuvDBMake)
# The client's local database of each suite is made by the build's own tool.
target_compile_definitions(qov_standin_fixture PRIVATE QOV_FIXTURE_RUVDBMAKE="$<TARGET_FILE:RuvDBMake>"
                           QOV_FIXTURE_RUVDB_SCHEMA="${CMAKE_SOURCE_DIR}/foundation/db/schema/RuvDB.sql")
