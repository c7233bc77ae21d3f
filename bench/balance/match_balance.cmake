# The online games against the bot (Zandor, Pogwick, Ovrin, Mindvale) and the two challenge
# ladders: match_balance --help
find_package(Threads REQUIRED)
add_executable(match_balance match_balance.cpp)
target_link_libraries(match_balance PRIVATE sim_zandor sim_pogwick sim_superover sim_quiz
  sim_batting Threads::Threads)
arcade_warnings(match_balance)
