qel_label(display "SdlXvfb\\..*")
qel_label(process "SdlXvfb\\..*" "Restore\\.RequestFromAnotherProcessWakesAWaitingLoop")
