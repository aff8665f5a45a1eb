tolves_add_bench(host_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HostBench.cpp LIBS tolves_host_lib tolves_plugin_entry)
