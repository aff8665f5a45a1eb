add_executable(peer_bench ${CMAKE_CURRENT_SOURCE_DIR}/PeerBench.cpp)
target_link_libraries(peer_bench PRIVATE tolves_plugin)
