qel_label(pty "CenterMainTest\\.TheBoardsOpen.*" "MechaSim\\..*" "WheelSim\\..*" "MechaRestart\\..*" "SimLink\\..*" ".*/Misbehaving\\..*" "PortTable\\.ASecondOpenOfTheSamePortFails" "ProgramLink\\..*")
qel_label(process "BackupKill\\..*" "ProgramLink\\..*")
qel_label(gl "CenterScreenGl\\..*" "CenterStageGl\\..*" "CenterFrameGl\\..*" "CenterProgramGl\\..*"
          "CenterJackpotProgramGl\\..*" "CenterPremiumProgramGl\\..*" "CenterSeaBattleGl\\..*"
          "CenterBossProgramGl\\..*")
