qel_label(process "ProgramsTest\\..*" "CenterBoot\\..*" "SatelliteRun\\..*" "PlaySession\\..*")
qel_label(pty "ProgramsTest\\.TheCabinetOfTheRunScriptClosesAllFour.*" "ProgramsTest\\.TheCabinetOfTheRunScriptLinks.*" "CenterBoot\\.BootsAgainst.*" "SatelliteRun\\..*" "PlaySession\\..*")
qel_label(display "ProgramsTest\\.AWindowedSatelliteWhoseDisplayGoesAwayClosesAsByItsCloseBox" "PlaySession\\..*")
