qel_label(process "ProgramsTest\\..*" "CenterBoot\\..*" "SatelliteRun\\..*")
qel_label(pty "ProgramsTest\\.TheCabinetOfTheRunScriptClosesAllFour.*" "ProgramsTest\\.TheCabinetOfTheRunScriptLinks.*" "CenterBoot\\.BootsAgainst.*" "SatelliteRun\\..*")
qel_label(display "ProgramsTest\\.AWindowedSatelliteWhoseDisplayGoesAwayClosesAsByItsCloseBox")
