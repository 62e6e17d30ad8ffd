qel_label(process "AutomateProgramTest\\..*")
