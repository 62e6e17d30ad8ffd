qel_label(pty "SimLink\\..*" "Misbehaving\\..*" "PortTable\\.ASecondOpenOfTheSamePortFails")
qel_label(process "BackupKill\\..*")
