qel_label(pty "BoardSim\\..*" "BoardSimProgram\\..*")
qel_label(process "BoardSimProgram\\..*")
