qel_label(pty "MechaWorker\\..*" "LampWire\\..*" "LampWorker\\..*" "StationControl\\.TheStationsLampPatternsReachTheLampBoard")
qel_label(gl "LuckyCockpitGl\\..*" "StationButtonsGl\\..*" "DiceDuelGl\\..*" "DiceBoardGl\\..*" "MinigameFieldsGl\\..*"
          "StationMainScreenGl\\..*" "ClosingScreenGl\\..*")
