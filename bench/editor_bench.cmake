tolves_add_bench(editor_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EditorBench.cpp LIBS tolves_plugin)
