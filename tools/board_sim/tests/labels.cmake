qel_label(pty "BoardSim\\..*" "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*" "BoardConsoleProgram\\..*")
qel_label(process "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*" "BoardConsoleProgram\\..*")
