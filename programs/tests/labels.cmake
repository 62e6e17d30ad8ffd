qel_label(process "ProgramsTest\\..*")
qel_label(pty "ProgramsTest\\.TheCabinetOfTheRunScriptClosesAllFour.*")
