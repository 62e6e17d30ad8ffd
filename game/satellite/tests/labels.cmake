qel_label(pty "MechaWorker\\..*" "LampWire\\..*" "LampWorker\\..*" "StationControl\\.TheStationsLampPatternsReachTheLampBoard")
