qel_label(pty "BoardSim\\..*" "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*")
qel_label(process "BoardSimProgram\\..*" "SatelliteBoardProgram\\..*")
