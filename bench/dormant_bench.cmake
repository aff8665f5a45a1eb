tolves_add_bench(eqband_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EqBandBench.cpp LIBS tolves_dormant)
