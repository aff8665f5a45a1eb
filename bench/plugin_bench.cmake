tolves_add_bench(plugin_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PluginBench.cpp LIBS tolves_plugin)
