# Rallyon's balance table: every strategy against the AI at each difficulty, over many seeds.
add_executable(rallyon_balance ${CMAKE_CURRENT_SOURCE_DIR}/rallyon_balance.cpp)
target_link_libraries(rallyon_balance PRIVATE sim_rallyon)
arcade_warnings(rallyon_balance)
