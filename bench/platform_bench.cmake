tolves_add_bench(platform_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlatformBench.cpp
                 LIBS tolves_dormant tolves_framework)
