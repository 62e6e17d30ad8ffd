qel_label(pty "SimLink\\..*" ".*/Misbehaving\\..*" "PortTable\\.ASecondOpenOfTheSamePortFails" "ProgramLink\\..*")
qel_label(process "BackupKill\\..*" "ProgramLink\\..*")
