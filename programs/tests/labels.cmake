qel_label(process "ProgramsTest\\..*" "CenterBoot\\..*")
qel_label(pty "ProgramsTest\\.TheCabinetOfTheRunScriptClosesAllFour.*" "ProgramsTest\\.TheCabinetOfTheRunScriptLinks.*" "CenterBoot\\.BootsAgainst.*")
