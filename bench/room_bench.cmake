tolves_add_bench(room_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RoomBench.cpp LIBS tolves_dormant)
