qel_label(pty "BoardSim\\..*" "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*" "BoardConsoleProgram\\..*"
          "LampBoardSim\\.TheProgram.*")
qel_label(process "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*" "BoardConsoleProgram\\..*"
          "LampBoardSim\\.TheProgram.*")
