qel_label(pty "CenterMainTest\\.TheBoardsOpen.*" "SimLink\\..*" ".*/Misbehaving\\..*" "PortTable\\.ASecondOpenOfTheSamePortFails" "ProgramLink\\..*")
qel_label(process "BackupKill\\..*" "ProgramLink\\..*")
