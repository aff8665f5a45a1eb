tolves_add_bench(engine_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EngineBench.cpp LIBS tolves_engine)
